#pragma once

#include <QString>

class QWidget;

namespace desktop {

// The program's name as message boxes show it: the executable's file name without extension.
QString ApplicationName();

// Modal box over owner (the active window when null) with the warning icon, one OK button
// and the program's name as caption. Returns when the user has closed it.
void ShowAppMessage(QWidget* owner, const QString& text);

// Modal box without owner, with the warning icon, one OK button and the given caption. reason,
// when not empty, says why for the line on standard error (below); the box shows text alone.
void ShowPlainMessage(const QString& text, const QString& caption, const QString& reason = {});

// While nobody watches the program (it ends on a signal or with the desktop session), every box
// is written to standard error as "caption: text" (then " (reason)" when one is given) instead
// and returns at once.
void SetNobodyWatching(bool nobodyWatching);
// What SetNobodyWatching set last; false at start.
bool NobodyWatching();

}  // namespace desktop
