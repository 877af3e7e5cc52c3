#pragma once

// How many threads of this process carry name (as /proc shows them); -1 when that cannot be
// told.
int ThreadCount(const char* name);
