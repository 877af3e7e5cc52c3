#pragma once

class CQuorvelDlg;

// While it lives, the runs appended to the window's view make one change of it: the view
// lays the new lines out and paints them once and, when the batch ends, drops any selection
// and shows the end, as each append alone would. A batch in which nothing was appended
// changes nothing. Batches do not nest.
class AppendBatch {
  public:
    explicit AppendBatch(CQuorvelDlg& dlg);
    ~AppendBatch();
    AppendBatch(const AppendBatch&) = delete;
    AppendBatch& operator=(const AppendBatch&) = delete;

  private:
    CQuorvelDlg& m_dlg;
};
