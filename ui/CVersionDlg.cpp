#include "ui/CVersionDlg.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "desktop/dialogunits.h"
#include "ui/AppIcon.h"
#include "ui/HelpKey.h"
#include "ui/VersionText.h"

namespace {

// The text as the control takes it: the program keeps CR LF between its lines.
QString ShownText() {
    return QString::fromUtf8(kVersionText.data(), kVersionText.size())
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// How wide edit must be to show every line of text on one line of its own: the widest line,
// the document's margins, a pixel for the caret, the frame and the vertical scroll bar.
int WidthForLines(const QPlainTextEdit* edit, const QString& text) {
    const QFontMetricsF metrics(edit->font());
    qreal widest = 0;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        widest = std::max(widest, metrics.horizontalAdvance(line.toString()));
    }
    const qreal margin = edit->document()->documentMargin();
    return static_cast<int>(std::ceil(widest + 2 * margin)) + 1 + 2 * edit->frameWidth() +
           edit->verticalScrollBar()->sizeHint().width();
}

}  // namespace

CVersionDlg::CVersionDlg(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("versionDialog"));
    setWindowTitle(QStringLiteral("Dialog"));
    const desktop::DialogUnits units(font());
    resize(units.Size(249, 122));

    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("versionText"));
    m_edit->setAccessibleName(QStringLiteral("更新履歴"));
    m_edit->setGeometry(units.Rect(1, 0, 248, 121));
    m_edit->setReadOnly(true);
    // Read-only, yet the caret moves and text is selected with the keyboard as well.
    m_edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Wide enough at opening for the longest line, as far as the screen allows; narrower,
    // lines wrap rather than hide their ends beyond the edge.
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const int fitting =
        std::min(WidthForLines(m_edit, ShownText()), screen()->availableGeometry().width());
    resize(std::max(width(), fitting), height());
    AddHelpKey(this);
}

void CVersionDlg::setVisible(bool visible) {
    if (visible && !m_bInitialized) {
        OnInitDialog();
    }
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

void CVersionDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (m_bInitialized) {
        m_edit->setGeometry(rect());
    }
}
