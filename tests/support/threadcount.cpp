/*
 * Counts this process's threads by name from their comm files under /proc/self/task; a thread
 * whose file cannot be opened any more adds nothing.
 */
#include "support/threadcount.h"

#include <dirent.h>

#include <QFile>

int ThreadCount(const char* name) {
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(entry->d_name));
        count += comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name;
    }
    ::closedir(tasks);
    return count;
}
