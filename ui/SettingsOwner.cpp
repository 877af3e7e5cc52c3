/*
 * Keeps the owner's settings in step with the main window through two signal connections, which
 * end when the window is destroyed.
 */
#include "ui/SettingsOwner.h"

#include <QRect>

#include "ui/CQuorvelDlg.h"

void KeepWhatWindowHandsBack(CQuorvelDlg& window, SETTINGS_DATA& setting) {
    QObject::connect(&window, &CQuorvelDlg::settingsChosen, &window,
                     [&window, &setting](const SETTINGS_DATA& chosen) {
                         TakeSettings(window, setting, chosen);
                     });
    QObject::connect(&window, &CQuorvelDlg::closing, &window,
                     [&setting](const QRect& frame) { TakeWindowRect(setting, frame); });
}

void TakeSettings(CQuorvelDlg& window, SETTINGS_DATA& setting, const SETTINGS_DATA& chosen) {
    // Stored before the window applies it, since the window reads this same value.
    setting = chosen;
    window.ApplySettings();
}

void TakeWindowRect(SETTINGS_DATA& setting, const QRect& frame) {
    setting.nLeft = frame.left();
    setting.nTop = frame.top();
    // Exclusive edge: left 100 and width 800 give 900, where QRect::right() gives 899.
    setting.nRight = frame.left() + frame.width();
    setting.nBottom = frame.top() + frame.height();
}
