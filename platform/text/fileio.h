// POSIX file writing shared by the text files and the atomic replace.
// Internal to platform/text.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform::detail {

// The system's message for an errno value.
QString ErrnoText(int err);
// "Cannot write "<path>": <message for err>".
QString CannotWrite(const QString& path, int err);
// "Cannot read "<path>": <message for err>".
QString CannotRead(const QString& path, int err);
// Writes all of data, going on after interrupted and partial writes; false
// with errno set when a write fails.
bool WriteAllBytes(int fd, const QByteArray& data);

}  // namespace platform::detail
