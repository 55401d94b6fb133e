// Ini files with the platform's profile semantics.
//
// | rule            | behaviour                                                     |
// |-----------------|---------------------------------------------------------------|
// | names           | section and key names compare without regard to case; the     |
// |                 | spelling first written is kept in the file                    |
// | blanks          | names and values are trimmed of blanks and tabs               |
// | quotes          | one pair of surrounding quotes (both '"' or both '\'') is      |
// |                 | dropped when a value is read; written values are not quoted   |
// | comments        | a line whose first non-blank character is ';' is a comment    |
// | line without =  | a key with an empty value                                     |
// | lines before    | kept, but belong to no section                                |
// |  the first [ ]  |                                                               |
// | repeated names  | the first occurrence answers; a section that appears twice is |
// |                 | one section                                                   |
// | line breaks     | a CR or LF inside a written value becomes a blank, so a value |
// |                 | can never start a new key or section                          |
// | integers        | decimal, or hexadecimal after "$" or "0x"; anything else gives |
// |                 | the default                                                   |
// | booleans        | read as an integer, non-zero is true; written as "1" or "0"   |
// | encoding        | read as UTF-8 when valid, else Windows-1252; written in       |
// |                 | Windows-1252 with CRLF                                        |
//
// One document per file in the process: every IniFile of one file (any
// spelling of its name, any thread) shares it, so two writers never overwrite
// each other's keys. A document that has no unsaved changes is read again when
// the file changes on the disk. Rewriting keeps the order of sections and keys
// and every line it did not change, comments included; a write that changes
// nothing does not touch the file.
//
// | write mode           | a change                  | reaches the disk                     |
// |----------------------|---------------------------|--------------------------------------|
// | write-through (the   | is in the shared document | before the write returns; a failure  |
// |  default)            | at once                   | is the write's answer                |
// | write-behind         | is in the shared document | from the background writer within    |
// |  (SetWriteThrough    | at once: every reader, of | 250 ms (kIniWriteBehindDelayMs after |
// |  off)                | any thread, sees it       | the first unsaved change, then the   |
// |                      |                           | write); and at UpdateFile, when the  |
// |                      |                           | object is freed, and FlushIniFiles   |
//
// Every write goes through WriteFileAtomic (temporary file, then rename), so
// an interrupted write leaves the old file whole. A failed write keeps the
// changes in the document: the next write of the file, of either mode, takes
// them along, and FlushIniFiles tries every such file again. A background
// write that fails is kept for TakeWriteBehindError: the background writer
// never reports, asks or calls back, so nothing can wait on it but a write in
// progress. No lock that readers need is held through a write to the disk.
//
// A file that exists but cannot be read reads as empty (every read answers
// its default), and every change to it is refused with the system's reason,
// so it is never replaced by a file that lacks its keys.
//
// The file objects themselves belong to one thread at a time; the documents
// behind them are shared safely between threads.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

namespace detail {
class IniDocument;
}

// The common interface of ini files and the registry stand-in.
class CustomIniFile {
public:
    virtual ~CustomIniFile();

    virtual QString FileName() const = 0;
    virtual QString ReadString(const QString& section, const QString& key, const QString& defaultValue) = 0;
    // false when the value cannot be stored; LastError then says why.
    virtual bool WriteString(const QString& section, const QString& key, const QString& value) = 0;
    // Section names in file order.
    virtual QStringList ReadSections() = 0;
    // The key names of a section in file order.
    virtual QStringList ReadSection(const QString& section) = 0;
    virtual bool EraseSection(const QString& section) = 0;
    virtual bool DeleteKey(const QString& section, const QString& key) = 0;
    virtual bool SectionExists(const QString& section) = 0;
    virtual bool ValueExists(const QString& section, const QString& key);
    // Writes what is still unsaved, on the caller's thread.
    virtual bool UpdateFile() = 0;
    // The failure of a background write of this object's file that nobody
    // has been told of; empty when none. Taking it clears it.
    virtual QString TakeWriteBehindError();

    int ReadInteger(const QString& section, const QString& key, int defaultValue);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool ReadBool(const QString& section, const QString& key, bool defaultValue);
    bool WriteBool(const QString& section, const QString& key, bool value);
    // "key=value" per key, values read as ReadString reads them.
    QStringList ReadSectionValues(const QString& section);

    QString LastError() const { return lastError_; }

protected:
    QString lastError_;
};

// Lets go of every shared document that no file object holds and that has
// nothing unsaved (the next open reads the file again). Done on its own once
// many are open; for callers that open very many files, such as fuzzers.
void ReleaseUnusedIniDocuments();

// The delay from a file's first unsaved write-behind change to its background
// write.
inline constexpr int kIniWriteBehindDelayMs = 100;
// Writes now, on the caller's thread, every file that write-behind changed and
// that is not on the disk yet (scheduled, or left by a failed write), after a
// background write in progress has ended. One message per file that could not
// be written; its changes stay for the next try. For the end of the program.
QStringList FlushIniFiles();
// Waits until the background writer has nothing scheduled and nothing in
// progress; false after timeoutMs. For tests and measurements.
bool WaitForIniWriteBehind(int timeoutMs);
// The delay for files scheduled afterwards, and at most this long for those
// already scheduled; for tests (a long delay holds the background writes
// back).
void SetIniWriteBehindDelay(int ms);

// The integer reading of ReadInteger, for callers that hold the text.
bool ParseIniInteger(const QString& text, int* value);

class IniFile : public CustomIniFile {
public:
    // The name is resolved as ResolvePath does (relative to the program
    // directory, '\' as '/', case-insensitive fallback). Opening never fails:
    // a missing file is an empty document until the first write creates it.
    explicit IniFile(const QString& fileName);
    ~IniFile() override;  // writes what this object left unsaved
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    QString FileName() const override;
    bool Exists() const;  // on the disk

    // On (the default): every change is on the disk before the write returns.
    // Off: write-behind (see above). Turning it on writes what is unsaved.
    void SetWriteThrough(bool on);
    bool WriteThrough() const { return writeThrough_; }
    // A missing directory of the file is made when the file is written (a
    // failure shows in that write), for every writer of the file from then on.
    void CreateDirectoryOnWrite();

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) override;
    bool WriteString(const QString& section, const QString& key, const QString& value) override;
    QStringList ReadSections() override;
    QStringList ReadSection(const QString& section) override;
    bool EraseSection(const QString& section) override;
    bool DeleteKey(const QString& section, const QString& key) override;
    bool SectionExists(const QString& section) override;
    bool ValueExists(const QString& section, const QString& key) override;
    bool UpdateFile() override;
    QString TakeWriteBehindError() override;

private:
    bool AfterChange(bool changed, const QString& error);

    std::shared_ptr<detail::IniDocument> doc_;
    bool writeThrough_ = true;
    bool pending_ = false;
};

}  // namespace platform
