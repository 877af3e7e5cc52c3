#pragma once

#include <QFont>
#include <QStringView>

// The style strategy for a run of the log view: PreferNoShaping when every character of the
// run is Latin, Greek, Cyrillic, Japanese (Han, kana) or common punctuation and symbols, and
// not a combining mark or beyond the first plane; PreferDefault (shaped) otherwise. Shaping
// long lines (kerning, ligatures) is most of the cost of a tick, and those scripts read the
// same without it; Qt's own "no shaping" also leaves Arabic letters unjoined, so any other
// character keeps its whole run shaped.
QFont::StyleStrategy ShapingStrategy(QStringView text);
