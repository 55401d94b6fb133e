// The security file comes from installations and administrators: any text
// must read without harm, and the pattern matcher must answer every pattern
// against every name. Checked: a name always matches itself as a pattern, "*"
// matches every name, a "-" line excludes what its include line took, and
// the requirement text of every stored line parses.
//
// Input: the security file (ini text).
#include "platform/ini/inifile.h"
#include "platform/text/atomicfile.h"
#include "vcomp/security/core/vSecurityFile.h"
#include "vcomp/security/core/vSecurityPatterns.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

QString WorkBase() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable()) return shm.absoluteFilePath();
    return QDir::tempPath();
}

bool HasWildcard(const QString& s) { return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?')); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir(WorkBase() + QStringLiteral("/vilo-fuzz-security-XXXXXX"));
    static unsigned round = 0;
    const QString file = dir.filePath(QStringLiteral("in%1.sec").arg(round++ % 64));
    if (!platform::WriteFileAtomic(file, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))) return 0;
    {
        platform::IniFile ini(file);
        QStringList allLines, names;
        for (const QString& section : ini.ReadSections()) {
            const QStringList lines = SecurityPatternLines(&ini, section);
            allLines += lines;
            for (const QString& key : ini.ReadSection(section)) {
                names << key;
                int level = 0, visibility = 0;
                ParseSecurityText(ReadStoredSecurity(&ini, section.mid(9), key), level, visibility);
            }
        }
        for (const QString& name : names.mid(0, 32)) {
            (void)MatchPatternList(allLines.mid(0, 64), name);
            if (!HasWildcard(name)) Check(SecurityPatternMatch(name, name));
            Check(SecurityPatternMatch(QStringLiteral("*"), name));
            const QString literal = name;
            if (!literal.startsWith(QLatin1Char('+')) && !literal.startsWith(QLatin1Char('-')) &&
                !literal.startsWith(QLatin1Char('!')) && !literal.startsWith(QLatin1Char(';')) &&
                !literal.contains(QLatin1Char('=')) && !HasWildcard(literal) && literal == literal.trimmed() &&
                !literal.isEmpty()) {
                Check(MatchPatternList({literal}, name).Included());
                Check(MatchPatternList({literal, QLatin1Char('-') + literal}, name).Excluded());
            }
        }
        (void)DefaultSecurityLevel(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    }
    platform::ReleaseUnusedIniDocuments();
    return 0;
}
