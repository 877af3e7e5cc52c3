// Opens a log through the real main window, as a user does: the File menu's open command, the
// path in the open dialog's name field, Return. Prints the milliseconds from the Return to the
// first lines in the view, and the longest the window took meanwhile to answer a key (one is
// posted to the view every 10 ms), for bench/open_vs_wc.sh.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "app/CQuorvelApp.h"
#include "logview/LogView.h"
#include "ui/CQuorvelDlg.h"

namespace {

// Measures how long each posted key waits before the view sees it.
class KeyProbe : public QObject {
  public:
    KeyProbe(QWidget* target, const QElapsedTimer& clock) : m_target(target), m_clock(clock) {
        target->installEventFilter(this);
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_pendingSince < 0) {
                m_pendingSince = m_clock.nsecsElapsed();
                QCoreApplication::postEvent(m_target,
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, {}));
            }
        });
        m_timer.start();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_target && event->type() == QEvent::KeyPress && m_pendingSince >= 0) {
            m_longestNs = std::max(m_longestNs, m_clock.nsecsElapsed() - m_pendingSince);
            m_pendingSince = -1;
        }
        return false;
    }

    void Reset() { m_longestNs = 0; }
    double LongestMs() const { return static_cast<double>(m_longestNs) / 1e6; }

  private:
    QWidget* m_target;
    const QElapsedTimer& m_clock;
    QTimer m_timer;
    qint64 m_pendingSince = -1;
    qint64 m_longestNs = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LOGFILE\n", argv[0]);
        return 2;
    }
    const QString path = QDir().absoluteFilePath(QString::fromLocal8Bit(argv[1]));
    // The settings file of this run goes with the folder.
    QTemporaryDir settingsDir;
    QDir::setCurrent(settingsDir.path());
    CQuorvelApp app(argc, argv);
    if (!app.InitInstance()) return 1;
    CQuorvelDlg* window = app.m_pMainWnd;

    QElapsedTimer clock;
    clock.start();
    KeyProbe probe(window->m_pLogView, clock);
    qint64 returnAt = -1;
    double shownMs = -1;
    double longestMs = -1;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (returnAt < 0) {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setText(path);
            probe.Reset();
            returnAt = clock.nsecsElapsed();
            QTest::keyClick(name, Qt::Key_Return);
        } else if (shownMs < 0 && window->m_pLogView->Model().CharacterCount() > 1) {
            shownMs = static_cast<double>(clock.nsecsElapsed() - returnAt) / 1e6;
            longestMs = probe.LongestMs();
            poll.stop();
            QTimer::singleShot(0, window, &CQuorvelDlg::OnExit);
        }
    });
    poll.start();
    QTimer::singleShot(0, window, [window] {
        window->findChild<QAction*>(QStringLiteral("openLogCommand"))->trigger();
    });
    app.exec();
    const int code = app.ExitInstance();
    if (shownMs < 0) return 1;
    std::printf("%.1f %.1f\n", shownMs, longestMs);
    return code;
}
