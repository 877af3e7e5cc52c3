#pragma once

#include <QBrush>
#include <QDialog>
#include <array>

#include "settings/SettingsData.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The settings dialog: the four colours, the keywords with the filter switch, the number of
// lines shown when a log is opened and the font size. It edits a copy of the settings it was
// given, which the caller takes back (Setting) once OK has accepted it.
class CColorDlg : public QDialog {
    Q_OBJECT

  public:
    // setting: the settings the dialog starts from; it edits a copy of them.
    CColorDlg(const SETTINGS_DATA& setting, QWidget* pParent);

    // Runs OnInitDialog the first time the dialog is shown.
    void setVisible(bool visible) override;

    // Shows the copy in the controls.
    bool OnInitDialog();
    // The OK button and Enter end here.
    void accept() override;
    // Reads the list and the two numbers into the copy. Within their ranges (0 to kMaxTailLines
    // lines, kMinFontSize to kMaxFontSize points) the dialog closes as accepted; otherwise the
    // user is told, the refused number's edit is reset to the end of the range it passed (a
    // negative number of lines counts as too many) and the dialog stays open.
    void OnOK();

    // The copy as edited so far; once the dialog was accepted, the settings the user chose,
    // the fields the dialog does not show (the start-up folder, the window rectangle) as given.
    const SETTINGS_DATA& Setting() const { return m_setting; }

  protected:
    // Makes Add the default button while the keyword entry has the focus, and OK again once
    // the focus has left it, so that Enter in the entry adds the keyword.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // A sample and the colour it shows its text in.
    struct SampleLabel {
        QLabel* label;
        COLORREF SETTINGS_DATA::*color;
    };

    // Makes the controls and the layouts that place them (CColorDlg_layout.cpp).
    void CreateControls();
    // True, with the colour in *pResult, when the user confirmed one in the colour dialog.
    bool SelectColor(COLORREF* pResult, COLORREF crInitial);
    // Enables the keyword controls when the filter is on, keeps Add off while the list is
    // full, and records the switch in m_setting.bFilter as 1 or 0.
    void UpdateKeywordControls();
    void DisableAddWhenFull();
    // Lets the user choose a new value of color and repaints the samples it shows in.
    void OnColorButton(COLORREF SETTINGS_DATA::*color);
    // Adds the entry's text to the list, unless it is empty; refuses, with a message, a text
    // the code page cannot hold exactly or one over 1023 bytes.
    void OnAdd();
    void OnDelete();
    void OnSelChange();
    // Draws the sample in its text colour on m_brBack, at once.
    void PaintSample(const SampleLabel& sample);
    // Puts the keyword (bytes of the user's code page) into its sorted place; its row.
    int InsertKeyword(const QByteArray& bytes);
    void SelectFirstStartingWith(const QString& text);

    bool m_bInitialized = false;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pAdd = nullptr;
    QPushButton* m_pDelete = nullptr;
    QLineEdit* m_pEntry = nullptr;
    QLineEdit* m_pTailLines = nullptr;
    QLineEdit* m_pFontSize = nullptr;
    QListWidget* m_pList = nullptr;
    QCheckBox* m_pFilter = nullptr;
    // The line-number, text and keyword samples, left to right.
    std::array<SampleLabel, 3> m_samples{};
    // The first control in tab order, which has the focus when the dialog opens.
    QWidget* m_pFirst = nullptr;
    SETTINGS_DATA m_setting;
    // Fills the samples' background; always of m_setting.crBack once the dialog is open.
    QBrush m_brBack;
};
