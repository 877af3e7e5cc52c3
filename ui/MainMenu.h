#pragma once

class QAction;
class QMenuBar;
class QWidget;

// The main window's menu bar and its items' actions, each kept as it is made.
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

// Builds the menu bar: its three pop-ups with every item's text, mnemonic and state. The bar is
// named "mainMenu" and each item's action after its command ("openLogCommand", ...), so that
// tests and tools can find them; connecting the commands is the window's business. The bar is
// a child of parent.
MainMenu CreateMainMenu(QWidget* parent);
