#include "platform/colordialog.h"

#include <QColorDialog>

#include "platform/colorref.h"

namespace platform {

std::optional<COLORREF> ChooseColor(QWidget* owner, COLORREF initial) {
    const QColor start = ToQColor(initial);
    QColorDialog::setCustomColor(0, start);
    for (int i = 1; i < QColorDialog::customCount(); ++i) {
        QColorDialog::setCustomColor(i, Qt::white);
    }
    // Qt's own dialog, so that it looks and behaves the same on every desktop.
    QColorDialog dialog(start, owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return ToColorRef(dialog.selectedColor());
}

}  // namespace platform
