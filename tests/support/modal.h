#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

// What a test saw of one message box.
struct SeenBox {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
    bool hasOwner;
};

// While alive, hands every modal widget that appears to a handler, which must close it.
// Polls from the nested event loop the modal widget runs, so tests never wait on a real box.
class ModalWatcher : public QObject {
  public:
    using Handler = std::function<void(QWidget*)>;
    explicit ModalWatcher(Handler handler);
    ~ModalWatcher() override;

  private:
    void Poll();
    Handler m_handler;
    QTimer m_timer;
};

// Closes every message box that appears while alive with OK, recording it.
class BoxCatcher {
  public:
    BoxCatcher();
    QList<SeenBox> boxes;

  private:
    ModalWatcher m_watcher;
};
