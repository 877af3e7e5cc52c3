/*
 * Shows the version text in a read-only box. The constructor builds the dialog at its design size
 * with a provisional title; the first setVisible(true) runs OnInitDialog, which puts in the real
 * title, icon and text. From then on resizeEvent stretches the box over the whole window.
 */
#include "ui/CVersionDlg.h"

#include <QPlainTextEdit>
#include <QResizeEvent>

#include "desktop/dialogunits.h"
#include "ui/AppIcon.h"
#include "ui/HelpKey.h"
#include "ui/ResourceIds.h"
#include "ui/VersionText.h"

CVersionDlg::CVersionDlg(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    ids::Name(this, ids::kVersionDialog);
    setWindowTitle(QStringLiteral("Dialog"));
    // Sizes and places below are in dialog units, worked out from the dialog's font.
    const desktop::DialogUnits units(font());
    resize(units.Size(249, 122));

    m_edit = new QPlainTextEdit(this);
    ids::Name(m_edit, ids::kVersionText);
    m_edit->setAccessibleName(QStringLiteral("更新履歴"));
    m_edit->setGeometry(units.Rect(1, 0, 248, 121));
    m_edit->setReadOnly(true);
    // Read-only, yet the caret moves and text is selected with the keyboard as well.
    m_edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    AddHelpKey(this);
}

void CVersionDlg::setVisible(bool visible) {
    // Hiding or showing again skips the set-up, so the caret and selection stay as the reader left
    // them.
    if (visible && !m_bInitialized) {
        OnInitDialog();
    }
    // Comes after the set-up, so the window never appears with the provisional title.
    QDialog::setVisible(visible);
}

bool CVersionDlg::OnInitDialog() {
    setWindowTitle(QStringLiteral("バージョン情報"));
    setWindowIcon(ProgramIcon());
    // The text keeps CR LF between its lines; the text control takes LF.
    m_edit->setPlainText(QString::fromUtf8(kVersionText.data(), kVersionText.size())
                             .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_edit->moveCursor(QTextCursor::Start);
    m_edit->setFocus();
    m_bInitialized = true;
    return true;
}

void CVersionDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (m_bInitialized) {
        m_edit->setGeometry(rect());
    }
}
