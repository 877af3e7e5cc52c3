#include "ui/CQuorvelDlg.h"
