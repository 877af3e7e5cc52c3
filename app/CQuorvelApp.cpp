#include "app/CQuorvelApp.h"

#include "settings/CSettings.h"

CQuorvelApp::CQuorvelApp(int& argc, char** argv) : QApplication(argc, argv) {}

CQuorvelApp::~CQuorvelApp() = default;

CQuorvelApp* CQuorvelApp::Instance() { return static_cast<CQuorvelApp*>(QCoreApplication::instance()); }

bool CQuorvelApp::InitInstance() {
    m_pSettings = new CSettings;
    return false;
}

int CQuorvelApp::ExitInstance() {
    delete m_pSettings;
    m_pSettings = nullptr;
    return 0;
}

void CQuorvelApp::OnHelp() {}
