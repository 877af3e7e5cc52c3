/*
 * Pairs BeginBatch with EndBatch through the object's lifetime, even on early return.
 */
#include "ui/AppendBatch.h"

#include "logview/LogView.h"
#include "ui/CQuorvelDlg.h"

AppendBatch::AppendBatch(CQuorvelDlg& dlg) : m_dlg(dlg) { m_dlg.m_pLogView->BeginBatch(); }

AppendBatch::~AppendBatch() { m_dlg.m_pLogView->EndBatch(); }
