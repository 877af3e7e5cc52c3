/*
 * Runs the settings dialog on its own copy of the settings, so the caller's structure is never
 * written. The first show fills the controls from that copy. A chosen colour and the filter switch
 * go into the copy at once, while keywords and the two numbers are read from the controls only in
 * OnOK, which closes the dialog once both numbers are in range. Keywords live in the list as
 * display text plus the exact code page bytes, and the bytes are what gets saved.
 */
#include "ui/CColorDlg.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "desktop/colordialog.h"
#include "desktop/messagebox.h"
#include "text/codepage.h"
#include "ui/ColorRef.h"
#include "ui/HelpKey.h"

namespace {

// A new background repaints the samples in this order.
constexpr COLORREF SETTINGS_DATA::*kRepaintOrder[] = {
    &SETTINGS_DATA::crText, &SETTINGS_DATA::crKeyword, &SETTINGS_DATA::crLineNo};

// The edit's text as a number; empty or unreadable text reads as 0. A number beyond 64 bits
// reads as the end of that range on its side, so that it is refused as too large or too small.
std::int64_t ReadNumber(const QLineEdit* edit) {
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    // The pattern is checked first because toLongLong fails alike for junk and for overflow. Past
    // it, a failure can only mean overflow: " +12 " gives 12, "12pt" gives 0, and twenty nines
    // give the 64-bit maximum.
    const QString text = edit->text().trimmed();
    if (!number.match(text).hasMatch()) {
        return 0;
    }
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (ok) {
        return value;
    }
    return text.startsWith(u'-') ? std::numeric_limits<std::int64_t>::min()
                                 : std::numeric_limits<std::int64_t>::max();
}

}  // namespace

CColorDlg::CColorDlg(const SETTINGS_DATA& setting, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_setting(setting) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("設定"));
    CreateControls();
    AddHelpKey(this);
}

void CColorDlg::setVisible(bool visible) {
    // Only the first show fills the controls; hiding and showing the dialog again keeps what the
    // user has entered.
    if (visible && !m_bInitialized) {
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

bool CColorDlg::OnInitDialog() {
    m_brBack = QBrush(ToQColor(m_setting.crBack));
    for (const SampleLabel& sample : m_samples) {
        PaintSample(sample);
    }
    m_pTailLines->setText(QString::number(static_cast<std::int32_t>(m_setting.nTailLines)));
    for (const char* slot : m_setting.szKeyword) {
        if (slot[0] != '\0') {
            // The length is capped so that even a slot without a terminator yields at most
            // kKeywordSize - 1 bytes, the same limit OnAdd keeps.
            InsertKeyword(QByteArray(slot, static_cast<int>(strnlen(slot, kKeywordSize - 1))));
        }
    }
    m_pFilter->setChecked(m_setting.bFilter != 0);
    // Must follow the filling of the list and the check box, since it reads both to decide what is
    // enabled.
    UpdateKeywordControls();
    m_pFontSize->setText(QString::number(m_setting.nFontSize));
    m_pFirst->setFocus();
    m_bInitialized = true;
    return true;
}

void CColorDlg::accept() { OnOK(); }

// While the entry has the focus, Enter presses Add; once the focus leaves, it presses OK again.
// The event is only watched here and still goes to the base class.
bool CColorDlg::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A menu of the entry's own takes the focus for a while and gives it back: Add stays.
    if (watched == m_pEntry && (type == QEvent::FocusIn || type == QEvent::FocusOut) &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        (type == QEvent::FocusIn ? m_pAdd : m_pOk)->setDefault(true);
    }
    return QDialog::eventFilter(watched, event);
}

void CColorDlg::OnOK() {
    // Clearing everything first empties the slots of deleted keywords and leaves a zero after each
    // copied one, as no item is longer than kKeywordSize - 1 bytes.
    std::memset(m_setting.szKeyword, 0, sizeof m_setting.szKeyword);
    for (int row = 0; row < m_pList->count() && row < kKeywordSlots; ++row) {
        const QByteArray bytes = m_pList->item(row)->data(Qt::UserRole).toByteArray();
        std::memcpy(m_setting.szKeyword[row], bytes.constData(), bytes.size());
    }
    // The lines have one message, so a negative number is told it is too many.
    const std::int64_t lines = ReadNumber(m_pTailLines);
    // Zero passes, so an empty field is stored as 0 lines. On refusal the limit is put in the
    // field and the dialog stays open for another OK.
    if (lines < 0 || lines > kMaxTailLines) {
        desktop::ShowAppMessage(this, QStringLiteral("最大設定ライン数は 10,000 です"));
        m_pTailLines->setText(QString::number(kMaxTailLines));
        return;
    }
    m_setting.nTailLines = static_cast<std::uint32_t>(lines);
    const std::int64_t fontSize = ReadNumber(m_pFontSize);
    if (fontSize > kMaxFontSize) {
        desktop::ShowAppMessage(this, QStringLiteral("最大設定フォントサイズは、24pt です"));
        m_pFontSize->setText(QString::number(kMaxFontSize));
        return;
    }
    // An empty or unreadable size reads as 0 and so ends up here, replaced by the minimum.
    if (fontSize < kMinFontSize) {
        desktop::ShowAppMessage(this, QStringLiteral("最小設定フォントサイズは、6pt です"));
        m_pFontSize->setText(QString::number(kMinFontSize));
        return;
    }
    m_setting.nFontSize = static_cast<std::int32_t>(fontSize);
    QDialog::accept();
}

// Without a choice the result is false and *pResult holds the initial colour.
bool CColorDlg::SelectColor(COLORREF* pResult, COLORREF crInitial) {
    const std::optional<QColor> chosen = desktop::ChooseColor(this, ToQColor(crInitial));
    *pResult = chosen ? ToColorRef(*chosen) : crInitial;
    return chosen.has_value();
}

void CColorDlg::OnColorButton(COLORREF SETTINGS_DATA::*color) {
    COLORREF chosen = 0;
    if (!SelectColor(&chosen, m_setting.*color)) {
        return;
    }
    m_setting.*color = chosen;
    const bool isBackground = color == &SETTINGS_DATA::crBack;
    if (isBackground) {
        // PaintSample takes the background from this brush, so it has to change before the loop
        // below.
        m_brBack = QBrush(ToQColor(chosen));
    }
    // A new background repaints all three samples, another colour just its own. Each field in
    // kRepaintOrder needs an entry in m_samples, because the search result is used directly.
    for (const auto field : kRepaintOrder) {
        if (isBackground || field == color) {
            PaintSample(*std::find_if(
                m_samples.begin(), m_samples.end(),
                [field](const SampleLabel& sample) { return sample.color == field; }));
        }
    }
}

void CColorDlg::PaintSample(const SampleLabel& sample) {
    QLabel* label = sample.label;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ToQColor(m_setting.*sample.color));
    palette.setBrush(QPalette::Window, m_brBack);
    label->setPalette(palette);
    // Paints at once instead of queueing an update, which keeps the samples in the order of
    // kRepaintOrder.
    label->repaint();
}

void CColorDlg::UpdateKeywordControls() {
    const bool on = m_pFilter->isChecked();
    m_pEntry->setEnabled(on);
    m_pList->setEnabled(on);
    m_pAdd->setEnabled(on);
    m_pDelete->setEnabled(on);
    // Has to come after Add is enabled above, or a full list would accept another keyword.
    DisableAddWhenFull();
    m_setting.bFilter = on ? 1 : 0;
}

void CColorDlg::DisableAddWhenFull() {
    if (m_pList->count() >= kKeywordSlots) {
        m_pAdd->setEnabled(false);
    }
}

int CColorDlg::InsertKeyword(const QByteArray& bytes) {
    const QString text =
        text::CodePage::User().ToUnicode(std::string_view(bytes.constData(), bytes.size()));
    // Alphabetical, case ignored; an item equal to others goes after them.
    int row = 0;
    // With "abc" and "Error" in the list, "error" passes both and goes in at row 2.
    while (row < m_pList->count() &&
           QString::compare(m_pList->item(row)->text(), text, Qt::CaseInsensitive) <= 0) {
        ++row;
    }
    auto* item = new QListWidgetItem(text);
    // The original bytes stay with the item, so a keyword that does not decode cleanly is still
    // saved unchanged.
    item->setData(Qt::UserRole, bytes);
    m_pList->insertItem(row, item);
    return row;
}

void CColorDlg::OnAdd() {
    const QString entry = m_pEntry->text();
    if (!entry.isEmpty()) {
        const text::CodePage& codePage = text::CodePage::User();
        const QByteArray bytes = codePage.FromUnicode(entry);
        // A character the code page lacks would become '?' and match what was never meant.
        if (codePage.ToUnicode(std::string_view(bytes.constData(), bytes.size())) != entry) {
            desktop::ShowAppMessage(
                this, QStringLiteral("キーワードはこの文字コードで表せる文字だけです"));
        } else if (bytes.size() >= kKeywordSize) {
            // The limit counts encoded bytes, not characters: in UTF-8, 341 three-byte characters
            // make 1,023 bytes and fit, while 342 do not. The entry keeps its text so that it can
            // be shortened.
            desktop::ShowAppMessage(this, QStringLiteral("キーワードは 1023 バイトまでです"));
        } else {
            const QString added = m_pList->item(InsertKeyword(bytes))->text();
            m_pEntry->clear();
            SelectFirstStartingWith(added);
        }
    }
    DisableAddWhenFull();
}

void CColorDlg::SelectFirstStartingWith(const QString& text) {
    // A selection made here is no user's choice: the entry stays as it is.
    const QSignalBlocker blocker(m_pList);
    for (int row = 0; row < m_pList->count(); ++row) {
        // The list is sorted, so an item equal to the text apart from case is met before longer
        // ones that merely begin with it.
        if (m_pList->item(row)->text().startsWith(text, Qt::CaseInsensitive)) {
            m_pList->setCurrentRow(row);
            m_pList->scrollToItem(m_pList->item(row));
            return;
        }
    }
}

void CColorDlg::OnDelete() {
    const QList<QListWidgetItem*> selected = m_pList->selectedItems();
    if (!selected.isEmpty()) {
        const QSignalBlocker blocker(m_pList);
        // Deleting an item also takes it out of the list, so the count below is already the new
        // one. Signals are blocked because the selection may move to a neighbour, whose text would
        // then overwrite the entry.
        delete selected.front();
        m_pList->clearSelection();
    }
    if (m_pList->count() < kKeywordSlots) {
        m_pAdd->setEnabled(true);
    }
}

// Copies the selected keyword into the entry; when the selection becomes empty, the entry keeps
// its text.
void CColorDlg::OnSelChange() {
    const QList<QListWidgetItem*> selected = m_pList->selectedItems();
    if (!selected.isEmpty()) {
        m_pEntry->setText(selected.front()->text());
    }
}
