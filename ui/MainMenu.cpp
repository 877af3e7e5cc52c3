/*
 * Builds the main window's menu bar from one constant table. CreateMainMenu walks the rows in
 * order, opens a pop-up where a row names one, and adds the row's action or separator to the
 * pop-up opened last. Each action is also stored in the returned MainMenu through the row's
 * pointer to member, so the caller can reach it.
 */
#include "ui/MainMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "ui/ResourceIds.h"

namespace {

enum class ItemState { Enabled, Grayed, Checkable };

struct MenuItem {
    const char* popup;  // a new pop-up starts with this item when set
    const char* text;   // null for a separator
    int command;
    ItemState state;
    QAction* MainMenu::*kept;  // where the item's action is kept
};

// Row order is menu order. The first row must name a pop-up, because none is open before it.
constexpr MenuItem kMenu129[] = {
    {"File(&F)", "ログファイルを開く...(&O)", ids::kFileOpen, ItemState::Enabled,
     &MainMenu::fileOpen},
    {nullptr, "ログファイルを閉じる(&C)", ids::kFileClose, ItemState::Enabled,
     &MainMenu::fileClose},
    {nullptr, nullptr, 0, ItemState::Enabled, nullptr},
    {nullptr, "Quorvelを終了(&X)", ids::kExit, ItemState::Enabled, &MainMenu::exit},
    {"Setting(&S)", "フォント", ids::kFont, ItemState::Grayed, &MainMenu::font},
    {nullptr, "設定...", ids::kSetting, ItemState::Enabled, &MainMenu::setting},
    {nullptr, nullptr, 0, ItemState::Enabled, nullptr},
    {nullptr, "表示ログクリア", ids::kClear, ItemState::Enabled, &MainMenu::clear},
    {nullptr, "常に前面", ids::kTopmost, ItemState::Checkable, &MainMenu::topmost},
    {"Help(&H)", "ﾊﾞｰｼﾞｮﾝ情報...", ids::kVersion, ItemState::Enabled, &MainMenu::version},
};

}  // namespace

MainMenu CreateMainMenu(QWidget* parent) {
    MainMenu menu{};
    auto* bar = new QMenuBar(parent);
    menu.bar = bar;
    ids::Name(bar, ids::kMenu);
    // Items stay in the window's own bar even where the desktop offers a global menu.
    bar->setNativeMenuBar(false);
    QMenu* popup = nullptr;
    for (const MenuItem& item : kMenu129) {
        if (item.popup) {
            popup = bar->addMenu(QString::fromUtf8(item.popup));
        }
        // A separator row has a null kept, so it must leave the loop body before the action is
        // stored.
        if (!item.text) {
            popup->addSeparator();
            continue;
        }
        QAction* action = popup->addAction(QString::fromUtf8(item.text));
        ids::Name(action, item.command);
        // Checkable items stay enabled; only Grayed turns an item off.
        action->setEnabled(item.state != ItemState::Grayed);
        action->setCheckable(item.state == ItemState::Checkable);
        menu.*item.kept = action;
    }
    return menu;
}
