/*
 * Finds the running program's file through the /proc/self/exe link, which needs no application
 * object; a failed read gives an empty string.
 */
#include "platform/ui/program.h"

#include <QFileInfo>

#include <climits>
#include <unistd.h>

namespace platform {

QString ProgramFilePath() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return QString::fromLocal8Bit(buf, int(n));
}

QString ProgramDirectory() {
    QString p = ProgramFilePath();
    return p.isEmpty() ? QString() : QFileInfo(p).absolutePath();
}

}  // namespace platform
