#include "desktop/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace desktop {

void InstallQtTranslations(QCoreApplication& app) {
    auto* catalogue = new QTranslator(&app);
    // The qtbase catalogue holds the texts of every Qt Widgets dialog the program shows.
    if (catalogue->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app.installTranslator(catalogue);
    } else {
        delete catalogue;
    }
}

}  // namespace desktop
