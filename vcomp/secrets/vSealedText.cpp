/*
 * Turns a text into an encrypted, printable string and back, using a key loaded from the user's
 * key file. Both directions start the cipher library, load the key and pass the context as
 * authenticated data; sealing may make the key file, opening may not. The stored form is the
 * prefix followed by base64 of nonce, cipher text and tag, in that order, and both functions rely
 * on that layout. The only lasting state is the key file's name, which does its own locking.
 */
#include "vcomp/secrets/vSealedText.h"

#include "vcomp/secrets/vKeyFile.h"

#include <QByteArray>

#include <sodium.h>

namespace {

const QString kPrefix = QStringLiteral("x1:");
// LoadKeyFile fills exactly Size bytes and the cipher reads KEYBYTES of them, so a mismatch must
// stop the build.
static_assert(TSecretKey::Size == crypto_aead_xchacha20poly1305_ietf_KEYBYTES, "the key files hold cipher keys");
constexpr size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// Built on first use, and one instance serves every caller in the program.
TKeyFileName& SealKey() {
    static TKeyFileName name(QStringLiteral("sealed-texts.key"));
    return name;
}

void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

bool Ready(QString* error) {
    if (sodium_init() < 0) {
        SetError(error, QStringLiteral("the cipher library could not start"));
        return false;
    }
    return true;
}

// Lower-casing must stay the same in both directions; a change here would keep texts sealed
// earlier from opening.
QByteArray ContextBytes(const QString& context) { return context.toLower().toUtf8(); }

}  // namespace

QString SealKeyFile() { return SealKey().Get(); }

void SetSealKeyFile(const QString& FileName) { SealKey().Set(FileName); }

bool IsSealedText(const QString& Text) { return Text.startsWith(kPrefix); }

std::optional<QString> SealText(const QString& Context, const QString& Plain, QString* Error) {
    if (!Ready(Error)) return std::nullopt;
    const std::optional<TSecretKey> key = LoadKeyFile(SealKeyFile(), TKeyAccess::ReadOrMake, Error);
    if (!key) return std::nullopt;
    QByteArray plain = Plain.toUtf8();
    const QByteArray ad = ContextBytes(Context);
    // For a 10-byte text this is 24 + 10 + 16 = 50 bytes.
    QByteArray sealed(qsizetype(kNonceSize + size_t(plain.size()) + kTagSize), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // Each seal draws a new nonce, since reusing one under the same key would break the cipher's
    // secrecy. Sealing the same text twice therefore gives different strings, so sealed forms
    // cannot be compared for equality.
    randombytes_buf(out, kNonceSize);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        out + kNonceSize, &length, reinterpret_cast<const unsigned char*>(plain.constData()), size_t(plain.size()),
        reinterpret_cast<const unsigned char*>(ad.constData()), size_t(ad.size()), nullptr, out, key->Data());
    sodium_memzero(plain.data(), size_t(plain.size()));
    // length counts cipher text and tag but not the nonce in front.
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
    // Checked before the key is loaded, so damaged text is reported as such even when no key file
    // exists. Exactly 40 bytes is valid and opens to an empty text.
    if (!decoded || size_t(decoded.decoded.size()) < kNonceSize + kTagSize) {
        SetError(Error, QStringLiteral("the stored text is damaged"));
        return std::nullopt;
    }
    const std::optional<TSecretKey> key = LoadKeyFile(SealKeyFile(), TKeyAccess::ReadOnly, Error);
    if (!key) return std::nullopt;
    const QByteArray& data = decoded.decoded;
    const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    const QByteArray ad = ContextBytes(Context);
    QByteArray plain(qsizetype(size_t(data.size()) - kNonceSize - kTagSize), '\0');
    unsigned long long length = 0;
    // Takes the nonce from the first 24 bytes and the rest as cipher text with tag. A non-zero
    // answer means the tag did not match, and nothing from plain is returned.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr,
                                                   in + kNonceSize, size_t(data.size()) - kNonceSize,
                                                   reinterpret_cast<const unsigned char*>(ad.constData()),
                                                   size_t(ad.size()), in, key->Data()) != 0) {
        SetError(Error, QStringLiteral("the stored text does not open with this key and name"));
        return std::nullopt;
    }
    QString text = QString::fromUtf8(plain.constData(), qsizetype(length));
    // Clears the decrypted bytes before the array gives its memory back; text already holds its
    // own copy.
    sodium_memzero(plain.data(), size_t(plain.size()));
    return text;
}
