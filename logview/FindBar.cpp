#include "logview/FindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "logview/Announcer.h"

namespace {

// A third of the way from the field's own background to red, so that the tint reads on a
// light and on a dark background alike.
QColor TintedRed(const QColor& base) {
    return QColor((base.red() * 2 + 255) / 3, base.green() * 2 / 3, base.blue() * 2 / 3);
}

}  // namespace

FindBar::FindBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("findBar"));
    m_pField = new QLineEdit(this);
    m_pField->setObjectName(QStringLiteral("findField"));
    m_pField->setAccessibleName(QStringLiteral("検索"));
    m_pField->setPlaceholderText(QStringLiteral("検索"));
    m_pField->installEventFilter(this);
    m_fieldPalette = m_pField->palette();
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("findStatus"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_pField, 2);
    layout->addWidget(m_pStatus, 1);

    connect(m_pField, &QLineEdit::textChanged, this, [this](const QString& text) {
        Say(QString(), false);
        emit textChanged(text);
    });
    hide();
}

QString FindBar::Text() const { return m_pField->text(); }

void FindBar::Open() {
    show();
    // Not a shortcut's focus: the field would select its text as it takes the focus, and a
    // screen reader, told of the caret before the focus, would not say the field's name.
    m_pField->setFocus(Qt::OtherFocusReason);
    m_pField->selectAll();
}

void FindBar::Close() {
    hide();
    emit closed();
}

void FindBar::ShowFound(bool wrapped, TextMatcher::Direction direction) {
    if (!wrapped) {
        Say(QString(), false);
    } else if (direction == TextMatcher::Direction::Older) {
        Say(QStringLiteral("末尾から続けて検索しました"), false);
    } else {
        Say(QStringLiteral("先頭から続けて検索しました"), false);
    }
}

void FindBar::ShowSearching() { Say(QStringLiteral("検索中…"), false); }

void FindBar::ShowNotFound() {
    Say(QStringLiteral("見つかりません"), true);
    Announce(this, m_pStatus->text());
}

QString FindBar::Status() const { return m_pStatus->text(); }

void FindBar::ShowCount(qsizetype ordinal, qsizetype count) {
    if (count == 0) {
        m_count = QStringLiteral("見つかりません");
    } else if (ordinal > 0) {
        m_count = QStringLiteral("%1 / %2 行").arg(ordinal).arg(count);
    } else {
        m_count = QStringLiteral("%1 行").arg(count);
    }
    ShowStatus();
}

void FindBar::ShowCounting() {
    m_count = QStringLiteral("数えています…");
    ShowStatus();
}

void FindBar::HideCount() {
    m_count.clear();
    ShowStatus();
}

void FindBar::ShowStatus() {
    // The label's text is also its name, which a screen reader reads.
    if (m_notice.isEmpty() || m_notice == m_count) {
        m_pStatus->setText(m_count);
    } else if (m_count.isEmpty()) {
        m_pStatus->setText(m_notice);
    } else {
        m_pStatus->setText(m_count + QStringLiteral(" — ") + m_notice);
    }
}

void FindBar::Say(const QString& status, bool notFound) {
    m_notice = status;
    ShowStatus();
    QPalette palette = m_fieldPalette;
    if (notFound) {
        palette.setColor(QPalette::Base, TintedRed(m_fieldPalette.color(QPalette::Base)));
    }
    m_pField->setPalette(palette);
    // Qt 6.4 has no invalid-entry state to give the field: a screen reader hears the
    // description change instead, and reads it with the field.
    m_pField->setAccessibleDescription(notFound ? status : QString());
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_pField || event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
        return QWidget::eventFilter(watched, event);
    }
    emit findRequested(key->modifiers() & Qt::ShiftModifier ? TextMatcher::Direction::Newer
                                                            : TextMatcher::Direction::Older);
    return true;
}
