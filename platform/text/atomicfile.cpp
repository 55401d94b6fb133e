#include "platform/text/atomicfile.h"

#include "platform/text/fileio.h"
#include "platform/text/paths.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::mutex g_hookLock;
AtomicWriteHook g_hook;
AtomicFaultHook g_faultHook;

// The temporary files this process is writing now, by their full native
// path: a leftover with this process's id that is not among them is stale.
std::mutex g_liveLock;
std::set<QByteArray> g_live;

// Names never taken twice in a row; a leftover in the way is stepped around.
constexpr int kNameTries = 32;

// A name part no earlier writer is likely to have used. Straight from the
// kernel: this runs during the end of the process too, when the library's
// own generators may be gone.
QByteArray RandomPart() {
    uint64_t r = 0;
    if (::getrandom(&r, sizeof r, GRND_NONBLOCK) != ssize_t(sizeof r)) {
        static std::atomic<uint64_t> fallback{0};
        r = (uint64_t(::getpid()) << 32) ^ uint64_t(::time(nullptr)) ^ (fallback.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
    }
    return QByteArray::number(qulonglong(r), 36);
}

bool Fail(QString* error, const QString& path, int err) {
    if (error) *error = detail::CannotWrite(path, err);
    return false;
}

int Fault(AtomicStep step, const QString& target, const QByteArray& temp) {
    AtomicFaultHook hook;
    {
        std::lock_guard g(g_hookLock);
        hook = g_faultHook;
    }
    return hook ? hook(step, target, QFile::decodeName(temp)) : 0;
}

// Errors of a directory sync that mean the file system has none; anything
// else means the rename may not survive a power loss.
bool SyncUnsupported(int err) { return err == EINVAL || err == ENOTSUP || err == EOPNOTSUPP || err == EROFS; }

// 0 when the directory entry is on the disk (or nothing more can be done for
// it); else the error.
int SyncDir(const QByteArray& dir, const QString& target, const QByteArray& temp) {
    if (const int f = Fault(AtomicStep::SyncDir, target, temp)) return f;
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    int err = 0;
    if (::fsync(fd) != 0 && !SyncUnsupported(errno)) err = errno;
    ::close(fd);
    return err;
}

// "." + file name + "." : every temporary file of the target starts so.
QByteArray TempPrefix(const QByteArray& fileName) { return "." + fileName + "."; }

// The writer's process id of a temporary name "<prefix><pid>-<anything>.tmp";
// 0 when the name is none of ours.
pid_t WriterOf(const char* name, const QByteArray& prefix) {
    const size_t len = std::strlen(name);
    if (len <= size_t(prefix.size()) + 4 || std::strncmp(name, prefix.constData(), size_t(prefix.size())) != 0 ||
        std::strcmp(name + len - 4, ".tmp") != 0)
        return 0;
    const char* p = name + prefix.size();
    long long pid = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && pid < 1 << 30) pid = pid * 10 + (*p++ - '0');
    if (p == digits || *p != '-' || pid <= 0) return 0;
    return pid_t(pid);
}

bool WriterGone(pid_t pid) {
    if (pid == ::getpid()) return true;  // and not live: checked by the caller
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

void RemoveStaleIn(const QByteArray& dir, const QByteArray& fileName) {
    DIR* d = ::opendir(dir.constData());
    if (!d) return;
    const QByteArray prefix = TempPrefix(fileName);
    while (const dirent* e = ::readdir(d)) {
        const pid_t pid = WriterOf(e->d_name, prefix);
        if (pid == 0 || !WriterGone(pid)) continue;
        const QByteArray full = dir + '/' + e->d_name;
        std::lock_guard g(g_liveLock);
        if (!g_live.contains(full)) (void)::unlink(full.constData());
    }
    ::closedir(d);
}

QString ResolveTarget(const QString& fileName) {
    QString target = ResolvePath(fileName);
    if (target.isEmpty()) return target;
    const QFileInfo info(target);
    if (info.isSymLink()) {
        const QString pointed = info.canonicalFilePath();
        target = pointed.isEmpty() ? QFileInfo(info.symLinkTarget()).absoluteFilePath() : pointed;
    }
    return target;
}

// Takes a fresh temporary name (registered as live before the file exists, so
// that no other writer of this process takes it for a leftover) and opens it;
// -1 with errno set when none could be made.
int OpenTemp(const QByteArray& nativeDir, const QByteArray& fileName, const QString& target, QByteArray* temp) {
    const QByteArray prefix = nativeDir + '/' + TempPrefix(fileName) + QByteArray::number(::getpid()) + '-';
    for (int i = 0; i < kNameTries; ++i) {
        const QByteArray name = prefix + RandomPart() + ".tmp";
        {
            std::lock_guard g(g_liveLock);
            if (!g_live.insert(name).second) continue;
        }
        const int fault = Fault(AtomicStep::Open, target, name);
        const int fd = fault ? -1 : ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *temp = name;
            return fd;
        }
        const int err = fault ? fault : errno;
        {
            std::lock_guard g(g_liveLock);
            g_live.erase(name);
        }
        if (err != EEXIST) {
            errno = err;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

void Forget(const QByteArray& temp) {
    std::lock_guard g(g_liveLock);
    g_live.erase(temp);
}

}  // namespace

void SetAtomicWriteHook(AtomicWriteHook hook) {
    std::lock_guard g(g_hookLock);
    g_hook = std::move(hook);
}

void SetAtomicFaultHook(AtomicFaultHook hook) {
    std::lock_guard g(g_hookLock);
    g_faultHook = std::move(hook);
}

void RemoveStaleTemporaries(const QString& fileName) {
    const QString target = ResolveTarget(fileName);
    if (target.isEmpty()) return;
    const QFileInfo ti(target);
    RemoveStaleIn(QFile::encodeName(ti.absolutePath()), QFile::encodeName(ti.fileName()));
}

bool WriteFileAtomic(const QString& fileName, const QByteArray& data, QString* error) {
    const QString target = ResolveTarget(fileName);
    if (target.isEmpty()) {
        if (error) *error = QStringLiteral("Cannot write a file without a name");
        return false;
    }
    const QByteArray nativeTarget = QFile::encodeName(target);
    const QFileInfo ti(target);
    const QByteArray nativeDir = QFile::encodeName(ti.absolutePath());
    const QByteArray nativeName = QFile::encodeName(ti.fileName());

    struct stat old {};
    const bool hadOld = ::stat(nativeTarget.constData(), &old) == 0;
    if (hadOld) {
        if (S_ISDIR(old.st_mode)) return Fail(error, target, EISDIR);
        // Renaming over a write-protected file would succeed; the protection
        // is meant to keep the file as it is.
        if (IsWriteProtected(target)) return Fail(error, target, EACCES);
    }

    RemoveStaleIn(nativeDir, nativeName);
    QByteArray nativeTemp;
    const int fd = OpenTemp(nativeDir, nativeName, target, &nativeTemp);
    if (fd < 0) return Fail(error, target, errno);

    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(nativeTemp.constData());
        Forget(nativeTemp);
        return Fail(error, target, err);
    };
    if (hadOld && ::fchmod(fd, old.st_mode & 07777) != 0) return abandon(errno);
    if (const int f = Fault(AtomicStep::Write, target, nativeTemp)) {
        (void)detail::WriteAllBytes(fd, data.left(data.size() / 2));
        return abandon(f);
    }
    if (!detail::WriteAllBytes(fd, data)) return abandon(errno);
    if (const int f = Fault(AtomicStep::Fsync, target, nativeTemp)) return abandon(f);
    if (::fsync(fd) != 0) return abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(nativeTemp.constData());
        Forget(nativeTemp);
        return Fail(error, target, err);
    }

    AtomicWriteHook hook;
    {
        std::lock_guard g(g_hookLock);
        hook = g_hook;
    }
    const QString tempPath = QFile::decodeName(nativeTemp);
    if (hook && !hook(tempPath, target)) {
        // Left as a crash leaves it: no longer written, so the next replace
        // takes it for a leftover.
        Forget(nativeTemp);
        if (error) *error = QStringLiteral("Cannot write \"%1\": interrupted before the rename").arg(target);
        return false;
    }

    int renameErr = Fault(AtomicStep::Rename, target, nativeTemp);
    if (renameErr == 0 && ::rename(nativeTemp.constData(), nativeTarget.constData()) != 0) renameErr = errno;
    if (renameErr != 0) {
        ::unlink(nativeTemp.constData());
        Forget(nativeTemp);
        return Fail(error, target, renameErr);
    }
    Forget(nativeTemp);
    if (const int err = SyncDir(nativeDir, target, nativeTemp)) {
        if (error)
            *error = QStringLiteral(
                         "Cannot write \"%1\" safely: the new file is in place but may not survive a "
                         "power loss: %2")
                         .arg(target, detail::ErrnoText(err));
        return false;
    }
    return true;
}

}  // namespace platform
