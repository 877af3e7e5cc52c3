#pragma once

#include <QFont>
#include <QStringView>

// How a run of the log view is laid out. Shaping (kerning, ligatures, joined forms) of long
// lines is most of the cost of a tick; Latin, Greek, Cyrillic and Japanese text reads the same
// without it, so such runs skip it. Any other character keeps the whole run shaped: Qt's own
// "no shaping" leaves, among others, Arabic letters unjoined.
QFont::StyleStrategy ShapingStrategy(QStringView text);
