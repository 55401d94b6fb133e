// The settings store: every setting of the program is read and written through
// a read order, a named list of storage locations (ini files and registry
// keys). Reading takes the first location that holds the key; writing goes to
// the first location, or to all of them with WriteAll. The macro list Vars
// says which locations an order name stands for; "vini.ini" can extend it.
//
// Order names and what the default macros make of them:
//   U  current-user key, ini file in the start directory (only if it exists),
//      local-machine key, ini file in the program directory
//   P  as U with %SUBKEY% below the current-user key
//   L  the two ini files and the local-machine key
//   M  local-machine key and the program-directory ini file
//   G  the program-directory ini file alone
//   -  no location at all
// After start-up (UseProgramIniAsDefaultOrder) U is the program's own ini file
// alone.
//
// A location text is a registry key or a file name, optionally followed by
// '|' and flags: "n" do not create (a missing file or key takes no part), "r"
// read-only. It is a registry key only by its own form (IsRegistryLocation): a
// root name of RegistryRootOf at its start; everything else is a file, so an
// absolute path such as "/HKtest/x.ini" is a file.
//
// Threads and the disk. The store is thread-safe: one recursive lock (FLock)
// around its orders and locations. Its locations write behind:
//
// | what                        | how                                                  |
// |-----------------------------|------------------------------------------------------|
// | a write                     | changes the file's shared document at once, under    |
// |                             | the lock; readers of every thread see it at once     |
// | the disk                    | the background writer of platform/ini writes the     |
// |                             | changed files within 250 ms; Reset, Flush and        |
// |                             | DoneGlobalReadOrder write them on the caller's       |
// |                             | thread. None holds the lock through a file write    |
// | a failed write to the disk  | the changes stay and are written at the next flush   |
// | the question, LastError-    | on the thread of the store's caller, after the lock  |
// |  Message, OnWriteError      | is let go: a failure of the call itself at once; a   |
// |                             | failure of a background write at the next WriteString|
// |                             | (or Reset, Flush, DoneGlobalReadOrder), whichever    |
// |                             | thread makes it                                      |
//
// The background writer itself never asks, reports or waits on anybody, so a
// question hook that hands the question to the user-interface thread and waits
// there can never hold up a user-interface thread that is ending the program,
// and no thread waits for the lock while a dialog is open.
#pragma once

#include "platform/ini/inifile.h"
#include "platform/ini/registry.h"
#include "vcomp/text/vMacroStr.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// A stored value of exactly this text (the single byte 0xA7 in the files)
// counts as absent.
inline const QString IniAbsentValue = QStringLiteral("\u00A7");

// An ini-file location. Writes are skipped while ReadOnly; changes are written
// behind (the file is written within a moment, and when the object is freed).
class TvLocalIniFile : public platform::IniFile {
public:
    TvLocalIniFile(const QString& FileName, bool ReadOnly);
    bool ReadOnly;
    bool WriteString(const QString& Section, const QString& Key, const QString& Value) override;
};

// A registry-key location: section = subkey of the key, key = value name.
// The key is opened without creating it; the first write creates it, and a
// write whose key cannot be created is skipped. Written behind, as the
// ini-file location.
class TvRegistryIniFile : public platform::RegistryIniFile {
public:
    TvRegistryIniFile(platform::RegistryRoot RootKey, const QString& KeyPath, bool ReadOnly);
    const platform::RegistryRoot RootKey;
    const QString KeyPath;
    const bool Existed;  // whether the key existed when the location was made
    bool OpenedForWrite = false;
    bool ReadOnly;
    bool WriteString(const QString& Section, const QString& Key, const QString& Value) override;
};

// The locations of one order in reading order, by their location texts.
struct TOneReadOrder {
    QStringList Names;
    std::vector<platform::CustomIniFile*> Locations;  // owned by the store's TIniList
    int Count() const { return int(Locations.size()); }
};

// The root named at the start of a registry path; the rest of the path goes to
// Path. Without a known root name: the current user, and the path whole.
platform::RegistryRoot RegistryRootOf(const QString& Location, QString* Path);
// A location text (without its flags) that names a registry key: a root name
// of RegistryRootOf, case as listed, alone or followed by '\' or '/', at the
// start or after one leading '\'. A text that begins with '/' is an absolute
// file name.
bool IsRegistryLocation(const QString& Location);

class TIniReadOrder {
public:
    using TNotifyEvent = std::function<void(TIniReadOrder* Sender)>;

    TIniReadOrder();
    virtual ~TIniReadOrder();
    TIniReadOrder(const TIniReadOrder&) = delete;
    TIniReadOrder& operator=(const TIniReadOrder&) = delete;

    bool WriteAll() const { return FWriteAll; }
    virtual void SetWriteAll(bool Value);
    bool CreateLocalIni() const { return FCreateLocalIni; }
    void SetCreateLocalIni(bool Value);  // rebuilds the store
    TNotifyEvent OnWriteError;
    std::atomic<bool> StopShowingErrors{false};
    QString LastErrorMessage() const;
    TvMacroVarList& Vars() { return FVars; }

    // Drops every built order and closes every open location, writing what
    // they left unsaved (on this thread, after the lock is let go).
    virtual void Reset();
    // The built order: an empty or blank name means "U"; "-" gives none (null).
    // Valid until the next Reset.
    virtual TOneReadOrder* GetOrder(const QString& Name);
    virtual void ClearOrders();
    // Called when a macro is added or changes value.
    virtual void Changed();
    virtual void LoadConfig(const QString& FileName);
    // Sets %LOCALDIR%, the start directory of the orders.
    virtual void SetLocalDir(const QString& Dir);
    virtual QString ReadString(const QString& Order, const QString& Section, const QString& Key,
                               const QString& Default);
    virtual void WriteString(const QString& Order, const QString& Section, const QString& Key, const QString& Value);
    void SetVar(const QString& Name, const QString& Value);
    // Writes the changed files of the open locations now, on this thread (the
    // lock let go), and asks about each that fails; answers their messages.
    // Done at exit by DoneGlobalReadOrder.
    QStringList Flush();

private:
    using TLocation = std::unique_ptr<platform::CustomIniFile>;
    // What a call leaves for after the lock: locations to write and free,
    // failures to ask about and report.
    struct TAfterLock {
        std::vector<TLocation> Retired;
        QStringList Errors;
    };
    // FLock, counted, so that the outermost holder takes what is left for
    // after the lock (when After is given).
    class TLocked {
    public:
        TLocked(const TIniReadOrder* Store, TAfterLock* After);
        ~TLocked();
        TLocked(const TLocked&) = delete;
        TLocked& operator=(const TLocked&) = delete;

    private:
        TIniReadOrder* FStore;
        TAfterLock* FAfter;
    };

    platform::CustomIniFile* OpenLocation(const QString& Text, bool Registry);
    // Takes the failures of background writes of the open locations.
    void TakeWriteBehindErrorsLocked();
    // Outside the lock: writes and frees the retired locations, then asks
    // about and reports every failure.
    void FinishAfterLock(TAfterLock& After);
    void WriteFailed(const QString& Message);

    mutable std::recursive_mutex FLock;
    mutable int FDepth = 0;  // how deep the thread holding FLock holds it
    bool FWriteAll = false;
    bool FCreateLocalIni = false;
    QString FLastErrorMessage;
    TvMacroVarList FVars;
    std::map<QString, std::unique_ptr<TOneReadOrder>> FOrders;  // by order name
    // By kind and location text, case-folded: file names and registry keys
    // ignore case.
    std::map<QString, TLocation> FIniList;
    // Left for the outermost holder of the lock to take.
    std::vector<TLocation> FRetired;
    QStringList FPendingErrors;
};

// The question after a failed write. Text is the error message, a line break
// and "Stop showing errors?"; answering true (Yes to All, or any answer but
// Cancel) stops further questions. Without a hook (the default) nothing is
// asked and the answer is false; the program installs the message box of
// InstallWidgetDialogs. Asked on the thread of the store's caller and never
// while the store's lock is held; a hook may hand it to another thread and
// wait for the answer there.
using TWriteErrorQuestion = std::function<bool(const QString& Text)>;
void SetWriteErrorQuestion(TWriteErrorQuestion Question);

// The one store of the program. Made by InitGlobalReadOrder, which the main
// program calls first thing (and which the access functions below call when
// nothing has made it yet); freed by DoneGlobalReadOrder, which first writes
// every changed file (Flush) and asks about failures on the calling thread.
// As the windows may be gone by then, each such failure also goes to the
// error reporter (platform::ReportError): a setting lost at the end is never
// silent.
extern TIniReadOrder* GlobalReadOrder;
// Makes the store, reads "vini.ini" (start directory first, then the program
// directory) and makes the program's own ini file the default order.
void InitGlobalReadOrder();
void DoneGlobalReadOrder();
// While true every read answers its default and every write is dropped.
extern std::atomic<bool> ReadOrderDisabled;

// The default order "U" becomes the program's own ini file alone: the one in
// the start directory when it exists there, else the one in the program
// directory. Overrides a "U" that "vini.ini" gave; other macros stay.
void UseProgramIniAsDefaultOrder(TIniReadOrder& Store);
// Makes the program directory the current directory; the start directory
// stays in %LOCALDIR%.
void InitSDir();

// The file behind a settings name (".ini", ".sec", ".prg", ".ctr", ...):
//   ".ext" (no path)  the program's name with that extension
//   with '\' or '/'   returned as given
//   "-"               empty: no storage
//   empty             the program's name (cut at its first '.')
// A name without extension gets DefaultExt. The file in the current directory
// when it exists there, else in the program directory.
QString IniFileName(const QString& Name, const QString& DefaultExt);

// Default, or the ini object's value when Ini is given and Section and Key
// are not empty; Ini is deleted afterwards when FreeIt.
QString IniReadStr(platform::CustomIniFile* Ini, const QString& Section, const QString& Key, const QString& Default,
                   bool FreeIt);
void IniWriteStr(platform::CustomIniFile* Ini, const QString& Section, const QString& Key, const QString& Value,
                 bool FreeIt);

QString IniReadOrderString(const QString& Order, const QString& Section, const QString& Key, const QString& Default);
// The text read with an empty default, converted; Default when it is no integer.
int IniReadOrderInteger(const QString& Order, const QString& Section, const QString& Key, int Default);
void IniReadOrderWrite(const QString& Order, const QString& Section, const QString& Key, const QString& Value);
