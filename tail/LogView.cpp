#include <QPalette>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>
#include <cstring>

#include "platform/codepage.h"
#include "platform/colorref.h"
#include "tail/AppendBatch.h"
#include "tail/ShapedTail.h"
#include "ui/CQuorvelDlg.h"

namespace {

// Drops any selection and scrolls to the end, without taking the focus.
void ShowEnd(QPlainTextEdit* view) {
    QTextCursor end(view->document());
    end.movePosition(QTextCursor::End);
    view->setTextCursor(end);
}

}  // namespace

AppendBatch::AppendBatch(CQuorvelDlg& dlg) : m_dlg(dlg), m_edit(dlg.m_pLogView->document()) {
    m_edit.beginEditBlock();
    m_dlg.m_pAppendBatch = this;
}

AppendBatch::~AppendBatch() {
    m_dlg.m_pAppendBatch = nullptr;
    if (m_bAppended) {
        KeepTailShaped(m_dlg.m_pLogView->document());
    }
    m_edit.endEditBlock();
    // Only now does the view know the batch's new size, so only now can it scroll to the end.
    if (m_bAppended) {
        ShowEnd(m_dlg.m_pLogView);
    }
}

void CQuorvelDlg::AppendText(std::string text, TEXTSTYLE style) {
    if (text.empty()) {
        return;
    }
    QTextCursor cursor(m_pLogView->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format = cursor.charFormat();
    ApplyTextStyle(&format, &style);
    // Plain text only: a line holding markup shows its characters.
    cursor.insertText(platform::CodePage::User().ToUnicode(text), format);
    if (m_pAppendBatch) {
        m_pAppendBatch->Appended();
    } else {
        ShowEnd(m_pLogView);
    }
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
        pFormat->setForeground(platform::ToQColor(pStyle->crTextColor));
    }
    if (mask & CFM_FACE) {
        const std::size_t length = strnlen(pStyle->szFaceName, sizeof pStyle->szFaceName);
        pFormat->setFontFamilies(
            {platform::CodePage::User().ToUnicode({pStyle->szFaceName, length})});
    }
    if (mask & CFM_BACKCOLOR) {
        pFormat->setBackground(platform::ToQColor(pStyle->crBackColor));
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
    palette.setColor(QPalette::Base, platform::ToQColor(color));
    m_pLogView->setPalette(palette);
}

void CQuorvelDlg::ClearView() { m_pLogView->clear(); }
