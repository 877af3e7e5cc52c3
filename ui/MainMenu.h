#pragma once

class QAction;
class QMenuBar;
class QWidget;

// Menu 129 of the main window and its items' actions, each kept as it is made.
struct MainMenu {
    QMenuBar* bar;
    QAction* fileOpen;
    QAction* fileClose;
    QAction* exit;
    QAction* font;
    QAction* setting;
    QAction* clear;
    QAction* topmost;
    QAction* version;
};

// Builds menu 129: its three pop-ups with every item's text, mnemonic, state and command
// number. Each item's action is named after its command and carries its number (ids::Name), so
// that tests and tools can find it; connecting the commands is the window's business. The bar
// is a child of parent.
MainMenu CreateMainMenu(QWidget* parent);
