/*
 * Maps stored names to paths on disk, using directories kept in one process-wide record behind a
 * mutex. ResolvePath turns backslashes into slashes, puts the base before a relative name, cleans
 * the result and lets MatchCase settle the spelling against the disk. The setters replace defaults
 * captured at load time, so a relative name resolved before they run uses the executable's
 * directory.
 */
#include "platform/text/paths.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct Dirs {
    std::mutex lock;
    QString programPath;
    QString programDir;
    QString startDir;
};

QString CurrentExecutable() {
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return exe;
}

QString NoTrailingSlash(QString dir) {
    dir = QDir::cleanPath(dir);
    while (dir.size() > 1 && dir.endsWith(u'/')) dir.chop(1);
    return dir;
}

// Built on first use, so a static initialiser elsewhere may call in before kCaptured is set, and
// never deleted, so it still works while statics are destroyed.
Dirs& TheDirs() {
    static Dirs* d = [] {
        auto* dirs = new Dirs;
        dirs->programPath = CurrentExecutable();
        dirs->programDir = NoTrailingSlash(QFileInfo(dirs->programPath).absolutePath());
        dirs->startDir = NoTrailingSlash(QDir::currentPath());
        return dirs;
    }();
    return *d;
}

// Taken while the process loads, before anything can change the current
// directory.
[[maybe_unused]] const bool kCaptured = (TheDirs(), true);

bool Exists(const QString& path) {
    // A dangling symbolic link counts: it names an entry.
    QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

QString Get(QString Dirs::*field) {
    Dirs& d = TheDirs();
    std::lock_guard g(d.lock);
    return d.*field;
}

void SetDir(QString Dirs::*field, const QString& dir) {
    // A relative dir is taken against the current directory, not the program directory.
    const QString abs = NoTrailingSlash(QDir(FromStoredName(dir)).absolutePath());
    Dirs& d = TheDirs();
    std::lock_guard g(d.lock);
    d.*field = abs;
}

}  // namespace

void SetProgramPath(const QString& executablePath) {
    Dirs& d = TheDirs();
    const QFileInfo fi(executablePath);
    std::lock_guard g(d.lock);
    d.programPath = fi.absoluteFilePath();
    d.programDir = NoTrailingSlash(fi.absolutePath());
}

QString ProgramPath() { return Get(&Dirs::programPath); }

QString ProgramFileName() { return QFileInfo(ProgramPath()).fileName(); }

void SetProgramDir(const QString& dir) { SetDir(&Dirs::programDir, dir); }

QString ProgramDir() { return Get(&Dirs::programDir); }

void SetStartDir(const QString& dir) { SetDir(&Dirs::startDir, dir); }

QString StartDir() { return Get(&Dirs::startDir); }

QString FromStoredName(const QString& name) {
    QString s = name;
    s.replace(u'\\', u'/');
    return s;
}

QString ResolvePath(const QString& name) { return ResolvePath(name, ProgramDir()); }

QString ResolvePath(const QString& name, const QString& baseDir) {
    if (name.isEmpty()) return QString();
    QString s = FromStoredName(name);
    // "Img\A.png" with base "/opt/app" becomes "/opt/app/Img/A.png"; cleaning then drops ".." by
    // text alone, without following links.
    if (QDir::isRelativePath(s)) s = FromStoredName(baseDir) + u'/' + s;
    return MatchCase(QDir::cleanPath(s));
}

// An exact match wins at each level and is not gone back on: with "/IMG" and "/img" both present
// and "x" only in "/img", "/IMG/x" stays "/IMG/x".
QString MatchCase(const QString& absolutePath) {
    if (absolutePath.isEmpty() || !absolutePath.startsWith(u'/') || Exists(absolutePath)) return absolutePath;
    const QStringList parts = absolutePath.split(u'/', Qt::SkipEmptyParts);
    QString cur;  // "" stands for the root
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        const QString exact = cur + u'/' + part;
        if (Exists(exact)) {
            cur = exact;
            continue;
        }
        // An empty cur must become "/", since QDir would take it as the current directory.
        // QDir::System lists dangling links too, in step with Exists.
        const QStringList entries =
            QDir(cur.isEmpty() ? QStringLiteral("/") : cur)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        QString found;
        for (const QString& e : entries) {
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        }
        if (found.isEmpty()) {
            // Nothing below can exist: keep the rest as written.
            QString rest = exact;
            for (qsizetype j = i + 1; j < parts.size(); ++j) rest += u'/' + parts.at(j);
            return rest;
        }
        cur += u'/' + found;
    }
    return cur.isEmpty() ? absolutePath : cur;
}

bool IsWriteProtected(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) return false;
    // Tested before access, which grants root writing whatever the mode bits say.
    if ((st.st_mode & 0222) == 0) return true;
    return ::access(native.constData(), W_OK) != 0;
}

QString CanonicalPath(const QString& absolutePath) {
    // The deepest part that exists, with its links resolved, and the rest as
    // written: the key stays the same when the rest is created later.
    QString head = QDir::cleanPath(QFileInfo(absolutePath).absoluteFilePath());
    QString rest;
    for (;;) {
        const QString full = QFileInfo(head).canonicalFilePath();
        // With "/a/link" pointing to "/b" and "new" missing, "/a/link/new/f" moves "f", then
        // "new/f", into rest; "/a/link" then resolves and the answer is "/b/new/f".
        if (!full.isEmpty()) return rest.isEmpty() ? full : (full == u'/' ? full : full + u'/') + rest;
        const qsizetype slash = head.lastIndexOf(u'/');
        if (slash < 0 || head == u'/') return QDir::cleanPath(QFileInfo(absolutePath).absoluteFilePath());
        const QString name = head.mid(slash + 1);
        rest = rest.isEmpty() ? name : name + u'/' + rest;
        // Cutting "/x" at its slash would leave nothing, so the root's own slash is kept.
        head.truncate(slash == 0 ? 1 : slash);
    }
}

}  // namespace platform
