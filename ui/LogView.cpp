#include <QPalette>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <cstring>

#include "text/codepage.h"
#include "ui/AppendBatch.h"
#include "ui/CQuorvelDlg.h"
#include "ui/ColorRef.h"
#include "ui/widgets/ShapedTail.h"
#include "ui/widgets/Shaping.h"

namespace {

// The view holds at most this many characters besides its 100 000 display lines, so that its
// memory stays bounded whatever the lengths of the lines.
constexpr int kViewCharacterLimit = 16 << 20;

// Drops any selection and scrolls to the end, without taking the focus.
void ShowEnd(QPlainTextEdit* view) {
    QTextCursor end(view->document());
    end.movePosition(QTextCursor::End);
    view->setTextCursor(end);
}

// Drops the oldest display lines until the view holds no more than its character limit.
void DropOldestLines(QTextDocument* document) {
    const int excessCount = document->characterCount() - kViewCharacterLimit;
    if (excessCount <= 0) {
        return;
    }
    const QTextBlock keptFirst = document->findBlock(excessCount - 1).next();
    if (!keptFirst.isValid()) {
        return;
    }
    QTextCursor cursor(document);
    cursor.setPosition(keptFirst.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// Inserts text at the end of the view in the run's style (within a batch, as part of it).
void InsertAtEnd(CQuorvelDlg& dlg, const QString& text, const TEXTSTYLE& style) {
    QTextCursor cursor(dlg.m_pLogView->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format = cursor.charFormat();
    CQuorvelDlg::ApplyTextStyle(&format, &style);
    // Set on every run: the format at the end is the last run's.
    format.setFontStyleStrategy(ShapingStrategy(text));
    // Plain text only: a line holding markup shows its characters.
    cursor.insertText(text, format);
    if (dlg.m_pAppendBatch) {
        dlg.m_pAppendBatch->Appended();
    } else {
        DropOldestLines(dlg.m_pLogView->document());
        ShowEnd(dlg.m_pLogView);
    }
}

}  // namespace

AppendBatch::AppendBatch(CQuorvelDlg& dlg) : m_dlg(dlg), m_edit(dlg.m_pLogView->document()) {
    m_edit.beginEditBlock();
    m_dlg.m_pAppendBatch = this;
}

AppendBatch::~AppendBatch() {
    m_dlg.m_pAppendBatch = nullptr;
    if (m_bAppended) {
        DropOldestLines(m_dlg.m_pLogView->document());
        KeepTailShaped(m_dlg.m_pLogView->document());
    }
    m_edit.endEditBlock();
    // Only now does the view know the batch's new size, so only now can it scroll to the end.
    if (m_bAppended) {
        ShowEnd(m_dlg.m_pLogView);
    }
}

void CQuorvelDlg::AppendText(std::string text, TEXTSTYLE style) {
    if (!text.empty()) {
        InsertAtEnd(*this, text::CodePage::User().ToUnicode(text), style);
    }
}

void CQuorvelDlg::AppendMark(std::string_view mark, TEXTSTYLE style) {
    InsertAtEnd(*this, QString::fromUtf8(mark.data(), static_cast<qsizetype>(mark.size())), style);
}

bool CQuorvelDlg::DisplayLineOpen() const {
    // A block's length counts its text and the line break behind it.
    return m_pLogView->document()->lastBlock().length() > 1;
}

void CQuorvelDlg::ApplyTextStyle(QTextCharFormat* pFormat, const TEXTSTYLE* pStyle) {
    const std::uint32_t mask = pStyle->dwMask;
    if (mask & CFM_SIZE) {
        if (pStyle->nPointSize >= 1) {
            pFormat->setFontPointSize(pStyle->nPointSize);
        } else {
            // No font has a size below one point: the run takes the view's own size.
            pFormat->clearProperty(QTextFormat::FontPointSize);
        }
    }
    if (mask & CFM_COLOR) {
        pFormat->setForeground(ToQColor(pStyle->crTextColor));
    }
    if (mask & CFM_FACE) {
        const std::size_t length = strnlen(pStyle->szFaceName, sizeof pStyle->szFaceName);
        pFormat->setFontFamilies({text::CodePage::User().ToUnicode({pStyle->szFaceName, length})});
    }
    if (mask & CFM_BACKCOLOR) {
        pFormat->setBackground(ToQColor(pStyle->crBackColor));
    }
    if (mask & CFM_BOLD) {
        pFormat->setFontWeight(QFont::Bold);
    }
    if (mask & CFM_ITALIC) {
        pFormat->setFontItalic(true);
    }
    if (mask & CFM_UNDERLINE) {
        pFormat->setFontUnderline(true);
    }
    if (mask & CFM_STRIKEOUT) {
        pFormat->setFontStrikeOut(true);
    }
    // A link is marked as an anchor and underlined; it keeps the run's colour.
    if (mask & CFM_LINK) {
        pFormat->setAnchor(true);
        pFormat->setFontUnderline(true);
    }
}

void CQuorvelDlg::SetViewBackground(COLORREF color) {
    QPalette palette = m_pLogView->palette();
    palette.setColor(QPalette::Base, ToQColor(color));
    m_pLogView->setPalette(palette);
}

void CQuorvelDlg::ClearView() { m_pLogView->clear(); }
