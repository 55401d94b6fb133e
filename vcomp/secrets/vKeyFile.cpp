/*
 * Loads 32-byte secret keys from files, making a file on request when there is none, and works out
 * where such files lie. A load starts the cipher library, tries to read, and only for a missing
 * file with ReadOrMake goes on to make one and read it back. Keys travel in an object that wipes
 * its bytes on destruction, so temporary copies clean up after themselves. The file name holder
 * has its own lock, separate from the file work, which takes none.
 */
#include "vcomp/secrets/vKeyFile.h"

#include "platform/ini/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

QString SysError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// false with *missing when the file is not there.
bool ReadKey(const QString& file, TSecretKey& key, bool* missing, QString* error) {
    *missing = false;
    const QByteArray path = QFile::encodeName(file);
    // With O_NOFOLLOW a symbolic link at the end of the path fails with an error other than
    // ENOENT, so it is not mistaken for a missing file.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        *missing = errno == ENOENT;
        SetError(error, QStringLiteral("the key file %1 cannot be read: %2").arg(file, SysError()));
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    // The first test that fails gives the message. Modes 0600 and 0400 pass, 0640 does not; a file
    // of 33 bytes is refused just like one of 31.
    if (!ok)
        SetError(error, QStringLiteral("the key file %1 cannot be read: %2").arg(file, SysError()));
    else if (!S_ISREG(st.st_mode))
        ok = false, SetError(error, QStringLiteral("the key file %1 is not a regular file").arg(file));
    else if (st.st_uid != ::geteuid())
        ok = false, SetError(error, QStringLiteral("the key file %1 belongs to another user").arg(file));
    else if (st.st_mode & (S_IRWXG | S_IRWXO))
        ok = false, SetError(error, QStringLiteral("the key file %1 is open to other users").arg(file));
    else if (st.st_size != off_t(TSecretKey::Size))
        ok = false, SetError(error, QStringLiteral("the key file %1 does not hold a key").arg(file));
    if (ok) {
        size_t got = 0;
        // Continues after short reads and signals. If the file ends early the loop stops, and the
        // count below turns that into a failure.
        while (got < size_t(TSecretKey::Size)) {
            const ssize_t n = ::read(fd, key.Data() + got, size_t(TSecretKey::Size) - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        if (got != size_t(TSecretKey::Size)) {
            ok = false;
            SetError(error, QStringLiteral("the key file %1 does not hold a key").arg(file));
        }
    }
    ::close(fd);
    return ok;
}

// An existing file is never replaced: O_EXCL.
bool MakeKey(const QString& file, QString* error) {
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        SetError(error, QStringLiteral("the directory of the key file %1 cannot be made").arg(file));
        return false;
    }
    TSecretKey key;
    randombytes_buf(key.Data(), TSecretKey::Size);
    const QByteArray path = QFile::encodeName(file);
    // Creation and the test for an existing file are one atomic step, so two callers cannot both
    // write a key.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // Counts as success because LoadKeyFile reads the file next, and so takes the other
        // caller's key, not the bytes drawn here.
        if (errno == EEXIST) return true;  // made meanwhile by another caller
        SetError(error, QStringLiteral("the key file %1 cannot be made: %2").arg(file, SysError()));
        return false;
    }
    size_t put = 0;
    bool ok = true;
    while (put < size_t(TSecretKey::Size)) {
        const ssize_t n = ::write(fd, key.Data() + put, size_t(TSecretKey::Size) - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        put += size_t(n);
    }
    // Success is reported only once the key is flushed to disk, as values made with a lost key
    // would be unreadable.
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    // A partial file left behind would fail the size check on each load and block the making of a
    // new one.
    if (!ok) {
        ::unlink(path.constData());
        SetError(error, QStringLiteral("the key file %1 cannot be written: %2").arg(file, SysError()));
    }
    return ok;
}

}  // namespace

TSecretKey::TSecretKey() { FBytes.fill(0); }
// sodium_memzero is not optimized away, as a memset before destruction could be.
TSecretKey::~TSecretKey() { sodium_memzero(FBytes.data(), FBytes.size()); }
// Copying leaves the source's bytes in place; each object wipes its own array when it is
// destroyed.
TSecretKey::TSecretKey(const TSecretKey& Other) : FBytes(Other.FBytes) {}
TSecretKey& TSecretKey::operator=(const TSecretKey& Other) {
    FBytes = Other.FBytes;
    return *this;
}

std::optional<TSecretKey> LoadKeyFile(const QString& FileName, TKeyAccess Access, QString* Error) {
    // Needed before randombytes_buf in MakeKey. A repeated call answers 1, so only negative values
    // are failures.
    if (sodium_init() < 0) {
        SetError(Error, QStringLiteral("the cipher library could not start"));
        return std::nullopt;
    }
    if (FileName.isEmpty()) {
        SetError(Error, QStringLiteral("no key file is named"));
        return std::nullopt;
    }
    TSecretKey key;
    bool missing = false;
    // On success Error may still hold text from an earlier step, such as the first read of a
    // missing file; the result alone tells.
    if (ReadKey(FileName, key, &missing, Error)) return key;
    // A file that exists but was refused is left alone even with ReadOrMake.
    if (!missing || Access != TKeyAccess::ReadOrMake) return std::nullopt;
    if (!MakeKey(FileName, Error) || !ReadKey(FileName, key, &missing, Error)) return std::nullopt;
    return key;
}

QString UserKeyFile(const QString& BaseName) {
    const QString registry = platform::RegistryFile(platform::RegistryScope::User);
    return QFileInfo(registry).absolutePath() + QLatin1Char('/') + BaseName;
}

QString TKeyFileName::Get() const {
    std::lock_guard g(FLock);
    // The default is worked out on each call and not stored, so clearing FSet is enough to return
    // to it.
    return FSet.isEmpty() ? UserKeyFile(FBaseName) : FSet;
}

void TKeyFileName::Set(const QString& FileName) {
    std::lock_guard g(FLock);
    FSet = FileName;
}
