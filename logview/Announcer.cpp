#include "logview/Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

// The widget a window announces through: as small as a widget can be and drawn as nothing,
// shown anew for each text.
class AnnouncerSign : public QWidget {
    Q_OBJECT

  public:
    explicit AnnouncerSign(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("announcer"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
    }
};

QAccessibleInterface* NotificationFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("AnnouncerSign") && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    }
    return nullptr;
}

}  // namespace

void Announce(QWidget* near, const QString& text) {
    static const bool installed = [] {
        QAccessible::installFactory(NotificationFactory);
        return true;
    }();
    Q_UNUSED(installed);
    QWidget* window = near->window();
    auto* sign = window->findChild<AnnouncerSign*>(QString(), Qt::FindDirectChildrenOnly);
    if (!sign) {
        sign = new AnnouncerSign(window);
    }
    // A screen reader hears a notification when it appears: the sign goes and comes back.
    sign->hide();
    sign->setAccessibleName(text);
    sign->show();
    sign->lower();
}

#include "Announcer.moc"
