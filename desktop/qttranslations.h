#pragma once

class QCoreApplication;

namespace desktop {

// Makes Qt's own texts (standard buttons, the file and colour dialogs) speak the user's
// language, as Qt reads it from LANGUAGE, LC_ALL, LC_MESSAGES and LANG. Without a catalogue
// for that language they stay English. The catalogue lives as long as app.
void InstallQtTranslations(QCoreApplication& app);

}  // namespace desktop
