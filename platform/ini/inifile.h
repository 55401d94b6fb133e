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
// the file changes on the disk. Every write reaches the disk through
// WriteFileAtomic (temporary file, then rename); a write that changes nothing
// does not touch the file. Rewriting keeps the order of sections and keys and
// every line it did not change, comments included.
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
    // Writes what is still unsaved.
    virtual bool UpdateFile() = 0;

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
    // Off: changes stay in the shared document until UpdateFile, the
    // destructor, or another writer's write-through write.
    void SetWriteThrough(bool on);
    bool WriteThrough() const { return writeThrough_; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) override;
    bool WriteString(const QString& section, const QString& key, const QString& value) override;
    QStringList ReadSections() override;
    QStringList ReadSection(const QString& section) override;
    bool EraseSection(const QString& section) override;
    bool DeleteKey(const QString& section, const QString& key) override;
    bool SectionExists(const QString& section) override;
    bool ValueExists(const QString& section, const QString& key) override;
    bool UpdateFile() override;

private:
    bool AfterChange(bool changed, const QString& error);

    std::shared_ptr<detail::IniDocument> doc_;
    bool writeThrough_ = true;
    bool pending_ = false;
};

}  // namespace platform
