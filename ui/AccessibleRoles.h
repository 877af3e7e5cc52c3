#pragma once

// Makes Qt's accessibility describe the program's windows as what they are: the main window
// (a QDialog, which Qt reports as a dialog) as a frame named by its title, and a widget whose
// focus goes to another (a scroll area's viewport) as not focused itself, so that only the
// widget that has the focus reports it. Once per process; later calls do nothing.
void InstallAccessibleRoles();
