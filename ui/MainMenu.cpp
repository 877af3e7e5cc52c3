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
};

constexpr MenuItem kMenu129[] = {
    {"File(&F)", "ログファイルを開く...(&O)", ids::kFileOpen, ItemState::Enabled},
    {nullptr, "ログファイルを閉じる(&C)", ids::kFileClose, ItemState::Enabled},
    {nullptr, nullptr, 0, ItemState::Enabled},
    {nullptr, "Quorvelを終了(&X)", ids::kExit, ItemState::Enabled},
    {"Setting(&S)", "フォント", ids::kFont, ItemState::Grayed},
    {nullptr, "設定...", ids::kSetting, ItemState::Enabled},
    {nullptr, nullptr, 0, ItemState::Enabled},
    {nullptr, "表示ログクリア", ids::kClear, ItemState::Enabled},
    {nullptr, "常に前面", ids::kTopmost, ItemState::Checkable},
    {"Help(&H)", "ﾊﾞｰｼﾞｮﾝ情報...", ids::kVersion, ItemState::Enabled},
};

}  // namespace

QMenuBar* CreateMainMenu(QWidget* parent) {
    auto* bar = new QMenuBar(parent);
    bar->setObjectName(ids::ObjectName(ids::kMenu));
    // Items stay in the window's own bar even where the desktop offers a global menu.
    bar->setNativeMenuBar(false);
    QMenu* popup = nullptr;
    for (const MenuItem& item : kMenu129) {
        if (item.popup) {
            popup = bar->addMenu(QString::fromUtf8(item.popup));
        }
        if (!item.text) {
            popup->addSeparator();
            continue;
        }
        QAction* action = popup->addAction(QString::fromUtf8(item.text));
        action->setObjectName(ids::ObjectName(item.command));
        action->setEnabled(item.state != ItemState::Grayed);
        action->setCheckable(item.state == ItemState::Checkable);
    }
    return bar;
}
