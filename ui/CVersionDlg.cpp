#include "ui/CQuorvelDlg.h"

void CQuorvelDlg::OnVersion() {}
