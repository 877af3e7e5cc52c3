#pragma once

class QWidget;

// The width a dialog control needs to show its text on one line at its font: the text's
// advance and the room its style takes around it (frame, margins, a check box's box, a group
// box's title inset). 0 for a control without a text of its own.
int WidthForText(const QWidget* control);
