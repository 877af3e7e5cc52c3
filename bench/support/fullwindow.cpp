/*
 * Fills a shown window with generated log lines inside one AppendBatch, then runs the event loop
 * and gives the view the focus, so that callers can send it keys at once.
 */
#include "support/fullwindow.h"

#include <QCoreApplication>
#include <string>
#include <utility>

#include "logview/LogView.h"
#include "support/benchsession.h"
#include "ui/AppendBatch.h"
#include "ui/CQuorvelDlg.h"

std::unique_ptr<CQuorvelDlg> FullWindow() {
    auto dlg = std::make_unique<CQuorvelDlg>(BenchStore());
    dlg->Create();
    dlg->resize(800, 600);
    dlg->show();
    const TEXTSTYLE style{10, CFM_SIZE | CFM_COLOR | CFM_BACKCOLOR, 0, 0x00FFFFFF};
    {
        const AppendBatch batch(*dlg);
        // Stops one short of kMaxLines, because the line feed of the last text opens one more,
        // empty line.
        for (int i = 1; i < LogModel::kMaxLines; ++i) {
            // Built piece by piece: g++ 12 at -O3 warns falsely on "[" + std::to_string(i).
            std::string line = "[";
            line += std::to_string(i);
            line += "] 2026-12-20 05:38:00.000 INFO  [worker-3] request ";
            line += std::to_string(i);
            line += " handled in 12 ms status=200\n";
            dlg->AppendText(std::move(line), style);
        }
    }
    // Runs after the batch has ended, so that events queued by the filling are not left for the
    // caller's measurement.
    QCoreApplication::processEvents();
    dlg->m_pLogView->setFocus();
    return dlg;
}
