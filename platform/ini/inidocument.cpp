#include "platform/ini/inidocument.h"

#include "platform/ini/writebehind.h"
#include "platform/text/atomicfile.h"
#include "platform/text/paths.h"
#include "platform/text/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <map>
#include <sys/stat.h>

namespace platform::detail {

namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

// Documents stay open while nobody holds them, so that a file opened again
// and again is read once; past this many, the unused ones are let go.
constexpr size_t kKeepUnused = 64;

struct Registry {
    std::mutex lock;
    // There is never a second copy of a file in memory, not even for a
    // moment: a document is dropped only under this lock, and only when
    // nobody holds it and it has nothing unsaved.
    std::map<QString, std::shared_ptr<IniDocument>> docs;
};

Registry& TheRegistry() {
    static Registry* r = new Registry;  // never destroyed: objects may still close during exit
    return *r;
}

QString OneLine(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c == u'\r' || c == u'\n') c = u' ';
    return out;
}

// A document nobody holds and that has nothing unsaved is the file on the
// disk; it is read again when opened again.
void ReleaseUnusedLocked(Registry& r) {
    std::erase_if(r.docs, [](const auto& kv) { return kv.second.use_count() == 1 && !kv.second->Dirty(); });
}

}  // namespace

void IniDocument::ReleaseUnused() {
    Registry& r = TheRegistry();
    std::lock_guard g(r.lock);
    ReleaseUnusedLocked(r);
}

QString IniTrim(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s.at(b))) ++b;
    while (e > b && IsBlank(s.at(e - 1))) --e;
    return b == 0 && e == s.size() ? s : s.mid(b, e - b);
}

QString IniFold(const QString& name) { return IniTrim(name).toCaseFolded(); }

QString IniUnquote(const QString& raw) {
    if (raw.size() >= 2) {
        const QChar q = raw.front();
        if ((q == u'"' || q == u'\'') && raw.back() == q) return raw.mid(1, raw.size() - 2);
    }
    return raw;
}

QString IniNameProblem(const QString& section, const QString& key) {
    const QString k = IniTrim(OneLine(key));
    if (k.isEmpty()) return QStringLiteral("no key name");
    if (k.startsWith(u'[') || k.startsWith(u';') || k.contains(u'='))
        return QStringLiteral("the key name \"%1\" cannot begin with '[' or ';' or hold '='").arg(k);
    if (section.contains(u']'))
        return QStringLiteral("the section name \"%1\" cannot hold ']'").arg(IniTrim(OneLine(section)));
    return QString();
}

std::shared_ptr<IniDocument> IniDocument::Open(const QString& resolvedPath) {
    const QString canonical = CanonicalPath(resolvedPath);
    Registry& r = TheRegistry();
    std::lock_guard g(r.lock);
    auto it = r.docs.find(canonical);
    if (it != r.docs.end()) return it->second;
    if (!QFileInfo::exists(canonical)) {
        // Two names that differ only in case are one file on the installations;
        // before the file exists, case matching cannot tell, so the document
        // is found here.
        for (auto& [key, doc] : r.docs)
            if (key.compare(canonical, Qt::CaseInsensitive) == 0) return doc;
    }
    if (r.docs.size() >= kKeepUnused) ReleaseUnusedLocked(r);
    std::shared_ptr<IniDocument> doc(new IniDocument(canonical));
    r.docs.emplace(canonical, doc);
    return doc;
}

IniDocument::IniDocument(QString path) : path_(std::move(path)) { blocks_.emplace_back(); }

IniDocument::~IniDocument() {
    QString error;
    (void)WriteOut(&error, false);
}

IniDocument::Stamp IniDocument::CurrentStamp() const {
    Stamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) s.statError = errno;
        return s;
    }
    s.exists = true;
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.size = st.st_size;
    s.inode = st.st_ino;
    s.device = st.st_dev;
    return s;
}

bool IniDocument::ExistsOnDisk() const { return CurrentStamp().exists; }

void IniDocument::RefreshLocked() {
    // Unsaved changes are kept over what another program may have written.
    if (dirty_) return;
    const Stamp now = CurrentStamp();
    if (loaded_ && now == stamp_) return;
    if (!cleaned_) {
        // The first look at the file in this process: what a killed save of
        // an earlier run left beside it goes now, outside every lock.
        cleaned_ = true;
        RemoveStaleInBackground(path_);
    }
    QString text;
    cameAsUtf8_ = false;
    loadError_.clear();
    // A file that is there but cannot be read is no empty file: it reads as
    // empty, but nothing may replace it (an unread file would lose all its
    // keys). It is tried again at every access until it can be read.
    int err = now.statError;
    if (err == 0 && now.exists) {
        QByteArray bytes;
        if (ReadFileBytes(path_, &bytes, nullptr, &err)) {
            text = DecodeText(bytes);
            cameAsUtf8_ =
                std::any_of(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; }) && IsValidUtf8(bytes);
        } else if (err == ENOENT || err == ENOTDIR) {
            err = 0;  // gone between the look and the read: empty, as a missing file is
        }
    }
    if (err != 0) loadError_ = SystemErrorText(err);
    Parse(text);
    stamp_ = now;
    loaded_ = err == 0;
}

bool IniDocument::WritableLocked(QString* error) {
    RefreshLocked();
    if (loadError_.isEmpty()) return true;
    if (error) *error = QStringLiteral("Cannot write \"%1\": the file cannot be read: %2").arg(path_, loadError_);
    return false;
}

void IniDocument::Changed() {
    dirty_ = true;
    ++changes_;
}

void IniDocument::Parse(const QString& text) {
    blocks_.clear();
    blocks_.emplace_back();
    for (const QString& line : SplitTextLines(text)) {
        const QString t = IniTrim(line);
        if (t.startsWith(u'[')) {
            Block b;
            b.hasHeader = true;
            b.raw = line;
            qsizetype close = t.indexOf(u']');
            b.name = IniTrim(close < 0 ? t.mid(1) : t.mid(1, close - 1));
            b.fold = b.name.toCaseFolded();
            blocks_.push_back(std::move(b));
            continue;
        }
        Entry e;
        e.raw = line;
        if (t.isEmpty()) {
            e.kind = Entry::Blank;
        } else if (t.startsWith(u';')) {
            e.kind = Entry::Comment;
        } else {
            e.kind = Entry::Key;
            const qsizetype eq = t.indexOf(u'=');
            e.key = eq < 0 ? t : IniTrim(t.left(eq));
            e.value = eq < 0 ? QString() : IniTrim(t.mid(eq + 1));
            e.fold = e.key.toCaseFolded();
        }
        blocks_.back().entries.push_back(std::move(e));
    }
    Reindex();
}

void IniDocument::Reindex() {
    index_.clear();
    for (int i = 1; i < int(blocks_.size()); ++i) index_[blocks_[i].fold].push_back(i);
}

QString IniDocument::Serialize() const {
    QString out;
    for (const Block& b : blocks_) {
        if (b.hasHeader) out += (b.raw.isEmpty() ? u'[' + b.name + u']' : b.raw) + QStringLiteral("\r\n");
        for (const Entry& e : b.entries) {
            if (e.edited)
                out += e.key + u'=' + e.value;
            else
                out += e.raw;
            out += QStringLiteral("\r\n");
        }
    }
    return out;
}

IniDocument::Entry* IniDocument::FindLocked(const QString& sectionFold, const QString& keyFold) {
    auto it = index_.constFind(sectionFold);
    if (it == index_.cend()) return nullptr;
    for (int bi : *it)
        for (Entry& e : blocks_[bi].entries)
            if (e.kind == Entry::Key && e.fold == keyFold) return &e;
    return nullptr;
}

bool IniDocument::Find(const QString& section, const QString& key, QString* raw) {
    std::lock_guard g(lock_);
    RefreshLocked();
    const Entry* e = FindLocked(IniFold(section), IniFold(key));
    if (!e) return false;
    if (raw) *raw = e->value;
    return true;
}

QStringList IniDocument::Sections() {
    std::lock_guard g(lock_);
    RefreshLocked();
    QStringList out;
    QHash<QString, bool> seen;
    for (size_t i = 1; i < blocks_.size(); ++i) {
        if (seen.contains(blocks_[i].fold)) continue;
        seen.insert(blocks_[i].fold, true);
        out << blocks_[i].name;
    }
    return out;
}

QStringList IniDocument::Keys(const QString& section) {
    std::lock_guard g(lock_);
    RefreshLocked();
    QStringList out;
    auto it = index_.constFind(IniFold(section));
    if (it == index_.cend()) return out;
    QHash<QString, bool> seen;
    for (int bi : *it)
        for (const Entry& e : blocks_[bi].entries) {
            if (e.kind != Entry::Key || seen.contains(e.fold)) continue;
            seen.insert(e.fold, true);
            out << e.key;
        }
    return out;
}

bool IniDocument::HasSection(const QString& section) {
    std::lock_guard g(lock_);
    RefreshLocked();
    return index_.contains(IniFold(section));
}

bool IniDocument::HasSectionOrBelow(const QString& prefix) {
    std::lock_guard g(lock_);
    RefreshLocked();
    const QString fold = IniFold(prefix);
    if (fold.isEmpty()) return true;
    const QString below = fold + u'\\';
    for (size_t i = 1; i < blocks_.size(); ++i)
        if (blocks_[i].fold == fold || blocks_[i].fold.startsWith(below)) return true;
    return false;
}

QStringList IniDocument::ChildrenOf(const QString& prefix) {
    std::lock_guard g(lock_);
    RefreshLocked();
    const QString fold = IniFold(prefix);
    const qsizetype skip = fold.isEmpty() ? 0 : fold.size() + 1;
    QStringList out;
    QHash<QString, bool> seen;
    for (size_t i = 1; i < blocks_.size(); ++i) {
        const Block& b = blocks_[i];
        if (!fold.isEmpty() && !b.fold.startsWith(fold + u'\\')) continue;
        const QString rest = b.name.mid(skip);
        const QString child = rest.section(u'\\', 0, 0);
        if (child.isEmpty() || seen.contains(child.toCaseFolded())) continue;
        seen.insert(child.toCaseFolded(), true);
        out << child;
    }
    return out;
}

IniDocument::Block& IniDocument::AppendSectionLocked(const QString& section, const QString& sectionFold) {
    // Separated from what comes before by one empty line, as editors do.
    Block& last = blocks_.back();
    const bool fileEmpty = blocks_.size() == 1 && last.entries.empty();
    if (!fileEmpty && (last.entries.empty() ? last.hasHeader : last.entries.back().kind != Entry::Blank)) {
        Entry blank;
        blank.kind = Entry::Blank;
        last.entries.push_back(blank);
    }
    Block b;
    b.hasHeader = true;
    b.name = IniTrim(OneLine(section));
    b.fold = sectionFold;
    blocks_.push_back(std::move(b));
    index_[sectionFold].push_back(int(blocks_.size()) - 1);
    return blocks_.back();
}

bool IniDocument::Set(const QString& section, const QString& key, const QString& value, QString* error) {
    std::lock_guard g(lock_);
    if (!WritableLocked(error)) return false;
    const QString sfold = IniFold(section), kfold = IniFold(key);
    const QString v = IniTrim(OneLine(value));
    if (Entry* e = FindLocked(sfold, kfold)) {
        // A line without '=' is a key too; giving it a value writes the '='.
        if (e->value == v && (e->edited || e->raw.contains(u'='))) return false;
        e->value = v;
        e->edited = true;
        Changed();
        return true;
    }
    Entry ne;
    ne.kind = Entry::Key;
    ne.key = IniTrim(OneLine(key));
    ne.fold = kfold;
    ne.value = v;
    ne.edited = true;
    auto it = index_.constFind(sfold);
    if (it == index_.cend()) {
        AppendSectionLocked(section, sfold).entries.push_back(std::move(ne));
    } else {
        // After the last key of the section's first block; comments and empty
        // lines that close the block stay after it.
        auto& entries = blocks_[it->front()].entries;
        size_t at = 0;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].kind == Entry::Key) at = i + 1;
        entries.insert(entries.begin() + qsizetype(at), std::move(ne));
    }
    Changed();
    return true;
}

bool IniDocument::AddSection(const QString& section, QString* error) {
    std::lock_guard g(lock_);
    if (!WritableLocked(error)) return false;
    const QString sfold = IniFold(section);
    if (index_.contains(sfold)) return false;
    AppendSectionLocked(section, sfold);
    Changed();
    return true;
}

bool IniDocument::Erase(const QString& section, QString* error) {
    std::lock_guard g(lock_);
    if (!WritableLocked(error)) return false;
    const QString sfold = IniFold(section);
    if (!index_.contains(sfold)) return false;
    std::erase_if(blocks_, [&](const Block& b) { return b.hasHeader && b.fold == sfold; });
    Reindex();
    Changed();
    return true;
}

bool IniDocument::EraseTree(const QString& prefix, QString* error) {
    std::lock_guard g(lock_);
    if (!WritableLocked(error)) return false;
    const QString fold = IniFold(prefix);
    const QString below = fold + u'\\';
    const size_t before = blocks_.size();
    std::erase_if(blocks_, [&](const Block& b) {
        return b.hasHeader && (fold.isEmpty() || b.fold == fold || b.fold.startsWith(below));
    });
    if (blocks_.size() == before) return false;
    Reindex();
    Changed();
    return true;
}

bool IniDocument::Remove(const QString& section, const QString& key, QString* error) {
    std::lock_guard g(lock_);
    if (!WritableLocked(error)) return false;
    auto it = index_.constFind(IniFold(section));
    if (it == index_.cend()) return false;
    const QString kfold = IniFold(key);
    for (int bi : *it) {
        auto& entries = blocks_[bi].entries;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].kind == Entry::Key && entries[i].fold == kfold) {
                entries.erase(entries.begin() + qsizetype(i));
                Changed();
                return true;
            }
    }
    return false;
}

bool IniDocument::Dirty() {
    std::lock_guard g(lock_);
    return dirty_;
}

QByteArray IniDocument::EncodeLocked() const {
    const QString text = Serialize();
    bool lossless = true;
    QByteArray bytes = EncodeCp1252(text, &lossless);
    // Windows-1252 would turn what it cannot hold into '?' on every line,
    // changed or not; a file that came as UTF-8 stays UTF-8 then.
    if (!lossless && cameAsUtf8_) bytes = text.toUtf8();
    return bytes;
}

bool IniDocument::Flush(QString* error) { return WriteOut(error, false); }

void IniDocument::FlushBehind() {
    QString error;
    (void)WriteOut(&error, true);
}

bool IniDocument::WriteOut(QString* error, bool behind) {
    std::lock_guard order(flushLock_);
    QByteArray bytes;
    uint64_t changes = 0;
    bool makeDir = false;
    {
        std::lock_guard g(lock_);
        // A caller that flushes is told of this flush's failure itself.
        if (!behind) writeBehindError_.clear();
        if (!dirty_) return true;
        // These very changes were tried since this background write was
        // scheduled; whoever tried was told how it went.
        if (behind && tried_ == changes_) return true;
        bytes = EncodeLocked();
        changes = changes_;
        tried_ = changes_;
        makeDir = createDir_;
    }
    if (makeDir) QDir().mkpath(QFileInfo(path_).absolutePath());  // a failure shows in the write
    QString why;
    const bool ok = WriteFileAtomic(path_, bytes, &why);
    {
        std::lock_guard g(lock_);
        if (ok) {
            if (changes_ == changes) dirty_ = false;
            stamp_ = CurrentStamp();
            writeBehindError_.clear();
        } else if (behind) {
            writeBehindError_ = why;
        }
    }
    // Null while the document is being destroyed.
    if (std::shared_ptr<IniDocument> self = weak_from_this().lock()) {
        if (ok)
            WriteBehindSaved(self);
        else
            WriteBehindKeepUnsaved(std::move(self));
    }
    if (!ok && error) *error = why;
    return ok;
}

QString IniDocument::TakeWriteBehindError() {
    std::lock_guard g(lock_);
    return std::exchange(writeBehindError_, QString());
}

void IniDocument::CreateDirectoryOnFlush() {
    std::lock_guard g(lock_);
    createDir_ = true;
}

}  // namespace platform::detail
