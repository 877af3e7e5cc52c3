#include "ui/CQuorvelDlg.h"

void CQuorvelDlg::OnSetting() {}
