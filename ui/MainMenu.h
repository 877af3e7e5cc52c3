#pragma once

class QMenuBar;
class QWidget;

// Builds menu 129 of the main window: its three pop-ups with every item's text, mnemonic,
// state and command number. Each item's action carries its command number as objectName;
// connecting the commands is the window's business. The bar is a child of parent.
QMenuBar* CreateMainMenu(QWidget* parent);
