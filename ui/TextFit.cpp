/*
 * Works out a control's one-line width by letting its style place the parts in a trial rectangle
 * and adding the room the style takes to the text's advance. Group boxes, buttons and labels are
 * each measured in their own way, and other controls get 0.
 */
#include "ui/TextFit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

namespace {

// A place wide enough that the style's room around the text does not depend on it.
constexpr int kTrialWidth = 4000;

}  // namespace

int WidthForText(const QWidget* control) {
    const QStyle* style = control->style();
    const QRect trial(0, 0, kTrialWidth, control->height());
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.rect = trial;
        option.text = group->title();
        option.textAlignment = group->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        // QRect::right() is the last column inside, hence the 1: a title from 9 that is 60 wide
        // has its right at 68, and the result is 68 + 1 + 9 = 78.
        const QRect label =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        // As much room after the title as before it.
        return label.right() + 1 + label.left();
    }
    const auto* button = qobject_cast<const QAbstractButton*>(control);
    if (button) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = trial;
        option.text = button->text();
        const auto* push = qobject_cast<const QPushButton*>(control);
        // A style may keep room for a default frame around such a button, and initFrom does not
        // fill in this feature.
        if (push && push->autoDefault()) {
            option.features |= QStyleOptionButton::AutoDefaultButton;
        }
        const QStyle::SubElement contents = qobject_cast<const QCheckBox*>(control)
                                                ? QStyle::SE_CheckBoxContents
                                                : QStyle::SE_PushButtonContents;
        // What the contents leave of the trial width is the style's share: contents 3980 wide make
        // room 20.
        const int room = kTrialWidth - style->subElementRect(contents, &option, button).width();
        return control->fontMetrics().horizontalAdvance(button->text()) + room;
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        const QMargins margins = label->contentsMargins();
        return control->fontMetrics().horizontalAdvance(label->text()) + margins.left() +
               margins.right() + 2 * label->margin();
    }
    return 0;
}
