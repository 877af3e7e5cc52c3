#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

class BackgroundTailScan;

// A bar in the window's status bar that shows how far through the file the opening scan
// is, once the scan has taken longer than quietMs (about half a second in the window). It
// shows no text of its own.
class ScanProgress : public QProgressBar {
    Q_OBJECT

  public:
    // How long the window's bar stays away at the start of a scan.
    static constexpr int kQuietMs = 500;

    explicit ScanProgress(QWidget* parent, int quietMs = kQuietMs);

    // Watches scan until Stop; scan must stay alive until then.
    void Watch(const BackgroundTailScan& scan);
    // Hides the bar and watches no more.
    void Stop();

  private:
    void Update();

    const BackgroundTailScan* m_pScan = nullptr;
    int m_quietMs;
    QElapsedTimer m_elapsed;
    QTimer m_poll;
};
