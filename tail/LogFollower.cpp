#include <QTimerEvent>

#include "ui/CQuorvelDlg.h"

int CQuorvelDlg::OpenLog() { return 0; }

void CQuorvelDlg::StartTimer() {}

void CQuorvelDlg::StopTimer() {}

void CQuorvelDlg::OnTimer() {}

void CQuorvelDlg::timerEvent(QTimerEvent* event) { QDialog::timerEvent(event); }
