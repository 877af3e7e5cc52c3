#include "ui/CQuorvelDlg.h"

void CQuorvelDlg::AppendLine() {}
