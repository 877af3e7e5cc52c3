#include "ui/AppendBatch.h"

#include "ui/CQuorvelDlg.h"
#include "logview/LogView.h"

AppendBatch::AppendBatch(CQuorvelDlg& dlg) : m_dlg(dlg) { m_dlg.m_pLogView->BeginBatch(); }

AppendBatch::~AppendBatch() { m_dlg.m_pLogView->EndBatch(); }
