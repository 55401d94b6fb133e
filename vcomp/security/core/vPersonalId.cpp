/*
 * Turns a personal number and the user's two names into a signed 32-bit check number by a keyed
 * hash. The name of the key file is one value for the whole process and is looked up at every
 * call, so a name set by SetPersonalIdKeyFile counts from the next call on.
 */
#include "vcomp/security/core/vPersonalId.h"

#include "vcomp/secrets/vKeyFile.h"

#include <QByteArray>

#include <sodium.h>

namespace {

TKeyFileName& PersonalIdKey() {
    static TKeyFileName name(QStringLiteral("personal-ids.key"));
    return name;
}

}  // namespace

QString PersonalIdKeyFile() { return PersonalIdKey().Get(); }

void SetPersonalIdKeyFile(const QString& FileName) { PersonalIdKey().Set(FileName); }

std::optional<std::int32_t> PersonalIdValue(int Id, const QString& NickName, const QString& Name, bool MakeKey,
                                            QString* Error) {
    const auto key = LoadKeyFile(PersonalIdKeyFile(), MakeKey ? TKeyAccess::ReadOrMake : TKeyAccess::ReadOnly, Error);
    if (!key) return std::nullopt;
    // The parts are separated by a character no text of the table holds, so
    // no two different triples hash the same input.
    QByteArray in = QByteArrayLiteral("vilo personal id\x1f");
    in += QByteArray::number(Id) + '\x1f' + NickName.toUtf8() + '\x1f' + Name.toUtf8();
    unsigned char out[16];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(in.constData()), size_t(in.size()),
                       key->Data(), size_t(TSecretKey::Size));
    sodium_memzero(in.data(), size_t(in.size()));
    // The first four hash bytes are joined low byte first, so the stored number does not depend on
    // the machine's byte order: the bytes 01 02 00 00 give 0x0201, which is 513.
    const std::uint32_t v =
        std::uint32_t(out[0]) | std::uint32_t(out[1]) << 8 | std::uint32_t(out[2]) << 16 | std::uint32_t(out[3]) << 24;
    sodium_memzero(out, sizeof out);
    return std::int32_t(v);
}
