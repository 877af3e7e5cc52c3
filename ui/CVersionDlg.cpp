#include "ui/CVersionDlg.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "ui/AppIcon.h"
#include "ui/HelpKey.h"
#include "ui/VersionText.h"

namespace {

// The text as the control takes it: the program keeps CR LF between its lines.
QString ShownText() {
    return QString::fromUtf8(kVersionText.data(), kVersionText.size())
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// How many lines of the text the window shows when it opens.
constexpr int kShownLines = 14;

// How large edit must be to show every line of text on one line of its own, and lines of them
// one under the other: the widest line, the document's margins, a pixel for the caret, the
// frame and the vertical scroll bar.
QSize SizeForLines(const QPlainTextEdit* edit, const QString& text, int lines) {
    const QFontMetricsF metrics(edit->font());
    qreal widest = 0;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        widest = std::max(widest, metrics.horizontalAdvance(line.toString()));
    }
    const qreal margin = edit->document()->documentMargin();
    const int frame = 2 * edit->frameWidth();
    return {static_cast<int>(std::ceil(widest + 2 * margin)) + 1 + frame +
                edit->verticalScrollBar()->sizeHint().width(),
            static_cast<int>(std::ceil(lines * metrics.lineSpacing() + 2 * margin)) + frame};
}

}  // namespace

CVersionDlg::CVersionDlg(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("versionDialog"));
    setWindowTitle(QStringLiteral("Dialog"));

    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("versionText"));
    m_edit->setAccessibleName(QStringLiteral("更新履歴"));
    m_edit->setReadOnly(true);
    // Read-only, yet the caret moves and text is selected with the keyboard as well.
    m_edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Wide enough at opening for the longest line, as far as the screen allows; narrower,
    // lines wrap rather than hide their ends beyond the edge.
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    // The window may be made as small as one likes: the text scrolls.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    const QSize fitting = SizeForLines(m_edit, ShownText(), kShownLines);
    resize(std::min(fitting.width(), screen()->availableGeometry().width()), fitting.height());
    AddHelpKey(this);
}

void CVersionDlg::setVisible(bool visible) {
    // Hiding or showing again skips the set-up, so the caret and selection stay as the reader left
    // them.
    if (visible && !m_bInitialized) {
        OnInitDialog();
    }
    // Comes after the set-up, so the window never appears with the provisional title.
    QDialog::setVisible(visible);
}

bool CVersionDlg::OnInitDialog() {
    setWindowTitle(QStringLiteral("バージョン情報"));
    setWindowIcon(ProgramIcon());
    m_edit->setPlainText(ShownText());
    m_edit->moveCursor(QTextCursor::Start);
    m_edit->setFocus();
    m_bInitialized = true;
    return true;
}
