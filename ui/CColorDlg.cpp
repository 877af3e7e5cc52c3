#include "ui/CColorDlg.h"

#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "desktop/colordialog.h"
#include "desktop/dialogunits.h"
#include "desktop/messagebox.h"
#include "text/codepage.h"
#include "ui/ColorRef.h"
#include "ui/DialogCheckBox.h"
#include "ui/HelpKey.h"
#include "ui/SingleLineValidator.h"
#include "ui/TextFit.h"

namespace {

enum class Kind { Button, Entry, NumberEdit, List, Check, CenteredSample, Sample, Group };

struct Control {
    const char* name;  // the widget's objectName, null for none
    Kind kind;
    const char* text;
    int x, y, width, height;  // dialog units
};

// The texts of the group frames that label the edits and the list.
constexpr char kKeywordsLabel[] = "キーワード";
constexpr char kTailLinesLabel[] = "TAILするライン数";
constexpr char kFontSizeLabel[] = "フォントサイズ";

// The dialog's controls in tab order.
constexpr Control kControls[] = {
    {"lineNoColorButton", Kind::Button, "行番号", 12, 54, 42, 12},
    {"textColorButton", Kind::Button, "テキスト", 54, 54, 42, 12},
    {"keywordColorButton", Kind::Button, "KEYWORD", 96, 54, 42, 12},
    {"backColorButton", Kind::Button, "背景", 138, 54, 42, 12},
    {"keywordEntry", Kind::Entry, "", 12, 90, 138, 12},
    {"addButton", Kind::Button, "追加", 156, 90, 42, 12},
    {"keywordList", Kind::List, "", 12, 108, 138, 36},
    {"deleteButton", Kind::Button, "削除", 156, 108, 42, 12},
    {"filterCheck", Kind::Check, "キーワードでフィルタする", 156, 126, 90, 18},
    {"tailLinesEdit", Kind::NumberEdit, "", 12, 169, 72, 12},
    {"fontSizeEdit", Kind::NumberEdit, "", 102, 168, 48, 12},
    {"okButton", Kind::Button, "OK", 198, 156, 60, 18},
    {"cancelButton", Kind::Button, "キャンセル", 198, 180, 60, 18},
    {"lineNoSample", Kind::CenteredSample, "[LINE]", 18, 30, 36, 12},
    {nullptr, Kind::Group, "サンプル", 12, 18, 168, 30},
    {"textSample", Kind::Sample, "Dbglog error!!", 54, 30, 54, 12},
    {nullptr, Kind::Group, "色の変更", 6, 6, 210, 66},
    {nullptr, Kind::Group, kTailLinesLabel, 6, 156, 84, 30},
    {"keywordGroup", Kind::Group, kKeywordsLabel, 6, 78, 252, 72},
    {"keywordSample", Kind::Sample, "keyword", 108, 30, 54, 12},
    {"fontSizeGroup", Kind::Group, kFontSizeLabel, 96, 156, 60, 30},
};

// What assistive tools say of the controls that a group frame labels, and of the colour
// buttons, whose texts name a part of the view rather than what pressing them does.
struct Spoken {
    const char* control;
    const char* name;  // null: the control's own text
    const char* description;
};

constexpr Spoken kSpoken[] = {
    {"lineNoColorButton", nullptr, "行番号の色を選びます"},
    {"textColorButton", nullptr, "テキストの色を選びます"},
    {"keywordColorButton", nullptr, "キーワードの色を選びます"},
    {"backColorButton", nullptr, "背景の色を選びます"},
    {"keywordEntry", kKeywordsLabel, "追加で一覧に加えるキーワード"},
    {"keywordList", kKeywordsLabel, "フィルタと色付けに使うキーワードの一覧"},
    {"tailLinesEdit", kTailLinesLabel, "ログを開いたときに表示する行数 (10000 まで)"},
    {"fontSizeEdit", kFontSizeLabel, "ログの文字の大きさ、ポイント (6 から 24 まで)"},
};

// A control and the colour it shows or changes.
struct ColorControl {
    const char* control;
    COLORREF SETTINGS_DATA::*color;
};

// The samples with their text colours, in the order a new background repaints them.
constexpr ColorControl kSamples[] = {
    {"textSample", &SETTINGS_DATA::crText},
    {"keywordSample", &SETTINGS_DATA::crKeyword},
    {"lineNoSample", &SETTINGS_DATA::crLineNo},
};

constexpr ColorControl kColorButtons[] = {
    {"lineNoColorButton", &SETTINGS_DATA::crLineNo},
    {"textColorButton", &SETTINGS_DATA::crText},
    {"keywordColorButton", &SETTINGS_DATA::crKeyword},
    {"backColorButton", &SETTINGS_DATA::crBack},
};

QWidget* MakeControl(const Control& control, QWidget* parent) {
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
        case Kind::Button: {
            auto* button = new QPushButton(text, parent);
            // A button with the focus takes Enter; elsewhere Enter means OK.
            button->setAutoDefault(true);
            return button;
        }
        case Kind::Entry: {
            auto* edit = new QLineEdit(parent);
            edit->setValidator(new SingleLineValidator(edit));
            return edit;
        }
        case Kind::NumberEdit: {
            auto* edit = new QLineEdit(parent);
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), edit));
            return edit;
        }
        case Kind::List: {
            auto* list = new QListWidget(parent);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            return list;
        }
        case Kind::Check:
            return new DialogCheckBox(text, parent);
        case Kind::CenteredSample:
        case Kind::Sample: {
            auto* label = new QLabel(text, parent);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(
                (control.kind == Kind::CenteredSample ? Qt::AlignHCenter : Qt::AlignLeft) |
                Qt::AlignVCenter);
            label->setAutoFillBackground(true);
            return label;
        }
        case Kind::Group: {
            auto* group = new QGroupBox(text, parent);
            // A frame drawn around its neighbours, never in front of them.
            group->lower();
            return group;
        }
    }
    return nullptr;
}

// The edit's text as a number; empty or unreadable text reads as 0. A number beyond 64 bits
// reads as the end of that range on its side, so that it is refused as too large or too small.
std::int64_t ReadNumber(const QLineEdit* edit) {
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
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

void CColorDlg::CreateControls() {
    desktop::DialogUnits units(font());
    QList<QWidget*> widgets;
    QWidget* previous = nullptr;
    for (const Control& control : kControls) {
        QWidget* widget = MakeControl(control, this);
        widget->setObjectName(QLatin1String(control.name));
        widget->setGeometry(units.Rect(control.x, control.y, control.width, control.height));
        widgets << widget;
        if (widget->focusPolicy() & Qt::TabFocus) {
            if (previous) {
                setTabOrder(previous, widget);
            }
            previous = widget;
        }
    }
    // The template's texts were measured for another font: the unit grows until each text
    // fits its place on one line.
    for (int i = 0; i < widgets.size(); ++i) {
        units.Widen(kControls[i].width, WidthForText(widgets[i]));
    }
    for (int i = 0; i < widgets.size(); ++i) {
        const Control& control = kControls[i];
        widgets[i]->setGeometry(units.Rect(control.x, control.y, control.width, control.height));
    }
    setFixedSize(units.Size(268, 207));
    for (const Spoken& spoken : kSpoken) {
        auto* widget =
            findChild<QWidget*>(QLatin1String(spoken.control), Qt::FindDirectChildrenOnly);
        if (spoken.name) {
            widget->setAccessibleName(QString::fromUtf8(spoken.name));
        }
        widget->setAccessibleDescription(QString::fromUtf8(spoken.description));
    }
    const auto find = [this]<typename T>(const char* name, T*& member) {
        member = findChild<T*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    };
    find("okButton", m_pOk);
    find("addButton", m_pAdd);
    find("deleteButton", m_pDelete);
    find("keywordEntry", m_pEntry);
    find("tailLinesEdit", m_pTailLines);
    find("fontSizeEdit", m_pFontSize);
    find("keywordList", m_pList);
    find("filterCheck", m_pFilter);

    m_pOk->setDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &CColorDlg::accept);
    connect(findChild<QPushButton*>(QStringLiteral("cancelButton")), &QPushButton::clicked, this,
            &CColorDlg::reject);
    for (const ColorControl& button : kColorButtons) {
        connect(findChild<QPushButton*>(QLatin1String(button.control)), &QPushButton::clicked, this,
                [this, color = button.color] { OnColorButton(color); });
    }
    connect(m_pAdd, &QPushButton::clicked, this, &CColorDlg::OnAdd);
    m_pEntry->installEventFilter(this);
    connect(m_pDelete, &QPushButton::clicked, this, &CColorDlg::OnDelete);
    // However the box changes (click, key, an assistive tool's toggle), the controls follow.
    connect(m_pFilter, &QCheckBox::toggled, this, &CColorDlg::UpdateKeywordControls);
    connect(m_pList, &QListWidget::itemSelectionChanged, this, &CColorDlg::OnSelChange);
}

void CColorDlg::setVisible(bool visible) {
    if (visible && !m_bInitialized) {
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

bool CColorDlg::OnInitDialog() {
    m_brBack = QBrush(ToQColor(m_setting.crBack));
    for (const ColorControl& sample : kSamples) {
        PaintSample(sample.control, m_setting.*sample.color);
    }
    m_pTailLines->setText(QString::number(static_cast<std::int32_t>(m_setting.nTailLines)));
    for (const char* slot : m_setting.szKeyword) {
        if (slot[0] != '\0') {
            InsertKeyword(QByteArray(slot, static_cast<int>(strnlen(slot, kKeywordSize - 1))));
        }
    }
    m_pFilter->setChecked(m_setting.bFilter != 0);
    UpdateKeywordControls();
    m_pFontSize->setText(QString::number(m_setting.nFontSize));
    findChild<QWidget*>(QLatin1String(kControls[0].name))->setFocus();
    m_bInitialized = true;
    return true;
}

void CColorDlg::accept() { OnOK(); }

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
    std::memset(m_setting.szKeyword, 0, sizeof m_setting.szKeyword);
    for (int row = 0; row < m_pList->count() && row < kKeywordSlots; ++row) {
        const QByteArray bytes = m_pList->item(row)->data(Qt::UserRole).toByteArray();
        std::memcpy(m_setting.szKeyword[row], bytes.constData(), bytes.size());
    }
    // The lines have one message, so a negative number is told it is too many.
    const std::int64_t lines = ReadNumber(m_pTailLines);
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
    if (fontSize < kMinFontSize) {
        desktop::ShowAppMessage(this, QStringLiteral("最小設定フォントサイズは、6pt です"));
        m_pFontSize->setText(QString::number(kMinFontSize));
        return;
    }
    m_setting.nFontSize = static_cast<std::int32_t>(fontSize);
    QDialog::accept();
}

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
        m_brBack = QBrush(ToQColor(chosen));
    }
    for (const ColorControl& sample : kSamples) {
        if (isBackground || sample.color == color) {
            PaintSample(sample.control, m_setting.*sample.color);
        }
    }
}

void CColorDlg::PaintSample(const char* name, COLORREF textColor) {
    auto* label = findChild<QLabel*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ToQColor(textColor));
    palette.setBrush(QPalette::Window, m_brBack);
    label->setPalette(palette);
    label->repaint();
}

void CColorDlg::UpdateKeywordControls() {
    const bool on = m_pFilter->isChecked();
    m_pEntry->setEnabled(on);
    m_pList->setEnabled(on);
    m_pAdd->setEnabled(on);
    m_pDelete->setEnabled(on);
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
    while (row < m_pList->count() &&
           QString::compare(m_pList->item(row)->text(), text, Qt::CaseInsensitive) <= 0) {
        ++row;
    }
    auto* item = new QListWidgetItem(text);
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
        delete selected.front();
        m_pList->clearSelection();
    }
    if (m_pList->count() < kKeywordSlots) {
        m_pAdd->setEnabled(true);
    }
}

void CColorDlg::OnSelChange() {
    const QList<QListWidgetItem*> selected = m_pList->selectedItems();
    if (!selected.isEmpty()) {
        m_pEntry->setText(selected.front()->text());
    }
}
