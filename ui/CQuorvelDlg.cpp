#include "ui/CQuorvelDlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/CQuorvelApp.h"
#include "settings/CSettings.h"
#include "ui/ResourceIds.h"

CQuorvelDlg::CQuorvelDlg(QWidget* pParent) : QDialog(pParent) {
    setObjectName(ids::ObjectName(ids::kMainDialog));
}

CQuorvelDlg::~CQuorvelDlg() = default;

bool CQuorvelDlg::Create() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* view = new QPlainTextEdit(this);
    view->setObjectName(ids::ObjectName(ids::kLogView));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(view);
    m_pLogView = view;
    return OnInitDialog();
}

bool CQuorvelDlg::OnInitDialog() {
    m_setting = CQuorvelApp::Instance()->m_pSettings->GetData();
    m_nLineNo = 0;
    m_pLogFile.reset();
    SetViewBackground(m_setting.crBack);
    setWindowTitle(QStringLiteral("Quorvel"));
    m_bInitialized = true;
    return true;
}

void CQuorvelDlg::OnOK() {}

void CQuorvelDlg::OnCancel() {
    StopTimer();
    CQuorvelApp::Instance()->m_pSettings->SetData(m_setting);
    hide();
    deleteLater();
}

void CQuorvelDlg::OnClear() { ClearView(); }

void CQuorvelDlg::OnTopmost() {}

void CQuorvelDlg::resizeEvent(QResizeEvent* event) { QDialog::resizeEvent(event); }

void CQuorvelDlg::moveEvent(QMoveEvent* event) { QDialog::moveEvent(event); }

void CQuorvelDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    OnCancel();
}

void CQuorvelDlg::keyPressEvent(QKeyEvent* event) { event->accept(); }

void CQuorvelDlg::accept() { OnOK(); }

void CQuorvelDlg::reject() {}
