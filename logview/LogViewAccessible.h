#pragma once

#include <QAccessibleWidget>

class LogView;

// What a screen reader sees of the log view: a read-only multi-line text, its whole text,
// caret and selection (which it can move), and the colours, size and family of each run.
// Every call reads only the display lines it answers about (or those it returns text of), so
// that it answers at once on a full view. Offsets count UTF-16 code units of the whole text,
// display lines joined by line feeds; -1 means the end in textAtOffset and its siblings, and
// an offset out of range gets an empty answer with the offsets -1, as Qt's own text widgets
// give it.
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit LogViewAccessible(LogView* view);

    // Makes Qt's accessibility ask this class for every LogView; once per process.
    static void Install();

    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    // The items of each boundary type: a character (a grapheme cluster); a word as
    // WordBoundary cuts the line (words and the blanks and other characters between them are
    // items each); a line, a sentence and a paragraph are all the display line with its line
    // break. A line break is a character and a word of its own. At the end of the text the word
    // is the one a caret there stands behind, if any. No boundary: the whole text.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    // The item that ends where the one at offset starts, and the one that starts where it ends.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

  private:
    // A stretch [start, end) of the whole text.
    struct Item {
        qint64 start;
        qint64 end;
    };

    LogView* View() const;
    // The item of type holding the character at offset (0 to characterCount() - 1), or at the
    // end (characterCount()) what textAtOffset answers there.
    Item ItemAt(qint64 offset, QAccessible::TextBoundaryType type) const;
    // The item's text, its offsets set.
    QString Answer(Item item, int* startOffset, int* endOffset) const;
};
