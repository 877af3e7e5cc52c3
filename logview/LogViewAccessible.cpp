/*
 * Answers a screen reader's calls about a LogView straight from the view and its model, so no
 * text, caret or selection is held here that could go stale. Install registers the factory through
 * which Qt gets this interface; it has to run before Qt first asks for a view's interface, since
 * Qt keeps the one it has made. Offsets go through the view's PositionOf and OffsetOf, and each
 * change of caret or selection ends in SetSelection. The three boundary calls find their stretch
 * with ItemAt, step to a neighbour by calling it again just outside that stretch, and let Answer
 * fill in text and offsets.
 */
#include "logview/LogViewAccessible.h"

#include <QTextBoundaryFinder>

#include "logview/LogView.h"
#include "logview/WordBoundary.h"

namespace {

// Qt passes a class name as key, trying the object's own class first and then its base classes, so
// a subclass of LogView gets this interface too. That name is also what makes the cast valid. Null
// lets Qt go on looking.
QAccessibleInterface* MakeLogViewAccessible(const QString& key, QObject* object) {
    if (key == QLatin1String("LogView") && object && object->isWidgetType()) {
        return new LogViewAccessible(static_cast<LogView*>(object));
    }
    return nullptr;
}

QString Rgb(const QColor& color) {
    return QStringLiteral("rgb(%1,%2,%3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

// No item: an empty text at the offsets -1.
QString None(int* startOffset, int* endOffset) {
    *startOffset = *endOffset = -1;
    return {};
}

// A font family as a quoted attribute value, its special characters escaped.
QString Quoted(QString family) {
    // The backslash has to come first: later, it would double the backslashes put before the other
    // characters. A\B:C becomes A\\B:C and then A\\B\:C.
    for (const QChar special : {u'\\', u':', u',', u'=', u';', u'"'}) {
        family.replace(special, QStringLiteral("\\") + special);
    }
    return u'"' + family + u'"';
}

}  // namespace

LogViewAccessible::LogViewAccessible(LogView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

void LogViewAccessible::Install() {
    // The initialiser of a static local runs at the first call only, so Install may be called any
    // number of times.
    static const bool installed = [] {
        QAccessible::installFactory(MakeLogViewAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

// The cast holds because the constructor takes nothing but a LogView.
LogView* LogViewAccessible::View() const { return static_cast<LogView*>(widget()); }

QAccessible::State LogViewAccessible::state() const {
    // Starts from the widget's own state, so that focus, visibility and the like stay as Qt
    // reports them. The role given to the constructor is that of an edit field; these flags tell
    // clients that it can be read and selected but not changed.
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.editable = false;
    state.selectableText = true;
    return state;
}

QString LogViewAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Value) {
        return View()->Text();
    }
    return QAccessibleWidget::text(type);
}

void* LogViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        // The cast is needed: the text interface is the second base class, so its part of the
        // object lies at another address than this, and a void pointer carries no type to correct
        // that later.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

void LogViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // The view has one selection at most, with index 0. Any other index, or no selection, leaves
    // both offsets at 0.
    if (selectionIndex != 0 || !View()->HasSelection()) {
        return;
    }
    // SelectionRange puts the earlier place first, so start stays before end even when the user
    // selected backwards.
    const auto [from, to] = View()->SelectionRange();
    *startOffset = static_cast<int>(View()->OffsetOf(from));
    *endOffset = static_cast<int>(View()->OffsetOf(to));
}

int LogViewAccessible::selectionCount() const { return View()->HasSelection() ? 1 : 0; }

// With a single selection to hold, adding one replaces what was selected.
void LogViewAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void LogViewAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        // Collapses the selection onto the caret, which therefore keeps its place in the text.
        const TextPosition caret = View()->CaretPosition();
        View()->SetSelection(caret, caret);
    }
}

void LogViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) {
        // The start becomes the anchor and the end the caret, so a start behind the end makes a
        // backward selection.
        View()->SetSelection(View()->PositionOf(startOffset), View()->PositionOf(endOffset));
    }
}

int LogViewAccessible::cursorPosition() const {
    return static_cast<int>(View()->OffsetOf(View()->CaretPosition()));
}

void LogViewAccessible::setCursorPosition(int position) {
    const TextPosition caret = View()->PositionOf(position);
    View()->SetSelection(caret, caret);
}

QString LogViewAccessible::text(int startOffset, int endOffset) const {
    const LogView* view = View();
    const TextPosition from = view->PositionOf(startOffset);
    const TextPosition to = view->PositionOf(endOffset);
    // TextBetween needs its second place to be the later one; equal or reversed offsets get an
    // empty text here.
    if (view->OffsetOf(to) <= view->OffsetOf(from)) {
        return {};
    }
    return view->TextBetween(from, to);
}

LogViewAccessible::Item LogViewAccessible::ItemAt(qint64 offset,
                                                  QAccessible::TextBoundaryType type) const {
    const LogModel& model = View()->Model();
    const qsizetype line = model.LineAtOffset(offset);
    const qint64 lineStart = model.LineOffset(line);
    const qsizetype length = model.LineLength(line);
    const bool last = line == model.LineCount() - 1;
    switch (type) {
        case QAccessible::NoBoundary:
            return {0, characterCount()};
        case QAccessible::SentenceBoundary:
        case QAccessible::ParagraphBoundary:
        case QAccessible::LineBoundary:
            // The 1 takes in the line break, which the last line lacks. With "ab", line feed, "cd"
            // the items are [0, 3) and [3, 5).
            return {lineStart, lineStart + length + (last ? 0 : 1)};
        case QAccessible::CharBoundary:
        case QAccessible::WordBoundary:
            break;
    }
    const qsizetype column = static_cast<qsizetype>(offset - lineStart);
    // The column just past a line's text is its line break, an item of one unit for characters and
    // words alike.
    if (column == length && !last) {
        return {offset, offset + 1};
    }
    const QString text = model.LineText(line);
    if (column == length) {
        // An empty item at the end of the text serves textBeforeOffset: for "abc" at offset 3 it
        // starts at 3, so the item before is looked up at 2 and is "c".
        if (type == QAccessible::CharBoundary) {
            return {offset, offset};
        }
        const WordBoundary::Run behind = WordBoundary::RunAtCursor(text, column);
        return {lineStart + behind.start, lineStart + behind.end};
    }
    if (type == QAccessible::WordBoundary) {
        const WordBoundary::Run run = WordBoundary::RunAt(text, column);
        return {lineStart + run.start, lineStart + run.end};
    }
    // Within the line: a boundary lies before column and one after it.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(column);
    // The finder steps back only when column is inside a cluster; from a boundary it would land on
    // the previous one. Stepping moves it, hence the second setPosition. For an e followed by a
    // combining accent, column 1 gives start 0 and end 2.
    const qsizetype start = graphemes.isAtBoundary() ? column : graphemes.toPreviousBoundary();
    graphemes.setPosition(column);
    const qsizetype end = graphemes.toNextBoundary();
    return {lineStart + start, lineStart + end};
}

QString LogViewAccessible::Answer(Item item, int* startOffset, int* endOffset) const {
    *startOffset = static_cast<int>(item.start);
    *endOffset = static_cast<int>(item.end);
    return text(*startOffset, *endOffset);
}

QString LogViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const {
    const int count = characterCount();
    // Done before the range check, which would otherwise turn -1 away.
    offset = offset == -1 ? count : offset;
    if (count == 0 || offset < 0 || offset > count ||
        (offset == count && boundaryType == QAccessible::CharBoundary)) {
        return None(startOffset, endOffset);
    }
    return Answer(ItemAt(offset, boundaryType), startOffset, endOffset);
}

QString LogViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    const int count = characterCount();
    offset = offset == -1 ? count : offset;
    if (offset <= 0 || offset > count || boundaryType == QAccessible::NoBoundary) {
        return None(startOffset, endOffset);
    }
    const Item at = ItemAt(offset, boundaryType);
    // An item starting at 0 has nothing before it, and the lookup below would be at -1.
    if (at.start == 0) {
        return None(startOffset, endOffset);
    }
    // The unit just before the item belongs to its predecessor. By lines, offset 4 of "ab", line
    // feed, "cd" has the item [3, 5), and looking up 2 gives [0, 3).
    return Answer(ItemAt(at.start - 1, boundaryType), startOffset, endOffset);
}

QString LogViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
    const int count = characterCount();
    offset = offset == -1 ? count : offset;
    if (offset < 0 || offset >= count || boundaryType == QAccessible::NoBoundary) {
        return None(startOffset, endOffset);
    }
    const Item at = ItemAt(offset, boundaryType);
    if (at.end >= count) {
        return None(startOffset, endOffset);
    }
    // An item's end is exclusive, so it is already the first offset of the next item; the check
    // above keeps it inside the text.
    return Answer(ItemAt(at.end, boundaryType), startOffset, endOffset);
}

int LogViewAccessible::characterCount() const {
    // One less than the model's count, which makes this the offset of the end of the text: 0 for
    // an empty view.
    return static_cast<int>(View()->Model().CharacterCount() - 1);
}

QRect LogViewAccessible::characterRect(int offset) const {
    const LogView* view = View();
    if (offset < 0 || offset > characterCount()) {
        return {};
    }
    const TextPosition position = view->PositionOf(offset);
    const QPoint start = view->PointAt(position);
    if (start.isNull()) {
        return {};
    }
    // The width is the distance to the next column's place, and at least one pixel where that
    // place is not further right.
    const QPoint end = view->PointAt({position.line, position.column + 1});
    const int height = view->fontMetrics().height();
    const QRect local(start, QSize(std::max(1, end.x() - start.x()), height));
    return QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int LogViewAccessible::offsetAtPoint(const QPoint& point) const {
    const LogView* view = View();
    // Clients give screen coordinates, while PositionAt expects the viewport's.
    const QPoint local = view->viewport()->mapFromGlobal(point);
    // Only the rows in sight are looked at: a point beyond them is on no character.
    if (!view->viewport()->rect().contains(local)) {
        return -1;
    }
    return static_cast<int>(view->OffsetOf(view->PositionAt(local)));
}

void LogViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // Scrolling is a side effect of selecting the stretch, so the caret and the selection move as
    // well.
    View()->SetSelection(View()->PositionOf(startIndex), View()->PositionOf(endIndex));
}

QString LogViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    const LogView* view = View();
    const LogModel& model = view->Model();
    const int count = characterCount();
    // As Qt's text widgets: the end (or -1) is read as the last character.
    if (offset == -1 || offset == count) {
        // In an empty text this gives -1, which the next check answers with no item.
        offset = count - 1;
    }
    if (offset < 0 || offset > count) {
        return None(startOffset, endOffset);
    }
    const TextPosition position = view->PositionOf(offset);
    const qint64 lineStart = model.LineOffset(position.line);
    LogRunStyle style;
    // The line break after a line belongs to no run: it goes alone, in the view's own style.
    *startOffset = static_cast<int>(lineStart + position.column);
    *endOffset = *startOffset + 1;
    // A run covers [start, start + length). With a line starting at 100 and a run at 5 of length
    // 10, offset 108 reports 105 to 115. If no run matches, the defaults set above stand.
    for (const LogRun& run : model.Runs(position.line)) {
        if (position.column >= run.start && position.column < run.start + run.length) {
            style = model.Style(run.style);
            *startOffset = static_cast<int>(lineStart + run.start);
            *endOffset = static_cast<int>(lineStart + run.start + run.length);
            break;
        }
    }
    QFont font = view->font();
    // A run without a size of its own keeps the view's.
    if (style.pointSize > 0) {
        font.setPointSizeF(style.pointSize);
    }
    // Qt's own text widgets list them in this order and form.
    QString attributes;
    // The background is listed only where the run sets one, while the text colour falls back to
    // the palette and is always given.
    if (style.back.isValid()) {
        attributes += QStringLiteral("background-color:") + Rgb(style.back) + u';';
    }
    const QColor text = style.text.isValid() ? style.text : view->palette().color(QPalette::Text);
    attributes += QStringLiteral("color:") + Rgb(text) + u';';
    attributes +=
        QStringLiteral("font-family:") + Quoted(font.families().value(0, font.family())) + u';';
    // The fraction is cut off: 10.5 points are reported as 10pt.
    attributes += QStringLiteral("font-size:%1pt;").arg(static_cast<int>(font.pointSizeF()));
    attributes += QStringLiteral("font-style:normal;font-weight:normal;");
    return attributes;
}
