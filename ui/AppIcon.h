#pragma once

#include <QIcon>

// Icon 128 of the program, in the sizes its resources hold.
QIcon ProgramIcon();
