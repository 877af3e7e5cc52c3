#pragma once

#include <QDialog>

class QPlainTextEdit;

// The version window: the banner and the change history as read-only text that always fills
// the whole client area. Resizable; closed by Esc or its close box.
class CVersionDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CVersionDlg(QWidget* pParent = nullptr);

    // Runs OnInitDialog the first time the window is shown.
    void setVisible(bool visible) override;

    // Title, icon and text; leaves the caret before the first character with nothing
    // selected and the text control focused.
    bool OnInitDialog();

    // False until OnInitDialog has run.
    bool m_bInitialized = false;
    QPlainTextEdit* m_edit = nullptr;
};
