/*
 * Builds a window with a full view by appending numbered lines straight to the view, with no log
 * file or reader involved.
 */
#include "support/fullwindow.h"

#include <QCoreApplication>

#include "logview/LogView.h"
#include "support/benchsession.h"
#include "ui/AppendBatch.h"
#include "ui/CQuorvelDlg.h"

std::unique_ptr<CQuorvelDlg> FullWindow() {
    auto dlg = std::make_unique<CQuorvelDlg>(BenchStore());
    dlg->Create();
    dlg->resize(800, 600);
    dlg->show();
    const LogRunStyle style{QColor(Qt::black), QColor(Qt::white), 10};
    {
        const AppendBatch batch(*dlg);
        // Stops one line short of the limit, since the empty line after the last line feed counts
        // too.
        for (int i = 1; i < LogModel::kMaxLines; ++i) {
            dlg->m_pLogView->Append(QStringLiteral("[%1] 2026-12-20 05:38:00.000 INFO  [worker-3] "
                                                   "request %1 handled in 12 ms status=200\n")
                                        .arg(i),
                                    style);
        }
    }
    QCoreApplication::processEvents();
    dlg->m_pLogView->setFocus();
    return dlg;
}
