/*
 * Maps registry keys onto sections of two ini files, one for the current user and one for all
 * other roots. The constructor fixes the file and the full section path; calls that take a section
 * join it to that path through SectionOf and then ask the shared document. Changes are made in the
 * document first and then pass through Store, which reports a refusal, schedules a background
 * write or flushes.
 */
#include "platform/ini/registry.h"

#include "platform/ini/inidocument.h"
#include "platform/ini/writebehind.h"
#include "platform/text/paths.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace platform {

using detail::IniDocument;

namespace {

std::mutex g_filesLock;
QString g_userFile;
QString g_machineFile;

QString DefaultUserFile() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vilo/registry-user.ini");
}

QString DefaultMachineFile() { return ProgramDir() + QStringLiteral("/registry/machine.ini"); }

RegistryScope ScopeOf(RegistryRoot root) {
    return root == RegistryRoot::CurrentUser ? RegistryScope::User : RegistryScope::Machine;
}

// The local machine has no prefix, so its key Software\Classes\X and the classes root's key X are
// one and the same section. The other prefixes keep their roots apart within the machine file.
QString PrefixOf(RegistryRoot root) {
    switch (root) {
    case RegistryRoot::ClassesRoot:
        return QStringLiteral("Software\\Classes");
    case RegistryRoot::Users:
        return QStringLiteral("HKEY_USERS");
    case RegistryRoot::CurrentConfig:
        return QStringLiteral("HKEY_CURRENT_CONFIG");
    case RegistryRoot::DynData:
        return QStringLiteral("HKEY_DYN_DATA");
    case RegistryRoot::CurrentUser:
    case RegistryRoot::LocalMachine:
        break;
    }
    return QString();
}

QString Join(const QString& a, const QString& b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    return a + u'\\' + b;
}

}  // namespace

// Affects objects made afterwards; an existing one keeps the document it opened.
void SetRegistryFile(RegistryScope scope, const QString& path) {
    std::lock_guard g(g_filesLock);
    (scope == RegistryScope::User ? g_userFile : g_machineFile) = path;
}

QString RegistryFile(RegistryScope scope) {
    QString set;
    {
        // The path is copied under the lock and resolved after its release, so nobody waits on a
        // file lookup.
        std::lock_guard g(g_filesLock);
        set = scope == RegistryScope::User ? g_userFile : g_machineFile;
    }
    if (!set.isEmpty()) return ResolvePath(set);
    return ResolvePath(scope == RegistryScope::User ? DefaultUserFile() : DefaultMachineFile());
}

QString NormalizeRegistryPath(const QString& path) {
    QString p = FromStoredName(path);
    p.replace(u'/', u'\\');
    QString out;
    out.reserve(p.size());
    // With "\Software\\Vilo\" the loop drops the leading separator and the second of the pair, and
    // the chop below takes the last one, leaving "Software\Vilo".
    for (QChar c : p) {
        if (c == u'\\' && (out.isEmpty() || out.back() == u'\\')) continue;
        out += c;
    }
    while (out.endsWith(u'\\')) out.chop(1);
    return detail::IniTrim(out);
}

// full_ is built from keyPath_, so keyPath_ must stay declared before it in the class: members are
// initialized in that order, whatever is written here.
RegistryIniFile::RegistryIniFile(RegistryRoot root, const QString& keyPath)
    : root_(root),
      keyPath_(NormalizeRegistryPath(keyPath)),
      full_(Join(PrefixOf(root), keyPath_)),
      doc_(IniDocument::Open(RegistryFile(ScopeOf(root)))) {
    // The user file's directory may not be there on a fresh account.
    doc_->CreateDirectoryOnFlush();
}

RegistryIniFile::~RegistryIniFile() {
    // No pending mark is kept here, so write-behind mode asks for a flush each time; it also saves
    // what other objects changed in the same document.
    if (!writeThrough_) (void)UpdateFile();
}

QString RegistryIniFile::FileName() const { return doc_->Path(); }

QString RegistryIniFile::SectionOf(const QString& section) const { return Join(full_, NormalizeRegistryPath(section)); }

void RegistryIniFile::SetWriteThrough(bool on) {
    writeThrough_ = on;
    if (on) (void)Store(false, QString());
}

QString RegistryIniFile::TakeWriteBehindError() { return doc_->TakeWriteBehindError(); }

bool RegistryIniFile::Store(bool changed, const QString& refused) {
    if (!refused.isEmpty()) {
        lastError_ = refused;
        return false;
    }
    // The document can be dirty from an earlier failed write or another object, so even a call
    // that changed nothing goes on to save it.
    if (!changed && !doc_->Dirty()) return true;
    if (!writeThrough_) {
        detail::ScheduleWriteBehind(doc_);
        return true;
    }
    QString error;
    if (!doc_->Flush(&error)) {
        lastError_ = error;
        return false;
    }
    return true;
}

bool RegistryIniFile::KeyExists() { return doc_->HasSectionOrBelow(full_); }

bool RegistryIniFile::CreateKey() {
    // An empty full_ is the bare root of the current user or local machine, which has no section
    // and counts as present. A key that exists only through its subkeys gets no section of its
    // own.
    if (full_.isEmpty() || doc_->HasSectionOrBelow(full_)) return true;
    QString error;
    const bool changed = doc_->AddSection(full_, &error);
    return Store(changed, error);
}

QString RegistryIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) {
    QString raw;
    if (!doc_->Find(SectionOf(section), key, &raw)) return defaultValue;
    return detail::IniUnquote(raw);
}

bool RegistryIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    // Comes before IniNameProblem, which must not be given an empty key.
    if (detail::IniTrim(key).isEmpty()) {
        lastError_ = QStringLiteral("Cannot write to \"%1\": no value name").arg(full_);
        return false;
    }
    const QString s = SectionOf(section);
    if (s.isEmpty()) {
        lastError_ = QStringLiteral("Cannot write a value to the root of \"%1\"").arg(FileName());
        return false;
    }
    if (const QString why = detail::IniNameProblem(s, key); !why.isEmpty()) {
        lastError_ = QStringLiteral("Cannot write to \"%1\": %2").arg(full_, why);
        return false;
    }
    QString error;
    // The added pair is the one IniUnquote takes off: a value "a" that has its own quotes is
    // stored as ""a"" and reads back as "a".
    const bool changed = doc_->Set(s, key, u'"' + value + u'"', &error);
    return Store(changed, error);
}

QStringList RegistryIniFile::ReadSections() { return doc_->ChildrenOf(full_); }

QStringList RegistryIniFile::ReadSection(const QString& section) { return doc_->Keys(SectionOf(section)); }

bool RegistryIniFile::EraseSection(const QString& section) {
    const QString s = SectionOf(section);
    // An empty path would mean the whole file, so nothing is erased and the answer is true. An
    // empty section under a named key is different: it erases that key with its whole subtree.
    if (s.isEmpty()) return true;
    QString error;
    const bool changed = doc_->EraseTree(s, &error);
    return Store(changed, error);
}

bool RegistryIniFile::DeleteKey(const QString& section, const QString& key) {
    QString error;
    const bool changed = doc_->Remove(SectionOf(section), key, &error);
    return Store(changed, error);
}

bool RegistryIniFile::SectionExists(const QString& section) { return doc_->HasSectionOrBelow(SectionOf(section)); }

bool RegistryIniFile::ValueExists(const QString& section, const QString& key) {
    return doc_->Find(SectionOf(section), key, nullptr);
}

bool RegistryIniFile::UpdateFile() {
    QString error;
    if (!doc_->Flush(&error)) {
        lastError_ = error;
        return false;
    }
    return true;
}

}  // namespace platform
