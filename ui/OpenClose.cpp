/*
 * The open, close, exit and drop commands have empty bodies here, and drag events go to QDialog's
 * own handling.
 */
#include <QDragEnterEvent>
#include <QDropEvent>

#include "ui/CQuorvelDlg.h"

void CQuorvelDlg::CloseLog() {}

void CQuorvelDlg::OnFileOpen() {}

void CQuorvelDlg::OnExit() {}

void CQuorvelDlg::OnDropFiles(const std::vector<std::string>&) {}

void CQuorvelDlg::dragEnterEvent(QDragEnterEvent* event) { QDialog::dragEnterEvent(event); }

void CQuorvelDlg::dropEvent(QDropEvent* event) { QDialog::dropEvent(event); }
