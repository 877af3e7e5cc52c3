#include "logview/LogView.h"
#include "logview/ReadingMode.h"
#include "text/codepage.h"
#include "ui/CQuorvelDlg.h"
#include "ui/ColorRef.h"

void CQuorvelDlg::AppendText(std::string text, TEXTSTYLE style) {
    if (!text.empty()) {
        ApplyTextStyle(&m_runStyle, &style);
        m_pLogView->Append(text::CodePage::User().ToUnicode(text), m_runStyle);
    }
}

LogRunStyle CQuorvelDlg::NoticeStyle() const {
    // Halfway between the view's own text and background colours: set apart from the log's
    // lines whatever their colours, and readable on the view's background.
    const QColor text = m_pLogView->palette().color(QPalette::Text);
    const QColor back = ToQColor(m_setting.crBack);
    LogRunStyle style;
    style.text = QColor((text.red() + back.red()) / 2, (text.green() + back.green()) / 2,
                        (text.blue() + back.blue()) / 2);
    return style;
}

void CQuorvelDlg::ApplyTextStyle(LogRunStyle* pRunStyle, const TEXTSTYLE* pStyle) {
    const std::uint32_t mask = pStyle->dwMask;
    if (mask & CFM_SIZE) {
        // No font has a size below one point: the run takes the view's own size.
        pRunStyle->pointSize = pStyle->nPointSize >= 1 ? pStyle->nPointSize : 0;
    }
    if (mask & CFM_COLOR) {
        pRunStyle->text = ToQColor(pStyle->crTextColor);
    }
    if (mask & CFM_BACKCOLOR) {
        pRunStyle->back = ToQColor(pStyle->crBackColor);
    }
}

void CQuorvelDlg::SetViewBackground(COLORREF color) { m_pLogView->SetBackground(ToQColor(color)); }

void CQuorvelDlg::ClearView() {
    // Emptying ends reading as it ends everything else shown.
    m_pReadingMode->End();
    m_pLogView->Clear();
    m_runStyle = LogRunStyle();
    // What was read before is not shown any more, and the next line starts a row.
    m_batches.clear();
    m_showRest.stop();
    m_nextItem = 0;
    m_openRowLine.reset();
    m_follower.DropBatches();
}
