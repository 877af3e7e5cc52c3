#pragma once

#include <QString>

class QWidget;

namespace desktop {

// The program's name as message boxes show it: the executable's file name without extension.
QString ApplicationName();

// Modal box over owner (the active window when null) with the warning icon, one OK button
// and the program's name as caption. Returns when the user has closed it.
void ShowAppMessage(QWidget* owner, const QString& text);

// Modal box without owner, with the warning icon, one OK button and the given caption. detail,
// when not empty, is a line of its own under text, and the box is then written to standard
// error as well, as below, so that what went wrong is kept where the box is not.
void ShowPlainMessage(const QString& text, const QString& caption, const QString& detail = {});

// While nobody watches the program (it ends on a signal or with the desktop session), every box
// is written to standard error as "caption: text" (then its detail on a line of its own)
// instead and returns at once.
void SetNobodyWatching(bool nobodyWatching);
// What SetNobodyWatching set last; false at start.
bool NobodyWatching();

}  // namespace desktop
