// The check number stored for a personal number.
//
// The users table keeps, in its float field "Passwd", a 32-bit integer made
// from the personal number together with the user's nick name and name by a
// keyed hash (BLAKE2b, libsodium's generic hash) under the key in a user-only
// key file. Without the key file the stored numbers say nothing about the
// personal numbers (a 4-digit number cannot be found by trying every one),
// and a row copied to another user does not check.
//
// | key file             | PersonalIdValue            | making a new number |
// |----------------------|----------------------------|---------------------|
// | readable             | the check number           | the check number    |
// | missing              | none (nothing checks)      | the file is made    |
// | unusable (see        | none                       | none                |
// |  vcomp/secrets)      |                            |                     |
// A failure says why in Error.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// MakeKey: a missing key file is made (only when a number is being stored).
std::optional<std::int32_t> PersonalIdValue(int Id, const QString& NickName, const QString& Name, bool MakeKey = false,
                                            QString* Error = nullptr);

// The key file in use: by default "personal-ids.key" in the user's
// configuration directory; an empty name restores the default.
QString PersonalIdKeyFile();
void SetPersonalIdKeyFile(const QString& FileName);
