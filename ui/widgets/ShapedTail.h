#pragma once

class QTextDocument;

// Keeps the shaped glyphs of the document's last lines, those the view shows while it follows
// the end, so that painting them again does not shape them again: a Qt text layout drops its
// glyphs once laid out and shapes its whole line anew at every paint. At most kShapedLines
// lines and kShapedCharacters characters keep their glyphs; lines that fall behind give theirs
// up and are laid out again, as before, when they are shown. Called while the appended lines
// are not yet laid out (inside the edit block), so that their first layout is kept.
void KeepTailShaped(QTextDocument* document);

inline constexpr int kShapedLines = 200;
inline constexpr int kShapedCharacters = 512 * 1024;
