#pragma once

#include <QString>

class QWidget;

// Says text to a screen reader at once and moves nothing: a widget of the notification role,
// without pixels, that near's window shows with text as its name. Orca speaks such a
// notification as it appears, after the word for its role (in a window of the dialog role,
// after the window's name too), and keeps it in its list of notifications. Without a screen
// reader it costs a hide and a show.
void Announce(QWidget* near, const QString& text);
