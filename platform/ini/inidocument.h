// The shared in-memory form of one ini file. Internal to platform/ini.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::detail {

// Blanks and tabs (and a stray CR) off both ends; other white space, such as
// the no-break space, belongs to the value.
QString IniTrim(const QString& s);
QString IniFold(const QString& name);
// One pair of matching surrounding quotes off.
QString IniUnquote(const QString& raw);
// Why a value written under this section and key would read back under other
// names (a key that begins a section or a comment, or holds '='; a section
// name that holds ']'); empty when it reads back as written. The key must not
// be empty.
QString IniNameProblem(const QString& section, const QString& key);

// Locking: lock_ guards the content and is held only for work in memory (and
// for reading the file when it changed on the disk), never through a write to
// the disk. flushLock_ puts the writes of one file in order: a flush copies
// the content under lock_, lets go of it, writes, and takes lock_ again to
// mark what it wrote as saved. A change made meanwhile stays unsaved.
class IniDocument : public std::enable_shared_from_this<IniDocument> {
public:
    // The one document of the file at this resolved, absolute path.
    static std::shared_ptr<IniDocument> Open(const QString& resolvedPath);
    static void ReleaseUnused();
    ~IniDocument();  // writes unsaved changes

    QString Path() const { return path_; }
    bool ExistsOnDisk() const;

    // Raw trimmed value (quotes kept); false when the key is absent.
    bool Find(const QString& section, const QString& key, QString* raw);
    QStringList Sections();
    QStringList Keys(const QString& section);
    bool HasSection(const QString& section);
    // Every section whose name is prefix + '\' + something, and the prefix
    // itself: the subtree of a registry key.
    bool HasSectionOrBelow(const QString& prefix);
    // Immediate child names below prefix (registry subkeys).
    QStringList ChildrenOf(const QString& prefix);

    // Each answers whether the document changed. Nothing reaches the disk
    // until Flush. A file that exists but cannot be read is no empty
    // document: every change to it is refused (false, error says why).
    bool Set(const QString& section, const QString& key, const QString& value, QString* error);
    bool AddSection(const QString& section, QString* error);
    bool Erase(const QString& section, QString* error);
    bool EraseTree(const QString& prefix, QString* error);
    bool Remove(const QString& section, const QString& key, QString* error);

    bool Dirty();
    // Writes the document when it has unsaved changes, on the caller's
    // thread. A failure keeps the changes (the next flush writes them) and
    // is the caller's to report: it is not kept as a write-behind error.
    bool Flush(QString* error);
    // The background writer's flush: a failure is kept for
    // TakeWriteBehindError. Changes that a flush has tried already (and
    // told its caller about) are not tried again here.
    void FlushBehind();
    // The failure of the last background flush, if no flush has succeeded
    // or been reported since; taking it clears it.
    QString TakeWriteBehindError();
    // The file's directory is made at the flush when missing (the registry
    // files, on a fresh account).
    void CreateDirectoryOnFlush();

private:
    struct Entry {
        enum Kind { Blank, Comment, Key } kind = Blank;
        QString raw;  // the line as read; empty for a line made here
        QString key;
        QString fold;
        QString value;  // trimmed, quotes kept
        bool edited = false;
    };
    struct Block {
        bool hasHeader = false;
        QString raw;
        QString name;
        QString fold;
        std::vector<Entry> entries;
    };
    struct Stamp {
        bool exists = false;
        int statError = 0;  // a stat failure that does not mean "missing"
        int64_t mtimeNs = 0;
        int64_t size = 0;
        uint64_t inode = 0;
        uint64_t device = 0;
        bool operator==(const Stamp&) const = default;
    };

    explicit IniDocument(QString path);
    Stamp CurrentStamp() const;
    void RefreshLocked();
    // RefreshLocked, then false with error when the file cannot be read.
    bool WritableLocked(QString* error);
    void Changed();
    bool WriteOut(QString* error, bool behind);
    void Parse(const QString& text);
    void Reindex();
    QString Serialize() const;
    QByteArray EncodeLocked() const;
    Entry* FindLocked(const QString& sectionFold, const QString& keyFold);
    // A new section at the end of the file.
    Block& AppendSectionLocked(const QString& section, const QString& sectionFold);

    QString path_;
    std::mutex flushLock_;
    std::mutex lock_;
    std::vector<Block> blocks_;               // blocks_[0]: the lines before the first section
    QHash<QString, std::vector<int>> index_;  // folded section name -> its blocks
    Stamp stamp_;
    bool loaded_ = false;
    bool dirty_ = false;
    bool cameAsUtf8_ = false;  // the file on the disk is UTF-8 beyond plain ASCII
    bool cleaned_ = false;     // leftover temporary files looked for
    bool createDir_ = false;
    uint64_t changes_ = 0;  // counts changes, so a flush knows whether it saved the last
    uint64_t tried_ = 0;    // changes_ at the last write tried
    QString loadError_;     // why the existing file could not be read
    QString writeBehindError_;
};

}  // namespace platform::detail
