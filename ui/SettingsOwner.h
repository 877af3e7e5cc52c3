#pragma once

#include "settings/SettingsData.h"

class CQuorvelDlg;
class QRect;

// What the owner of the settings does with what the main window hands back. The window reads
// the owner's one value and never changes it: these keep that value in step with the window.

// From now on setting, the value window was made on, takes what window hands back: the
// settings chosen in its settings dialog (TakeSettings) and its outer frame when it closes.
// setting must outlive window.
void KeepWhatWindowHandsBack(CQuorvelDlg& window, SETTINGS_DATA& setting);

// chosen becomes setting, the value window was made on, and window applies it.
void TakeSettings(CQuorvelDlg& window, SETTINGS_DATA& setting, const SETTINGS_DATA& chosen);

// setting's window rectangle becomes frame, the window's outer frame.
void TakeWindowRect(SETTINGS_DATA& setting, const QRect& frame);
