#pragma once

#include <QIcon>

// The program's icon, in the sizes its resources hold.
QIcon ProgramIcon();
