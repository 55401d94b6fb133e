/*
 * Builds error texts from errno values and writes a whole buffer to a descriptor, leaving errno
 * from the failed write for the caller's message.
 */
#include "platform/text/fileio.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace platform::detail {

QString ErrnoText(int err) { return QString::fromStdString(std::error_code(err, std::generic_category()).message()); }

QString CannotWrite(const QString& path, int err) {
    // Both values go in with one arg call, so a "%2" inside the path is not taken as a
    // placeholder.
    return QStringLiteral("Cannot write \"%1\": %2").arg(path, ErrnoText(err));
}

QString CannotRead(const QString& path, int err) {
    return QStringLiteral("Cannot read \"%1\": %2").arg(path, ErrnoText(err));
}

bool WriteAllBytes(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t w = ::write(fd, p, size_t(left));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        left -= w;
    }
    return true;
}

}  // namespace platform::detail
