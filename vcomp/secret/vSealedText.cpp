/*
 * Encrypts short texts into a printable form and opens them again, with a key kept in a file.
 * Sealing reads the key, making the file first if there is none, then joins nonce, cipher text and
 * tag and encodes them behind a prefix. Opening takes these steps in reverse and never makes a
 * key. The cipher library must be started before random bytes or the cipher are used, so both
 * paths begin with Ready. The key file's name is the one piece of shared state, guarded by a mutex
 * that is released before any file is opened.
 */
#include "vcomp/secret/vSealedText.h"

#include "platform/ini/registry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("x1:");
constexpr size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// A function-local static is built on first use, so the lock also works for a caller that runs
// during static initialization.
QMutex& Lock() {
    static QMutex lock;
    return lock;
}

// Read or changed only with Lock() held. Empty means that SealKeyFile works out the default.
QString& KeyFileSetting() {
    static QString file;
    return file;
}

// Wiped when it goes.
struct Key {
    unsigned char bytes[kKeySize];
    Key() { std::memset(bytes, 0, sizeof bytes); }
    // sodium_memzero is used because a plain memset on memory about to go away may be optimized
    // out.
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

// Nothing clears the text on success. When SealText makes a missing key, the first read has
// already stored a message, so callers must judge by the result.
void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

QString SysError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool Ready(QString* error) {
    // sodium_init answers 1 when the library is already running, so only a negative value is a
    // failure and repeated calls are fine.
    if (sodium_init() < 0) {
        SetError(error, QStringLiteral("the cipher library could not start"));
        return false;
    }
    return true;
}

// Reads the key; a missing file is reported as such in *missing.
bool ReadKey(const QString& file, Key& key, bool* missing, QString* error) {
    *missing = false;
    const QByteArray path = QFile::encodeName(file);
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. That error
    // is not ENOENT, so a link never counts as a missing key.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        *missing = errno == ENOENT;
        SetError(error, QStringLiteral("the key file %1 cannot be read: %2").arg(file, SysError()));
        return false;
    }
    struct stat st {};
    // The checks use the open descriptor, not the path, so they describe the very file that is
    // read below even if the path is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        SetError(error, QStringLiteral("the key file %1 cannot be read: %2").arg(file, SysError()));
    } else if (!S_ISREG(st.st_mode)) {
        ok = false;
        SetError(error, QStringLiteral("the key file %1 is not a regular file").arg(file));
    } else if (st.st_uid != ::geteuid()) {
        ok = false;
        SetError(error, QStringLiteral("the key file %1 belongs to another user").arg(file));
    } else if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        ok = false;
        SetError(error, QStringLiteral("the key file %1 is open to other users").arg(file));
    } else if (st.st_size != off_t(kKeySize)) {
        ok = false;
        SetError(error, QStringLiteral("the key file %1 does not hold a key").arg(file));
    }
    if (ok) {
        size_t got = 0;
        // A read may deliver fewer bytes than asked for or be interrupted by a signal, so it goes
        // on from where it stopped. Zero means the file ended early, which the count check below
        // catches.
        while (got < kKeySize) {
            const ssize_t n = ::read(fd, key.bytes + got, kKeySize - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        if (got != kKeySize) {
            ok = false;
            SetError(error, QStringLiteral("the key file %1 does not hold a key").arg(file));
        }
    }
    ::close(fd);
    return ok;
}

// Makes a new key file that only the user can open; an existing file is
// never replaced.
bool MakeKey(const QString& file, QString* error) {
    const QString dir = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(dir)) {
        SetError(error, QStringLiteral("the directory of the key file %1 cannot be made").arg(file));
        return false;
    }
    Key key;
    randombytes_buf(key.bytes, sizeof key.bytes);
    const QByteArray path = QFile::encodeName(file);
    // O_EXCL makes the check for an existing file and its creation one step. The umask can only
    // take permissions away from 0600, never add any.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return true;  // made meanwhile by another caller
        SetError(error, QStringLiteral("the key file %1 cannot be made: %2").arg(file, SysError()));
        return false;
    }
    size_t put = 0;
    bool ok = true;
    while (put < kKeySize) {
        const ssize_t n = ::write(fd, key.bytes + put, kKeySize - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        put += size_t(n);
    }
    // The key must reach the disk before anything is sealed with it; texts whose key is lost
    // cannot be opened again.
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    // A partly written file has to go: ReadKey would refuse its size, and O_EXCL would stop every
    // later attempt to make a key.
    if (!ok) {
        ::unlink(path.constData());
        SetError(error, QStringLiteral("the key file %1 cannot be written: %2").arg(file, SysError()));
    }
    return ok;
}

// Sealing and opening must derive the same bytes, so "Panel1" and "PANEL1" are one context.
QByteArray ContextBytes(const QString& context) { return context.toLower().toUtf8(); }

}  // namespace

QString SealKeyFile() {
    QMutexLocker locked(&Lock());
    if (!KeyFileSetting().isEmpty()) return KeyFileSetting();
    // The default sits in the registry file's directory: for /a/b.ini it is /a/sealed-texts.key.
    const QString registry = platform::RegistryFile(platform::RegistryScope::User);
    return QFileInfo(registry).absolutePath() + QStringLiteral("/sealed-texts.key");
}

void SetSealKeyFile(const QString& FileName) {
    QMutexLocker locked(&Lock());
    KeyFileSetting() = FileName;
}

bool IsSealedText(const QString& Text) { return Text.startsWith(kPrefix); }

std::optional<QString> SealText(const QString& Context, const QString& Plain, QString* Error) {
    if (!Ready(Error)) return std::nullopt;
    // The name is fetched once, so a SetSealKeyFile during this call cannot make the reads and the
    // making use different files.
    const QString file = SealKeyFile();
    Key key;
    bool missing = false;
    if (!ReadKey(file, key, &missing, Error)) {
        // Only a missing file leads to a new key; any other failure ends here. The key is read
        // back from the file, so if another caller made it first, both use that one.
        if (!missing || !MakeKey(file, Error) || !ReadKey(file, key, &missing, Error)) return std::nullopt;
    }
    QByteArray plain = Plain.toUtf8();
    const QByteArray ad = ContextBytes(Context);
    // Nonce (24 bytes), cipher text (as long as the UTF-8 text) and tag (16 bytes). Five bytes of
    // text give 45 bytes, which is 60 base64 characters, or 63 with the prefix.
    QByteArray sealed(qsizetype(kNonceSize + size_t(plain.size()) + kTagSize), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(out, kNonceSize);
    unsigned long long length = 0;
    // The nonce is read from the front of the buffer while the output goes behind it. The context
    // is authenticated but not stored, so the opener has to supply it again.
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        out + kNonceSize, &length, reinterpret_cast<const unsigned char*>(plain.constData()), size_t(plain.size()),
        reinterpret_cast<const unsigned char*>(ad.constData()), size_t(ad.size()), nullptr, out, key.bytes);
    sodium_memzero(plain.data(), size_t(plain.size()));
    sealed.resize(qsizetype(kNonceSize + length));
    return kPrefix +
           QString::fromLatin1(sealed.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QString> OpenSealedText(const QString& Context, const QString& Sealed, QString* Error) {
    if (!Ready(Error)) return std::nullopt;
    if (!IsSealedText(Sealed)) {
        SetError(Error, QStringLiteral("the stored text is not sealed"));
        return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        Sealed.mid(kPrefix.size()).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // Even an empty text seals to nonce plus tag, 40 bytes. Anything shorter is refused here,
    // which also keeps the subtraction that sizes the plain buffer from wrapping.
    if (!decoded || size_t(decoded.decoded.size()) < kNonceSize + kTagSize) {
        SetError(Error, QStringLiteral("the stored text is damaged"));
        return std::nullopt;
    }
    Key key;
    bool missing = false;
    // A missing key is a plain failure here, since a newly made one could not open an existing
    // text.
    if (!ReadKey(SealKeyFile(), key, &missing, Error)) return std::nullopt;
    const QByteArray& data = decoded.decoded;
    const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    const QByteArray ad = ContextBytes(Context);
    QByteArray plain(qsizetype(size_t(data.size()) - kNonceSize - kTagSize), '\0');
    unsigned long long length = 0;
    // A wrong key, another context and a changed byte all fail the same tag check and cannot be
    // told apart.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr,
                                                   in + kNonceSize, size_t(data.size()) - kNonceSize,
                                                   reinterpret_cast<const unsigned char*>(ad.constData()),
                                                   size_t(ad.size()), in, key.bytes) != 0) {
        SetError(Error, QStringLiteral("the stored text does not open with this key and name"));
        return std::nullopt;
    }
    QString text = QString::fromUtf8(plain.constData(), qsizetype(length));
    // Wipes the UTF-8 working copy only; the returned string is the caller's to look after.
    sodium_memzero(plain.data(), size_t(plain.size()));
    return text;
}
