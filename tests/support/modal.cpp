/*
 * A 5 ms timer hands the visible active modal widget to a handler; BoxCatcher's handler records a
 * message box, then clicks OK.
 */
#include "support/modal.h"

#include <QAbstractButton>
#include <QApplication>

ModalWatcher::ModalWatcher(Handler handler) : m_handler(std::move(handler)) {
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::Poll);
    m_timer.start();
}

ModalWatcher::~ModalWatcher() = default;

// A widget still open at the next tick is handed over again.
void ModalWatcher::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) {
        m_handler(modal);
    }
}

BoxCatcher::BoxCatcher()
    : m_watcher([this](QWidget* modal) {
          auto* box = qobject_cast<QMessageBox*>(modal);
          if (!box) {
              return;
          }
          boxes.append(
              {box->text(), box->windowTitle(), box->icon(), box->parentWidget() != nullptr});
          box->button(QMessageBox::Ok)->click();
      }) {}
