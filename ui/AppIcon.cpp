#include "ui/AppIcon.h"

QIcon ProgramIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/quorvel-16.png"));
    icon.addFile(QStringLiteral(":/icons/quorvel-32.png"));
    // Drawn at any size where Qt can render SVG, ignored where it cannot.
    icon.addFile(QStringLiteral(":/icons/quorvel.svg"));
    return icon;
}
