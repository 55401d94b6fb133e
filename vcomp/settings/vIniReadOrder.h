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
// A location text is a file name or a registry key (a text with "HK" at its
// first or second character), optionally followed by '|' and flags: "n" do
// not create (a missing file or key takes no part), "r" read-only.
//
// The store is thread-safe (one lock around it). A failed write asks the
// WriteErrorQuestion hook.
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

// An ini-file location. Writes are skipped while ReadOnly; the shared document
// of the file is written on every change.
class TvLocalIniFile : public platform::IniFile {
public:
    TvLocalIniFile(const QString& FileName, bool ReadOnly);
    bool ReadOnly;
    bool WriteString(const QString& Section, const QString& Key, const QString& Value) override;
};

// A registry-key location: section = subkey of the key, key = value name.
// The key is opened without creating it; the first write creates it, and a
// write whose key cannot be created is skipped.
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

    // Drops every built order and closes every open location.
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

private:
    platform::CustomIniFile* OpenLocation(const QString& Text);
    void WriteFailed(const QString& Message);

    mutable std::recursive_mutex FLock;
    bool FWriteAll = false;
    bool FCreateLocalIni = false;
    uint64_t FGeneration = 0;  // counts Resets
    QString FLastErrorMessage;
    TvMacroVarList FVars;
    std::map<QString, std::unique_ptr<TOneReadOrder>> FOrders;  // by order name
    // By location text, case-folded: file names and registry keys ignore case.
    std::map<QString, std::unique_ptr<platform::CustomIniFile>> FIniList;
};

// The question after a failed write. Text is the error message, a line break
// and "Stop showing errors?"; answering true (Yes to All, or any answer but
// Cancel) stops further questions. Without a hook (the default) nothing is
// asked and the answer is false; the program installs the message box of
// InstallWidgetDialogs.
using TWriteErrorQuestion = std::function<bool(const QString& Text)>;
void SetWriteErrorQuestion(TWriteErrorQuestion Question);

// The one store of the program. Made by InitGlobalReadOrder, which the main
// program calls first thing (and which the access functions below call when
// nothing has made it yet); freed by DoneGlobalReadOrder.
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
