/*
 * Puts styled text into the log view for CQuorvelDlg. Each append merges its style into
 * m_runStyle, so whatever a style's mask leaves out carries on from the run before; ClearView
 * resets that together with the text. An AppendBatch must live as long as the appends it groups,
 * since its destructor ends the batch.
 */
#include "ui/widgets/LogView.h"

#include "text/codepage.h"
#include "ui/AppendBatch.h"
#include "ui/CQuorvelDlg.h"
#include "ui/ColorRef.h"
#include "ui/ReadingMode.h"

AppendBatch::AppendBatch(CQuorvelDlg& dlg) : m_dlg(dlg) { m_dlg.m_pLogView->BeginBatch(); }

AppendBatch::~AppendBatch() { m_dlg.m_pLogView->EndBatch(); }

// Empty text returns before the style is merged and so has no effect on later runs; AppendMark
// merges its style even for an empty mark.
void CQuorvelDlg::AppendText(std::string text, TEXTSTYLE style) {
    if (!text.empty()) {
        ApplyTextStyle(&m_runStyle, &style);
        m_pLogView->Append(text::CodePage::User().ToUnicode(text), m_runStyle);
    }
}

void CQuorvelDlg::AppendMark(std::string_view mark, TEXTSTYLE style) {
    ApplyTextStyle(&m_runStyle, &style);
    m_pLogView->Append(QString::fromUtf8(mark.data(), static_cast<qsizetype>(mark.size())),
                       m_runStyle);
}

bool CQuorvelDlg::DisplayLineOpen() const {
    const LogModel& model = m_pLogView->Model();
    return model.LineLength(model.LineCount() - 1) > 0;
}

// With only CFM_COLOR set, for example, the size and background keep their earlier values.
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
}
