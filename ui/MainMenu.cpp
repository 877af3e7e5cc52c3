/*
 * Builds the menu bar from one table. CreateMainMenu walks kItems once from top to bottom, so the
 * order of the rows is the order on screen, and hands each action back through the member pointer
 * its row carries. A new command therefore needs a field in MainMenu and a row in the table.
 */
#include "ui/MainMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

enum class ItemState { Enabled, Grayed, Checkable };

struct MenuItem {
    const char* popup;  // a new pop-up starts with this item when set
    const char* text;   // null for a separator
    const char* name;   // the action's objectName
    ItemState state;
    QAction* MainMenu::*kept;  // where the item's action is kept
};

// The first row has to name a pop-up, since the loop has none to add to before that. The rows
// after "File(&F)" with a null popup join it until "Setting(&S)" starts the next.
constexpr MenuItem kItems[] = {
    {"File(&F)", "ログファイルを開く...(&O)", "openLogCommand", ItemState::Enabled,
     &MainMenu::fileOpen},
    {nullptr, "ログファイルを閉じる(&C)", "closeLogCommand", ItemState::Enabled,
     &MainMenu::fileClose},
    {nullptr, nullptr, nullptr, ItemState::Enabled, nullptr},
    {nullptr, "Quorvelを終了(&X)", "exitCommand", ItemState::Enabled, &MainMenu::exit},
    {"Setting(&S)", "フォント", "fontCommand", ItemState::Grayed, &MainMenu::font},
    {nullptr, "設定...", "settingsCommand", ItemState::Enabled, &MainMenu::setting},
    {nullptr, nullptr, nullptr, ItemState::Enabled, nullptr},
    {nullptr, "表示ログクリア", "clearCommand", ItemState::Enabled, &MainMenu::clear},
    {nullptr, "常に前面", "topmostCommand", ItemState::Checkable, &MainMenu::topmost},
    {"Help(&H)", "ﾊﾞｰｼﾞｮﾝ情報...", "versionCommand", ItemState::Enabled, &MainMenu::version},
};

}  // namespace

MainMenu CreateMainMenu(QWidget* parent) {
    // Zeroed, so a field that no row points to is null.
    MainMenu menu{};
    auto* bar = new QMenuBar(parent);
    menu.bar = bar;
    bar->setObjectName(QStringLiteral("mainMenu"));
    // Items stay in the window's own bar even where the desktop offers a global menu.
    bar->setNativeMenuBar(false);
    QMenu* popup = nullptr;
    for (const MenuItem& item : kItems) {
        if (item.popup) {
            popup = bar->addMenu(QString::fromUtf8(item.popup));
        }
        if (!item.text) {
            popup->addSeparator();
            // A separator's name and kept are null, so the rest of the loop must not run for it.
            continue;
        }
        QAction* action = popup->addAction(QString::fromUtf8(item.text));
        action->setObjectName(QString::fromLatin1(item.name));
        action->setEnabled(item.state != ItemState::Grayed);
        action->setCheckable(item.state == ItemState::Checkable);
        menu.*item.kept = action;
    }
    return menu;
}
