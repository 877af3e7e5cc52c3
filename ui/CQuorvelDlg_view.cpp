#include "logview/LogView.h"
#include "logview/ReadingMode.h"
#include "ui/CQuorvelDlg.h"
#include "ui/ColorRef.h"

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

LogRunStyle CQuorvelDlg::ToRunStyle(const TEXTSTYLE& style) {
    // No font has a size below one point: the run takes the view's own size.
    return {ToQColor(style.crTextColor), ToQColor(style.crBackColor),
            style.nPointSize >= 1 ? double(style.nPointSize) : 0.0};
}

void CQuorvelDlg::SetViewBackground(COLORREF color) { m_pLogView->SetBackground(ToQColor(color)); }

void CQuorvelDlg::ClearView() {
    // Emptying ends reading as it ends everything else shown.
    m_pReadingMode->End();
    m_pLogView->Clear();
    // What was read before is not shown any more, and the next line starts a row.
    m_batches.clear();
    m_showRest.stop();
    m_nextItem = 0;
    m_openRowLine.reset();
    m_follower.DropBatches();
}
