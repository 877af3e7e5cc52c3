#include "desktop/colordialog.h"

#include <QColorDialog>

namespace desktop {

std::optional<QColor> ChooseColor(QWidget* owner, const QColor& initial) {
    QColorDialog::setCustomColor(0, initial);
    for (int i = 1; i < QColorDialog::customCount(); ++i) {
        QColorDialog::setCustomColor(i, Qt::white);
    }
    // Qt's own dialog, so that it looks and behaves the same on every desktop.
    QColorDialog dialog(initial, owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.selectedColor();
}

}  // namespace desktop
