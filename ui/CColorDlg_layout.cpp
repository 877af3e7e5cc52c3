// The settings dialog's controls and the layouts that place them.
#include <QBoxLayout>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "ui/CColorDlg.h"
#include "ui/DialogCheckBox.h"
#include "ui/SingleLineValidator.h"

namespace {

// The texts of the frames that label the edits and the list.
constexpr char kKeywordsLabel[] = "キーワード";
constexpr char kTailLinesLabel[] = "TAILするライン数";
constexpr char kFontSizeLabel[] = "フォントサイズ";

// The dialog's room in Qt's pixels at the 9-point face, the look it has always had. Each text
// fits in these at that face; a text that needs more gets it from the layouts, which move the
// other controls aside.
constexpr qreal kPoints = 9;
constexpr QSize kSmallButton(84, 26);   // the colour buttons, Add and Delete
constexpr QSize kCloseButton(120, 38);  // OK and Cancel
constexpr QSize kFilterCheck(180, 38);
constexpr QSize kKeywordEntry(276, 26);
constexpr QSize kTailLinesEdit(144, 26);
constexpr QSize kFontSizeEdit(96, 26);
constexpr int kSampleHeight = 26;
constexpr int kColorFrameWidth = 420;
// Between the columns and between the rows of the dialog.
constexpr int kColumnGap = 12;
constexpr int kRowGap = 13;
// Between a frame and what it holds, beyond the room the style gives its border and title.
constexpr QMargins kFrameMargins(9, 2, 9, 9);
// The keyword frame leaves more room right of the filter switch.
constexpr QMargins kKeywordFrameMargins(9, 2, 21, 9);
// Around the whole dialog: its frames and OK and Cancel end together on the right.
constexpr QMargins kDialogMargins(12, 14, 20, 19);

// The measures above for the dialog's face: a larger face enlarges them in proportion (a
// smaller one shrinks them), so that the controls keep their proportions around their texts.
class Room {
  public:
    explicit Room(const QFont& face) : m_scale(QFontInfo(face).pointSizeF() / kPoints) {}

    int operator()(int pixels) const { return qRound(pixels * m_scale); }
    QSize operator()(QSize size) const { return {(*this)(size.width()), (*this)(size.height())}; }
    QMargins operator()(QMargins margins) const {
        return {(*this)(margins.left()), (*this)(margins.top()), (*this)(margins.right()),
                (*this)(margins.bottom())};
    }

  private:
    qreal m_scale;
};

// The samples left to right, each in its text colour on the background colour.
struct Sample {
    const char* name;
    const char* text;
    Qt::Alignment alignment;
    int width;
    COLORREF SETTINGS_DATA::*color;
};

constexpr Sample kSamples[] = {
    {"lineNoSample", "[LINE]", Qt::AlignHCenter, 72, &SETTINGS_DATA::crLineNo},
    {"textSample", "Dbglog error!!", Qt::AlignLeft, 108, &SETTINGS_DATA::crText},
    {"keywordSample", "keyword", Qt::AlignLeft, 108, &SETTINGS_DATA::crKeyword},
};

// The colour buttons left to right, with what assistive tools say of them: their texts name
// a part of the view rather than what pressing them does.
struct ColorButton {
    const char* name;
    const char* text;
    const char* description;
    COLORREF SETTINGS_DATA::*color;
};

constexpr ColorButton kColorButtons[] = {
    {"lineNoColorButton", "行番号", "行番号の色を選びます", &SETTINGS_DATA::crLineNo},
    {"textColorButton", "テキスト", "テキストの色を選びます", &SETTINGS_DATA::crText},
    {"keywordColorButton", "KEYWORD", "キーワードの色を選びます", &SETTINGS_DATA::crKeyword},
    {"backColorButton", "背景", "背景の色を選びます", &SETTINGS_DATA::crBack},
};

QPushButton* MakeButton(const char* name, const char* text, QSize least) {
    auto* button = new QPushButton(QString::fromUtf8(text));
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(least);
    // A button with the focus takes Enter; elsewhere Enter means OK.
    button->setAutoDefault(true);
    return button;
}

QGroupBox* MakeFrame(const char* name, const char* title) {
    auto* frame = new QGroupBox(QString::fromUtf8(title));
    frame->setObjectName(QLatin1String(name));
    return frame;
}

// An edit at least least large; assistive tools name it by the title of the frame that labels
// it on screen.
QLineEdit* MakeEdit(const char* name, QSize least, const char* frameTitle,
                    const char* description) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumSize(least);
    edit->setAccessibleName(QString::fromUtf8(frameTitle));
    edit->setAccessibleDescription(QString::fromUtf8(description));
    return edit;
}

QLineEdit* MakeNumberEdit(const char* name, QSize least, const char* frameTitle,
                          const char* description) {
    QLineEdit* edit = MakeEdit(name, least, frameTitle, description);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    // As wide as its frame, whatever the width an edit asks for: a few digits need less.
    edit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return edit;
}

// A frame named name and titled title that holds edit alone.
QGroupBox* FrameAround(const char* name, const char* title, QLineEdit* edit, QMargins margins) {
    QGroupBox* frame = MakeFrame(name, title);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(margins);
    layout->addWidget(edit);
    return frame;
}

}  // namespace

void CColorDlg::CreateControls() {
    const Room room(font());
    QList<QWidget*> tabOrder;

    // 色の変更: the samples in a frame of their own over the four colour buttons, which the
    // sample frame is as wide as.
    QGroupBox* sampleFrame = MakeFrame("sampleGroup", "サンプル");
    auto* samples = new QHBoxLayout(sampleFrame);
    samples->setContentsMargins(room(kFrameMargins));
    samples->setSpacing(0);
    for (std::size_t i = 0; i < std::size(kSamples); ++i) {
        const Sample& sample = kSamples[i];
        auto* label = new QLabel(QString::fromUtf8(sample.text));
        label->setObjectName(QLatin1String(sample.name));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(sample.alignment | Qt::AlignVCenter);
        label->setAutoFillBackground(true);
        label->setMinimumSize(room(QSize(sample.width, kSampleHeight)));
        samples->addWidget(label);
        m_samples[i] = {label, sample.color};
    }
    samples->addStretch();
    auto* colorButtons = new QHBoxLayout;
    colorButtons->setSpacing(0);
    for (const ColorButton& color : kColorButtons) {
        QPushButton* button = MakeButton(color.name, color.text, room(kSmallButton));
        button->setAccessibleDescription(QString::fromUtf8(color.description));
        connect(button, &QPushButton::clicked, this,
                [this, field = color.color] { OnColorButton(field); });
        colorButtons->addWidget(button);
        tabOrder << button;
    }
    auto* colorColumn = new QVBoxLayout;
    colorColumn->setSpacing(room(kRowGap));
    colorColumn->addWidget(sampleFrame);
    colorColumn->addLayout(colorButtons);
    QGroupBox* colorFrame = MakeFrame("colorGroup", "色の変更");
    colorFrame->setMinimumWidth(room(kColorFrameWidth));
    auto* colorLayout = new QHBoxLayout(colorFrame);
    colorLayout->setContentsMargins(room(kFrameMargins));
    colorLayout->addLayout(colorColumn);
    colorLayout->addStretch();

    // キーワード: the entry with Add beside it, the list beside Delete and the filter switch.
    m_pEntry = MakeEdit("keywordEntry", room(kKeywordEntry), kKeywordsLabel,
                        "追加で一覧に加えるキーワード");
    m_pEntry->setValidator(new SingleLineValidator(m_pEntry));
    m_pAdd = MakeButton("addButton", "追加", room(kSmallButton));
    m_pList = new QListWidget;
    m_pList->setObjectName(QStringLiteral("keywordList"));
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    // As wide as the entry, as tall as the controls beside it.
    m_pList->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_pList->setAccessibleName(QString::fromUtf8(kKeywordsLabel));
    m_pList->setAccessibleDescription(QStringLiteral("フィルタと色付けに使うキーワードの一覧"));
    m_pDelete = MakeButton("deleteButton", "削除", room(kSmallButton));
    m_pFilter = new DialogCheckBox(QStringLiteral("キーワードでフィルタする"));
    m_pFilter->setObjectName(QStringLiteral("filterCheck"));
    m_pFilter->setMinimumSize(room(kFilterCheck));
    QGroupBox* keywordFrame = MakeFrame("keywordGroup", kKeywordsLabel);
    auto* keywords = new QGridLayout(keywordFrame);
    keywords->setContentsMargins(room(kKeywordFrameMargins));
    keywords->setHorizontalSpacing(room(kColumnGap));
    keywords->setVerticalSpacing(room(kRowGap));
    keywords->addWidget(m_pEntry, 0, 0);
    keywords->addWidget(m_pAdd, 0, 1, Qt::AlignLeft);
    keywords->addWidget(m_pList, 1, 0, 2, 1);
    keywords->addWidget(m_pDelete, 1, 1, Qt::AlignLeft);
    keywords->addWidget(m_pFilter, 2, 1);
    tabOrder << m_pEntry << m_pAdd << m_pList << m_pDelete << m_pFilter;

    // The two numbers, each in the frame that names it, and OK and Cancel.
    m_pTailLines = MakeNumberEdit("tailLinesEdit", room(kTailLinesEdit), kTailLinesLabel,
                                  "ログを開いたときに表示する行数 (10000 まで)");
    m_pFontSize = MakeNumberEdit("fontSizeEdit", room(kFontSizeEdit), kFontSizeLabel,
                                 "ログの文字の大きさ、ポイント (6 から 24 まで)");
    m_pOk = MakeButton("okButton", "OK", room(kCloseButton));
    QPushButton* cancel = MakeButton("cancelButton", "キャンセル", room(kCloseButton));
    auto* closeButtons = new QVBoxLayout;
    closeButtons->setSpacing(room(kRowGap));
    closeButtons->addWidget(m_pOk);
    closeButtons->addWidget(cancel);
    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(room(kColumnGap));
    numbers->addWidget(
        FrameAround("tailLinesGroup", kTailLinesLabel, m_pTailLines, room(kFrameMargins)), 0,
        Qt::AlignTop);
    numbers->addWidget(
        FrameAround("fontSizeGroup", kFontSizeLabel, m_pFontSize, room(kFrameMargins)), 0,
        Qt::AlignTop);
    numbers->addStretch();
    numbers->addLayout(closeButtons);
    tabOrder << m_pTailLines << m_pFontSize << m_pOk << cancel;

    auto* dialog = new QVBoxLayout(this);
    // As large as its contents need, and no larger or smaller.
    dialog->setSizeConstraint(QLayout::SetFixedSize);
    dialog->setContentsMargins(room(kDialogMargins));
    dialog->setSpacing(room(kRowGap));
    dialog->addWidget(colorFrame, 0, Qt::AlignLeft);
    dialog->addWidget(keywordFrame);
    dialog->addLayout(numbers);
    for (qsizetype i = 1; i < tabOrder.size(); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
    m_pFirst = tabOrder.front();

    m_pOk->setDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &CColorDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CColorDlg::reject);
    connect(m_pAdd, &QPushButton::clicked, this, &CColorDlg::OnAdd);
    m_pEntry->installEventFilter(this);
    connect(m_pDelete, &QPushButton::clicked, this, &CColorDlg::OnDelete);
    // However the box changes (click, key, an assistive tool's toggle), the controls follow.
    connect(m_pFilter, &QCheckBox::toggled, this, &CColorDlg::UpdateKeywordControls);
    connect(m_pList, &QListWidget::itemSelectionChanged, this, &CColorDlg::OnSelChange);
}
