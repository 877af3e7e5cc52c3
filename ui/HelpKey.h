#pragma once

#include <QEvent>

class QWidget;

// The help command. In a window given the help key, F1 (Qt's standard key for help) without
// Shift, Ctrl or Alt sends the application object an event of HelpRequestType(), which the
// application answers. Windows without the key (Qt's file and colour dialogs, message
// boxes) ask for no help.
QEvent::Type HelpRequestType();
void AddHelpKey(QWidget* window);
