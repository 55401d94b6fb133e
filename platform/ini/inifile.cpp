/*
 * Keeps no ini content of its own: a file object holds a shared document, its write mode, a
 * pending mark and the last error. Reads go straight to the document, and the typed readers turn
 * the text of ReadString into a number or a boolean. A change is first made in the document's
 * memory; AfterChange then reports a refusal, schedules a background write or flushes at once.
 * UpdateFile does the flush and clears the pending mark when it succeeds.
 */
#include "platform/ini/inifile.h"

#include "platform/ini/inidocument.h"
#include "platform/ini/writebehind.h"
#include "platform/text/paths.h"

namespace platform {

using detail::IniDocument;

CustomIniFile::~CustomIniFile() = default;

QString CustomIniFile::TakeWriteBehindError() { return QString(); }

void ReleaseUnusedIniDocuments() { IniDocument::ReleaseUnused(); }

// Walks the section's key list comparing folded names, so the cost grows with the number of keys;
// IniFile overrides it with a direct lookup.
bool CustomIniFile::ValueExists(const QString& section, const QString& key) {
    const QString fold = detail::IniFold(key);
    for (const QString& k : ReadSection(section))
        if (k.toCaseFolded() == fold) return true;
    return false;
}

bool ParseIniInteger(const QString& text, int* value) {
    QString t = detail::IniTrim(text);
    bool neg = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        neg = t.front() == u'-';
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty()) return false;
    // Only bare digits may pass, since toLongLong takes a sign itself: "--5" would otherwise read
    // as 5 and "$-1" as -1.
    for (QChar c : t)
        if (!(c.isDigit() && c.unicode() < 128) && !(base == 16 && QStringLiteral("abcdefABCDEF").contains(c)))
            return false;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    if (!ok) return false;
    const qlonglong s = neg ? -v : v;
    // Hexadecimal texts name bit patterns: $FFFFFFFF is -1, as a 32-bit integer.
    if (base == 16 && !neg && v <= 0xFFFFFFFFLL) {
        // $80000000 is 2147483648 and becomes -2147483648 here, where the range check below would
        // refuse it. A signed -$10 skips this branch and gives -16; $100000000 is too large for it
        // and is refused below.
        if (value) *value = int(uint32_t(v));
        return true;
    }
    if (s < INT32_MIN || s > INT32_MAX) return false;
    if (value) *value = int(s);
    return true;
}

int CustomIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) {
    int v = defaultValue;
    // A missing key arrives as empty text, which does not parse, so missing and malformed values
    // both give the default.
    if (!ParseIniInteger(ReadString(section, key, QString()), &v)) return defaultValue;
    return v;
}

bool CustomIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    return WriteString(section, key, QString::number(value));
}

bool CustomIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) {
    // "2" and "-1" are true; a word such as "true" does not parse and gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool CustomIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList CustomIniFile::ReadSectionValues(const QString& section) {
    QStringList out;
    for (const QString& k : ReadSection(section)) out << k + u'=' + ReadString(section, k, QString());
    return out;
}

IniFile::IniFile(const QString& fileName) : doc_(IniDocument::Open(ResolvePath(fileName))) {}

IniFile::~IniFile() {
    if (pending_) (void)UpdateFile();
}

QString IniFile::FileName() const { return doc_->Path(); }

bool IniFile::Exists() const { return doc_->ExistsOnDisk(); }

void IniFile::SetWriteThrough(bool on) {
    writeThrough_ = on;
    if (on && pending_) (void)UpdateFile();
}

bool IniFile::AfterChange(bool changed, const QString& error) {
    if (!error.isEmpty()) {
        lastError_ = error;
        return false;
    }
    // A call that changed nothing still goes on when the document is dirty: after a failed flush,
    // writing the same value again retries the disk instead of answering true for something
    // unsaved.
    if (!changed && !doc_->Dirty()) return true;
    if (!writeThrough_) {
        pending_ = true;
        detail::ScheduleWriteBehind(doc_);
        return true;
    }
    return UpdateFile();
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) {
    QString raw;
    if (!doc_->Find(section, key, &raw)) return defaultValue;
    return detail::IniUnquote(raw);
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    if (detail::IniTrim(section).isEmpty())
        return AfterChange(false, QStringLiteral("Cannot write to \"%1\": no section name").arg(FileName()));
    if (const QString why = detail::IniNameProblem(section, key); !why.isEmpty())
        return AfterChange(false, QStringLiteral("Cannot write to \"%1\": %2").arg(FileName(), why));
    QString error;
    const bool changed = doc_->Set(section, key, value, &error);
    return AfterChange(changed, error);
}

QStringList IniFile::ReadSections() { return doc_->Sections(); }

QStringList IniFile::ReadSection(const QString& section) { return doc_->Keys(section); }

bool IniFile::EraseSection(const QString& section) {
    QString error;
    const bool changed = doc_->Erase(section, &error);
    return AfterChange(changed, error);
}

bool IniFile::DeleteKey(const QString& section, const QString& key) {
    QString error;
    const bool changed = doc_->Remove(section, key, &error);
    return AfterChange(changed, error);
}

bool IniFile::SectionExists(const QString& section) { return doc_->HasSection(section); }

bool IniFile::ValueExists(const QString& section, const QString& key) { return doc_->Find(section, key, nullptr); }

bool IniFile::UpdateFile() {
    QString error;
    // A failure leaves pending_ as it was, so the destructor tries a write-behind change again.
    // Success does not clear lastError_, which therefore has meaning only after a false answer.
    if (!doc_->Flush(&error)) {
        lastError_ = error;
        return false;
    }
    pending_ = false;
    return true;
}

QString IniFile::TakeWriteBehindError() { return doc_->TakeWriteBehindError(); }

void IniFile::CreateDirectoryOnWrite() { doc_->CreateDirectoryOnFlush(); }

}  // namespace platform
