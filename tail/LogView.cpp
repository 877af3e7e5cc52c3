#include <QPlainTextEdit>
#include <QTextCharFormat>

#include "ui/CQuorvelDlg.h"

void CQuorvelDlg::AppendText(std::string, TEXTSTYLE) {}

void CQuorvelDlg::ApplyTextStyle(QTextCharFormat*, const TEXTSTYLE*) {}

void CQuorvelDlg::SetViewBackground(COLORREF) {}

void CQuorvelDlg::ClearView() { m_pLogView->clear(); }
