/*
 * Presents the log view to assistive technology as one continuous read-only text addressed by
 * character offsets. Install() registers a factory with Qt, which calls it when an interface for a
 * LogView is wanted, and Qt reaches the text methods through interface_cast(). Those methods hold
 * no copy of the log or its selection: they convert between offsets and line and column positions
 * through the view, so the answers follow its present content. The setters act on the view's own
 * selection.
 */
#include "ui/widgets/LogViewAccessible.h"

#include "ui/widgets/LogView.h"

namespace {

// The key is a class name, and the cast relies on it. Null for any other key leaves the object to
// Qt's other factories.
QAccessibleInterface* MakeLogViewAccessible(const QString& key, QObject* object) {
    if (key == QLatin1String("LogView") && object && object->isWidgetType()) {
        return new LogViewAccessible(static_cast<LogView*>(object));
    }
    return nullptr;
}

QString Rgb(const QColor& color) {
    return QStringLiteral("rgb(%1,%2,%3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

// A font family as a quoted attribute value, its special characters escaped.
QString Quoted(QString family) {
    // The backslash must come first: done later, it would double the backslashes put before the
    // other characters. A family a:b becomes "a\:b".
    for (const QChar special : {u'\\', u':', u',', u'=', u';', u'"'}) {
        family.replace(special, QStringLiteral("\\") + special);
    }
    return u'"' + family + u'"';
}

}  // namespace

LogViewAccessible::LogViewAccessible(LogView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

void LogViewAccessible::Install() {
    // The static's initializer runs on the first call only, so repeated calls do not register the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(MakeLogViewAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

LogView* LogViewAccessible::View() const { return static_cast<LogView*>(widget()); }

QAccessible::State LogViewAccessible::state() const {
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
        // The cast matters because of the two base classes: a void pointer keeps no type, so it
        // must already hold the address of the text interface part, not that of the whole object.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

void LogViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !View()->HasSelection()) {
        return;
    }
    // The caret lies before the anchor after a backward selection, so the two are put in order:
    // anchor 12 and caret 5 give 5 to 12.
    const qint64 anchor = View()->OffsetOf(View()->AnchorPosition());
    const qint64 caret = View()->OffsetOf(View()->CaretPosition());
    *startOffset = static_cast<int>(std::min(anchor, caret));
    *endOffset = static_cast<int>(std::max(anchor, caret));
}

int LogViewAccessible::selectionCount() const { return View()->HasSelection() ? 1 : 0; }

void LogViewAccessible::addSelection(int startOffset, int endOffset) {
    // There is at most one selection, index 0, so adding one replaces it.
    setSelection(0, startOffset, endOffset);
}

void LogViewAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        // Collapses the selection onto the caret, which stays where it is.
        const TextPosition caret = View()->CaretPosition();
        View()->SetSelection(caret, caret);
    }
}

void LogViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) {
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
    QString text;
    for (qsizetype line = from.line; line <= to.line; ++line) {
        const QString lineText = view->LineText(line);
        const qsizetype start = line == from.line ? from.column : 0;
        const qsizetype end = line == to.line ? to.column : lineText.size();
        text += QStringView(lineText).sliced(start, end - start);
        if (line < to.line) {
            text += u'\n';
        }
    }
    return text;
}

int LogViewAccessible::characterCount() const {
    // The last line has no line break after it, as in text(), hence one less than the model's
    // count.
    return static_cast<int>(View()->Model().CharacterCount() - 1);
}

QRect LogViewAccessible::characterRect(int offset) const {
    const LogView* view = View();
    const TextPosition position = view->PositionOf(offset);
    const QPoint start = view->PointAt(position);
    if (start.isNull()) {
        return {};
    }
    const QPoint end = view->PointAt({position.line, position.column + 1});
    const int height = view->fontMetrics().height();
    // The width is the distance to the next column, but at least one pixel, so that a place with
    // no character to its right still has a visible rectangle.
    const QRect local(start, QSize(std::max(1, end.x() - start.x()), height));
    return QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int LogViewAccessible::offsetAtPoint(const QPoint& point) const {
    const LogView* view = View();
    return static_cast<int>(
        view->OffsetOf(view->PositionAt(view->viewport()->mapFromGlobal(point))));
}

void LogViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
    View()->SetSelection(View()->PositionOf(startIndex), View()->PositionOf(endIndex));
}

QString LogViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    const LogView* view = View();
    const LogModel& model = view->Model();
    const TextPosition position = view->PositionOf(offset);
    const qint64 lineStart = model.LineOffset(position.line);
    LogRunStyle style;
    // The line break after a line belongs to no run: it goes alone, in the view's own style.
    *startOffset = static_cast<int>(lineStart + position.column);
    *endOffset = *startOffset + 1;
    // The range reported is the whole run around the offset, so a reader can jump to its end for
    // the next one. In a line starting at offset 100, column 7 in a run of 10 from column 5 gives
    // 105 to 115.
    for (const LogRun& run : model.Runs(position.line)) {
        if (position.column >= run.start && position.column < run.start + run.length) {
            style = model.Style(run.style);
            *startOffset = static_cast<int>(lineStart + run.start);
            *endOffset = static_cast<int>(lineStart + run.start + run.length);
            break;
        }
    }
    QFont font = view->font();
    if (style.pointSize > 0) {
        font.setPointSizeF(style.pointSize);
    }
    // Qt's own text widgets list them in this order and form.
    QString attributes;
    if (style.back.isValid()) {
        attributes += QStringLiteral("background-color:") + Rgb(style.back) + u';';
    }
    // A text colour is always listed, from the palette if the run has none; a background only when
    // the run sets it.
    const QColor text = style.text.isValid() ? style.text : view->palette().color(QPalette::Text);
    attributes += QStringLiteral("color:") + Rgb(text) + u';';
    attributes +=
        QStringLiteral("font-family:") + Quoted(font.families().value(0, font.family())) + u';';
    // The size is cut to whole points: 10.5 is reported as 10pt.
    attributes += QStringLiteral("font-size:%1pt;").arg(static_cast<int>(font.pointSizeF()));
    attributes += QStringLiteral("font-style:normal;font-weight:normal;");
    return attributes;
}
