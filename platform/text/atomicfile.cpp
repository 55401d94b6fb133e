#include "platform/text/atomicfile.h"

#include "platform/text/fileio.h"
#include "platform/text/paths.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::mutex g_hookLock;
AtomicWriteHook g_hook;
std::atomic<unsigned> g_counter{0};

bool Fail(QString* error, const QString& path, int err) {
    if (error) *error = detail::CannotWrite(path, err);
    return false;
}

void SyncDir(const QByteArray& dir) {
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);  // the rename is done; a directory that cannot sync is no failure of the write
    ::close(fd);
}

}  // namespace

void SetAtomicWriteHook(AtomicWriteHook hook) {
    std::lock_guard g(g_hookLock);
    g_hook = std::move(hook);
}

bool WriteFileAtomic(const QString& fileName, const QByteArray& data, QString* error) {
    QString target = ResolvePath(fileName);
    if (target.isEmpty()) {
        if (error) *error = QStringLiteral("Cannot write a file without a name");
        return false;
    }
    const QFileInfo info(target);
    if (info.isSymLink()) {
        const QString pointed = info.canonicalFilePath();
        target = pointed.isEmpty() ? QFileInfo(info.symLinkTarget()).absoluteFilePath() : pointed;
    }
    const QByteArray nativeTarget = QFile::encodeName(target);
    const QFileInfo ti(target);
    const QByteArray nativeDir = QFile::encodeName(ti.absolutePath());

    struct stat old {};
    const bool hadOld = ::stat(nativeTarget.constData(), &old) == 0;
    if (hadOld) {
        if (S_ISDIR(old.st_mode)) return Fail(error, target, EISDIR);
        // Renaming over a write-protected file would succeed; the protection
        // is meant to keep the file as it is.
        if (IsWriteProtected(target)) return Fail(error, target, EACCES);
    }

    const QString tempPath = ti.absolutePath() + QStringLiteral("/.") + ti.fileName() +
                             QStringLiteral(".%1-%2.tmp").arg(::getpid()).arg(g_counter.fetch_add(1));
    const QByteArray nativeTemp = QFile::encodeName(tempPath);
    const int fd = ::open(nativeTemp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return Fail(error, target, errno);

    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(nativeTemp.constData());
        return Fail(error, target, err);
    };
    if (hadOld && ::fchmod(fd, old.st_mode & 07777) != 0) return abandon(errno);
    if (!detail::WriteAllBytes(fd, data)) return abandon(errno);
    if (::fsync(fd) != 0) return abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(nativeTemp.constData());
        return Fail(error, target, err);
    }

    AtomicWriteHook hook;
    {
        std::lock_guard g(g_hookLock);
        hook = g_hook;
    }
    if (hook && !hook(tempPath, target)) {
        if (error) *error = QStringLiteral("Cannot write \"%1\": interrupted before the rename").arg(target);
        return false;
    }

    if (::rename(nativeTemp.constData(), nativeTarget.constData()) != 0) {
        const int err = errno;
        ::unlink(nativeTemp.constData());
        return Fail(error, target, err);
    }
    SyncDir(nativeDir);
    return true;
}

}  // namespace platform
