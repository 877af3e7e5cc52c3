#pragma once

// Makes Qt's accessibility describe a widget whose focus goes to another (a scroll area's
// viewport) as not focused itself, so that only the widget that has the focus reports it.
// Once per process; later calls do nothing.
void InstallAccessibleRoles();
