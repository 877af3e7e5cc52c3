#pragma once

#include <QApplication>

class CSettings;

// The application object: owns the settings store and runs start-up and shutdown.
class CQuorvelApp : public QApplication {
    Q_OBJECT

public:
    CQuorvelApp(int& argc, char** argv);
    ~CQuorvelApp() override;

    // The one application object.
    static CQuorvelApp* Instance();

    // Creates the store, then the main window. False when the program must end at once.
    bool InitInstance();
    // Deletes the store (a ready store writes the settings file). The process's exit code.
    int ExitInstance();

    // The help command, raised by F1 without Shift, Ctrl or Alt in any of our windows.
    void OnHelp();

    CSettings* m_pSettings = nullptr;
};
