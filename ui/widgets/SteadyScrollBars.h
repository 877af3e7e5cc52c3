#pragma once

class QAbstractScrollArea;

// Has area's scroll bars repainted only when something in them changed, and never through
// Qt's thread pool. Qt's scroll area lays its bars out again after every change of a range,
// raising one above the other, which repaints both although nothing in one of them changed;
// here they are laid out again only when a bar comes to be needed or stops being needed. The
// bars are painted in bands (BandedScrollBarStyle).
void MakeScrollBarsSteady(QAbstractScrollArea* area);
