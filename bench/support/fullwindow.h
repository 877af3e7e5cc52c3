#pragma once

#include <memory>

class CQuorvelDlg;

// A shown window of 800 x 600 whose view holds 100 000 lines of some 100 bytes (the most it
// keeps), at its end, with the focus in the view.
std::unique_ptr<CQuorvelDlg> FullWindow();
