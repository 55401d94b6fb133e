// Ini files come from installations and from other systems (order files):
// read anything, then change one key and check that the rewritten file still
// holds every other key with its value. The files live in a memory-backed
// directory where there is one, so that the flushes to the disk every write
// makes do not set the pace.
#include "platform/ini/inifile.h"
#include "platform/text/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using Snapshot = QMap<QString, QMap<QString, QString>>;  // folded section -> folded key -> value

Snapshot Take(platform::IniFile& ini) {
    Snapshot s;
    for (const QString& sec : ini.ReadSections())
        for (const QString& key : ini.ReadSection(sec))
            s[sec.toCaseFolded()][key.toCaseFolded()] = ini.ReadString(sec, key, QStringLiteral("<absent>"));
    return s;
}

// /dev/shm when it is there and writable, else the temporary directory.
QString WorkBase() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable()) return shm.absoluteFilePath();
    return QDir::tempPath();
}

bool IsAscii(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (data[i] >= 0x80) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir(WorkBase() + QStringLiteral("/vilo-fuzz-ini-XXXXXX"));
    static unsigned round = 0;
    const QString src = dir.filePath(QStringLiteral("in%1.ini").arg(round));
    const QString copy = dir.filePath(QStringLiteral("copy%1.ini").arg(round));
    ++round;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!platform::WriteFileAtomic(src, bytes)) return 0;

    Snapshot before;
    {
        platform::IniFile ini(src);
        before = Take(ini);
        for (const QString& sec : ini.ReadSections()) {
            (void)ini.ReadSectionValues(sec);
            (void)ini.SectionExists(sec);
        }
        (void)ini.ReadInteger(QStringLiteral("a"), QStringLiteral("b"), 0);
        (void)ini.ReadBool(QStringLiteral("a"), QStringLiteral("b"), false);
        if (!ini.WriteString(QStringLiteral("Fuzz Written"), QStringLiteral("Key"), QStringLiteral(" v\n[x] ")))
            abort();
    }
    QFile::copy(src, copy);
    {
        platform::IniFile again(copy);
        if (again.ReadString(QStringLiteral("fuzz written"), QStringLiteral("KEY"), QString()) !=
            QStringLiteral("v [x]"))
            abort();
        // Bytes outside ASCII may change their encoding on the rewrite
        // (UTF-8 in, Windows-1252 out); the structure must not change.
        if (IsAscii(data, size)) {
            Snapshot after = Take(again);
            auto written = after.find(QStringLiteral("fuzz written"));
            if (written != after.end()) {
                written->remove(QStringLiteral("key"));
                if (written->isEmpty() && !before.contains(QStringLiteral("fuzz written"))) after.erase(written);
            }
            before.remove(QStringLiteral("fuzz written"));
            after.remove(QStringLiteral("fuzz written"));
            if (before != after) abort();
        }
    }
    QFile::remove(src);
    QFile::remove(copy);
    platform::ReleaseUnusedIniDocuments();
    return 0;
}
