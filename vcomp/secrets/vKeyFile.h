// Secret keys of the program, each 32 random bytes in a key file of its own
// that only the user can open (mode 0600), kept outside every settings file.
// There is never a built-in key.
//
// | the key file                                   | read      | read or make |
// |------------------------------------------------|-----------|--------------|
// | a regular file of the user's, mode 0600 or     | the key   | the key      |
// |  stricter, exactly 32 bytes                    |           |              |
// | missing                                        | fails     | made, 0600   |
// | not a regular file (a link too), another       | fails     | fails        |
// |  user's, open to group or others, other size   |           |              |
// A failure answers no key and says why in Error. An existing file is never
// replaced, so a damaged key file is never silently swapped for a new key
// (which would make every value made with the old key useless).
#pragma once

#include <QString>

#include <array>
#include <mutex>
#include <optional>

// Wiped when it goes.
class TSecretKey {
public:
    static constexpr int Size = 32;
    TSecretKey();
    ~TSecretKey();
    TSecretKey(const TSecretKey& Other);
    TSecretKey& operator=(const TSecretKey& Other);
    unsigned char* Data() { return FBytes.data(); }
    const unsigned char* Data() const { return FBytes.data(); }

private:
    std::array<unsigned char, Size> FBytes;
};

enum class TKeyAccess { ReadOnly, ReadOrMake };

std::optional<TSecretKey> LoadKeyFile(const QString& FileName, TKeyAccess Access, QString* Error = nullptr);

// The default place of a key file named BaseName: beside the per-user
// registry file (the user's configuration directory).
QString UserKeyFile(const QString& BaseName);

// The key file one kind of secret uses: the name set, else UserKeyFile of
// its base name (an empty name restores that). Any thread.
class TKeyFileName {
public:
    explicit TKeyFileName(QString BaseName) : FBaseName(std::move(BaseName)) {}
    QString Get() const;
    void Set(const QString& FileName);

private:
    const QString FBaseName;
    mutable std::mutex FLock;
    QString FSet;
};
