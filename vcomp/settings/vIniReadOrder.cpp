/*
 * Looks settings up along an ordered chain of INI files and registry keys. GetOrder expands an
 * order name through macros into locations and caches the result, OpenLocation shares one object
 * among orders that use the same location text, and Reset drops both caches whenever a variable
 * changes. Reads stop at the first location that has the key; writes go to the first location, or
 * to all of them with WriteAll. Work under the store's lock only changes memory, while saving
 * retired locations and reporting errors wait in a TAfterLock until FinishAfterLock.
 */
#include "vcomp/settings/vIniReadOrder.h"

#include "platform/kernel/report.h"
#include "platform/text/paths.h"

#include <QDir>
#include <QFileInfo>

// Made on first use by InitGlobalReadOrder and deleted by DoneGlobalReadOrder. A helper such as
// IniReadOrderString called after that creates a new store.
TIniReadOrder* GlobalReadOrder = nullptr;
// While true, reads return their default and writes are dropped without an error.
std::atomic<bool> ReadOrderDisabled{false};

namespace {

std::mutex g_questionLock;
TWriteErrorQuestion g_question;
std::mutex g_globalLock;

bool AskWriteErrorQuestion(const QString& Text) {
    TWriteErrorQuestion q;
    {
        std::lock_guard g(g_questionLock);
        // Copied under the lock and called outside it, so the question may stay open for long, or
        // replace itself, without blocking. With no question set the answer is false and errors go
        // on being shown.
        q = g_question;
    }
    return q && q(Text);
}

QString Fold(const QString& s) { return s.toCaseFolded(); }

bool FileThere(const QString& path) { return QFileInfo::exists(platform::ResolvePath(path)); }

// Cuts only the last suffix, unlike ProgramNameForFiles: "tool.v2.exe" gives "tool.v2" here and
// "tool" there.
QString ProgramBaseName() { return QFileInfo(platform::ProgramFileName()).completeBaseName(); }

// The name given to the main program's executable; the first '.' and up to
// ten characters after it off, as the stored settings files are named.
QString ProgramNameForFiles() {
    QString name = platform::ProgramFileName();
    const qsizetype dot = name.indexOf(u'.');
    // The ten characters include the dot, so a longer tail leaves a rest: "app.abcdefghijkl"
    // becomes "appjkl".
    if (dot >= 0) name.remove(dot, 10);
    return name;
}

struct RootName {
    const char* name;
    platform::RegistryRoot root;
};
// Matched case-sensitively against the whole first part of a location, so the order of the entries
// does not matter.
constexpr RootName kRoots[] = {
    {"HKEY_LOCAL_MACHINE", platform::RegistryRoot::LocalMachine},
    {"HKLM", platform::RegistryRoot::LocalMachine},
    {"Machine", platform::RegistryRoot::LocalMachine},
    {"HKEY_CLASSES_ROOT", platform::RegistryRoot::ClassesRoot},
    {"HKCR", platform::RegistryRoot::ClassesRoot},
    {"HKEY_CURRENT_USER", platform::RegistryRoot::CurrentUser},
    {"HKCU", platform::RegistryRoot::CurrentUser},
    {"User", platform::RegistryRoot::CurrentUser},
    {"HKEY_USERS", platform::RegistryRoot::Users},
    {"HKU", platform::RegistryRoot::Users},
    {"Users", platform::RegistryRoot::Users},
    {"HKEY_CURRENT_CONFIG", platform::RegistryRoot::CurrentConfig},
    {"HKCC", platform::RegistryRoot::CurrentConfig},
    {"HKEY_DYN_DATA", platform::RegistryRoot::DynData},
    {"HKDD", platform::RegistryRoot::DynData},
};

TIniReadOrder& Global() {
    InitGlobalReadOrder();
    return *GlobalReadOrder;
}

}  // namespace

void SetWriteErrorQuestion(TWriteErrorQuestion Question) {
    std::lock_guard g(g_questionLock);
    g_question = std::move(Question);
}

// ---- locations -------------------------------------------------------------

TvLocalIniFile::TvLocalIniFile(const QString& FileName, bool ReadOnly)
    : platform::IniFile(FileName), ReadOnly(ReadOnly) {
    // Keeps writes in memory, since WriteString of the store runs under its lock and must not wait
    // for the disk.
    SetWriteThrough(false);
}

bool TvLocalIniFile::WriteString(const QString& Section, const QString& Key, const QString& Value) {
    // Reported as success so that no error is raised. The location still counts as written: with
    // WriteAll off, the store does not go on to the next one.
    if (ReadOnly) return true;
    return platform::IniFile::WriteString(Section, Key, Value);
}

TvRegistryIniFile::TvRegistryIniFile(platform::RegistryRoot RootKey, const QString& KeyPath, bool ReadOnly)
    : platform::RegistryIniFile(RootKey, KeyPath),
      RootKey(RootKey),
      KeyPath(platform::NormalizeRegistryPath(KeyPath)),
      Existed(KeyExists()),
      ReadOnly(ReadOnly) {
    SetWriteThrough(false);
}

bool TvRegistryIniFile::WriteString(const QString& Section, const QString& Key, const QString& Value) {
    if (ReadOnly) return true;
    if (!OpenedForWrite) {
        // A key that cannot be created leaves the location readable; this
        // write is skipped and the next one tries again.
        if (!CreateKey()) return true;
        OpenedForWrite = true;
    }
    return platform::RegistryIniFile::WriteString(Section, Key, Value);
}

// "HKCU\software\x" gives CurrentUser and the path "software\x". Without a known root the whole
// text is the path, under CurrentUser. At most one leading backslash is dropped.
platform::RegistryRoot RegistryRootOf(const QString& Location, QString* Path) {
    QString p = Location;
    if (p.startsWith(u'\\')) p.remove(0, 1);
    const qsizetype sep = p.indexOf(u'\\');
    const QString head = sep < 0 ? p : p.left(sep);
    for (const RootName& r : kRoots) {
        if (head == QLatin1String(r.name)) {
            if (Path) *Path = sep < 0 ? QString() : p.mid(sep + 1);
            return r.root;
        }
    }
    if (Path) *Path = p;
    return platform::RegistryRoot::CurrentUser;
}

// Also stops at '/', because GetOrder asks before it turns slashes round. The first part alone
// decides, so even "User\x.ini" counts as a registry location.
bool IsRegistryLocation(const QString& Location) {
    QString p = Location;
    if (p.startsWith(u'\\')) p.remove(0, 1);
    qsizetype end = 0;
    while (end < p.size() && p.at(end) != u'\\' && p.at(end) != u'/') ++end;
    const QStringView head = QStringView(p).left(end);
    for (const RootName& r : kRoots)
        if (head == QLatin1String(r.name)) return true;
    return false;
}

// ---- the lock --------------------------------------------------------------

TIniReadOrder::TLocked::TLocked(const TIniReadOrder* Store, TAfterLock* After)
    : FStore(const_cast<TIniReadOrder*>(Store)), FAfter(After) {
    FStore->FLock.lock();
    ++FStore->FDepth;
}

TIniReadOrder::TLocked::~TLocked() {
    // Only the outermost guard hands work over. In SetVar the change handler calls Reset one level
    // deeper; the guard there leaves FRetired alone, so Reset's own FinishAfterLock finds nothing
    // and SetVar's does the saving after the lock is released. An outermost guard with a null
    // FAfter leaves the work queued for a later one.
    if (--FStore->FDepth == 0 && FAfter) {
        for (TLocation& l : FStore->FRetired) FAfter->Retired.push_back(std::move(l));
        FStore->FRetired.clear();
        FAfter->Errors += std::exchange(FStore->FPendingErrors, QStringList());
    }
    FStore->FLock.unlock();
}

// Call with the lock held: it walks FIniList and fills FPendingErrors.
void TIniReadOrder::TakeWriteBehindErrorsLocked() {
    for (auto& [key, loc] : FIniList)
        if (const QString e = loc->TakeWriteBehindError(); !e.isEmpty()) FPendingErrors << e;
}

// To be called once the caller's guard is gone, because it writes to disk and may ask the user.
// Equal messages are reported once.
void TIniReadOrder::FinishAfterLock(TAfterLock& After) {
    for (TLocation& loc : After.Retired) {
        if (!loc->UpdateFile()) After.Errors << loc->LastError();
        loc.reset();
    }
    After.Retired.clear();
    After.Errors.removeDuplicates();
    for (const QString& e : std::exchange(After.Errors, QStringList())) WriteFailed(e);
}

void TIniReadOrder::WriteFailed(const QString& Message) {
    // Stopping only silences the question. The message is still recorded and OnWriteError still
    // runs.
    if (!StopShowingErrors) {
        if (AskWriteErrorQuestion(Message + u'\n' + QStringLiteral("Stop showing errors?"))) StopShowingErrors = true;
    }
    {
        TLocked g(this, nullptr);
        FLastErrorMessage = Message;
    }
    if (OnWriteError) OnWriteError(this);
}

// ---- the store -------------------------------------------------------------

TIniReadOrder::TIniReadOrder() {
    FVars.DefaultValue = QString();
    FVars.MinNameLength = 1;
    FVars.LetterLength = 6;
    FVars.Separator = QStringLiteral(";");

    // Upper-case names are chains of the lower-case ones and "I", and case tells them apart. "U"
    // is "uimI": the user's registry key, the INI in the local directory, the machine's key, then
    // the INI in the program directory. The ';' ending each location keeps the joined parts
    // separable, and "|n" leaves out a file that does not exist.
    const std::pair<const char*, const char*> letters[] = {
        {"U", "uimI"},
        {"P", "pimI"},
        {"L", "imI"},
        {"M", "mI"},
        {"G", "I"},
        {"u", "%HKCU%;"},
        {"p", "%HKCU%\\%SUBKEY%;"},
        {"i", "%LOCALDIR%\\%PROGNAME%.ini|n;"},
        {"m", "%HKLM%;"},
        {"I", "%PROGDIR%\\%PROGNAME%.ini;"},
    };
    for (const auto& [name, value] : letters) FVars.SetValue(QString::fromLatin1(name), QString::fromLatin1(value));

    QString company = QStringLiteral("Vilo");
    // A further store takes over the company name set in the global one. While the global store
    // itself is being constructed the pointer is still null, so the built-in name applies.
    if (GlobalReadOrder && GlobalReadOrder != this && GlobalReadOrder->FVars.IndexOf("%COMPANY%") >= 0)
        company = GlobalReadOrder->FVars.GetValue("%COMPANY%");
    FVars.SetValue("%COMPANY%", company);
    FVars.SetValue("%PROGNAME%", ProgramBaseName());
    FVars.SetValue("%SUBKEY%", QString());
    FVars.SetValue("%HKCU%", "HKEY_CURRENT_USER\\software\\%COMPANY%\\%PROGNAME%");
    FVars.SetValue("%HKLM%", "HKEY_LOCAL_MACHINE\\software\\%COMPANY%\\%PROGNAME%");
    FVars.SetValue("%PROGDIR%", platform::ProgramDir() + u'/');
    FVars.SetValue("%LOCALDIR%", QDir::currentPath());

    // Connected after the defaults are in place, so that setting them does not reset the store
    // each time.
    FVars.OnChange = [this](TvMacroVarList&, int) { Changed(); };
    Reset();
}

TIniReadOrder::~TIniReadOrder() {
    FVars.OnChange = nullptr;
    std::vector<TLocation> locations;
    {
        TLocked g(this, nullptr);
        // Orders hold plain pointers into FIniList and must go first. The locations are moved out
        // here and destroyed after the lock is released.
        FOrders.clear();
        for (auto& [key, loc] : FIniList) locations.push_back(std::move(loc));
        FIniList.clear();
        for (TLocation& loc : FRetired) locations.push_back(std::move(loc));
        FRetired.clear();
    }
    // A failed save is not collected here; call Flush beforehand to learn of failures.
    locations.clear();  // each writes what it left unsaved
}

void TIniReadOrder::SetWriteAll(bool Value) {
    TLocked g(this, nullptr);
    FWriteAll = Value;
}

void TIniReadOrder::SetCreateLocalIni(bool Value) {
    TAfterLock after;
    {
        TLocked g(this, &after);
        FCreateLocalIni = Value;
        Reset();
    }
    FinishAfterLock(after);
}

QString TIniReadOrder::LastErrorMessage() const {
    TLocked g(this, nullptr);
    return FLastErrorMessage;
}

void TIniReadOrder::Reset() {
    TAfterLock after;
    {
        TLocked g(this, &after);
        // The orders go before the locations they point to. Pointers from GetOrder or OpenLocation
        // must not be used after a reset.
        ClearOrders();
        // Retired rather than destroyed, so that unsaved values are written by FinishAfterLock
        // without holding up other threads.
        for (auto& [key, loc] : FIniList) FRetired.push_back(std::move(loc));
        FIniList.clear();
    }
    FinishAfterLock(after);
}

void TIniReadOrder::ClearOrders() {
    TLocked g(this, nullptr);
    FOrders.clear();
}

void TIniReadOrder::Changed() { Reset(); }

void TIniReadOrder::SetVar(const QString& Name, const QString& Value) {
    TAfterLock after;
    {
        TLocked g(this, &after);
        FVars.SetValue(Name, Value);
    }
    FinishAfterLock(after);
}

QStringList TIniReadOrder::Flush() {
    QStringList files;
    {
        TLocked g(this, nullptr);
        for (const auto& [key, loc] : FIniList) files << loc->FileName();
    }
    files.removeDuplicates();
    TAfterLock after;
    // The files by name, through objects of this thread: the locations
    // themselves are for holders of the lock only.
    for (const QString& f : files) {
        platform::IniFile file(f);
        if (!file.UpdateFile()) after.Errors << file.LastError();
    }
    {
        // What failed in the background meanwhile, and was not written now.
        TLocked g(this, &after);
        // The guard's destructor moves these into after.Errors, so the list copied below includes
        // them.
        TakeWriteBehindErrorsLocked();
    }
    // Copied before FinishAfterLock, which empties the list.
    QStringList failed = after.Errors;
    failed.removeDuplicates();
    FinishAfterLock(after);
    return failed;
}

// Trailing slashes are removed but a lone "/" stays: "/data/" becomes "/data". Setting the
// variable resets the orders.
void TIniReadOrder::SetLocalDir(const QString& Dir) {
    QString d = platform::FromStoredName(Dir);
    while (d.size() > 1 && d.endsWith(u'/')) d.chop(1);
    SetVar("%LOCALDIR%", d);
}

void TIniReadOrder::LoadConfig(const QString& FileName) {
    TAfterLock after;
    {
        // One outer guard covers the flags, the variables and the resets they cause, so the saving
        // is done once at the end. The name "-" gives no file, and then only the reset happens.
        TLocked g(this, &after);
        const QString file = IniFileName(FileName, ".ini");
        if (!file.isEmpty()) {
            {
                platform::IniFile ini(file);
                FWriteAll = ini.ReadBool("IniReadOrder", "WriteAll", FWriteAll);
                FCreateLocalIni = ini.ReadBool("IniReadOrder", "CreateLocalIni", FCreateLocalIni);
            }
            FVars.LoadSection(file, "IniReadOrderVars");
        }
        Reset();
    }
    FinishAfterLock(after);
}

platform::CustomIniFile* TIniReadOrder::OpenLocation(const QString& Text, bool Registry) {
    // The prefix keeps a registry key and a file of the same text apart. The flags are part of the
    // key, so "x.ini" and "x.ini|n" are separate entries.
    const QString key = (Registry ? QStringLiteral("R:") : QStringLiteral("F:")) + Fold(Text);
    if (auto it = FIniList.find(key); it != FIniList.end()) return it->second.get();

    // Flags follow the bar in any order and case: "x.ini|nR" is both not created and read-only.
    const qsizetype bar = Text.indexOf(u'|');
    const QString location = bar < 0 ? Text : Text.left(bar);
    const QString flags = bar < 0 ? QString() : Text.mid(bar + 1);
    const bool noCreate = flags.contains(u'n', Qt::CaseInsensitive);
    const bool readOnly = flags.contains(u'r', Qt::CaseInsensitive);

    TLocation loc;
    if (Registry) {
        QString path;
        const platform::RegistryRoot root = RegistryRootOf(location, &path);
        auto reg = std::make_unique<TvRegistryIniFile>(root, path, readOnly);
        // The null is not stored in FIniList, but the order built without this location is cached.
        // A key created later is therefore seen by that order only after a reset; the same holds
        // for files below.
        if (!reg->Existed && noCreate) return nullptr;
        loc = std::move(reg);
    } else {
        const QString file = IniFileName(location, ".ini");
        if (file.isEmpty()) return nullptr;
        const QString resolved = platform::ResolvePath(file);
        const bool exists = QFileInfo::exists(resolved);
        if (!exists && noCreate) return nullptr;
        // An existing write-protected file is treated as read-only, so writes to it are skipped
        // instead of failing each time.
        auto ini = std::make_unique<TvLocalIniFile>(file, readOnly || (exists && platform::IsWriteProtected(resolved)));
        // Made with the file, outside the lock; a failure shows at that write.
        if (!exists) ini->CreateDirectoryOnWrite();
        loc = std::move(ini);
    }
    platform::CustomIniFile* raw = loc.get();
    FIniList.emplace(key, std::move(loc));
    return raw;
}

// Callers that use the result must hold the lock themselves, since a reset frees it. An empty name
// means "U"; "-" means no storage and gives null.
TOneReadOrder* TIniReadOrder::GetOrder(const QString& Name) {
    TLocked g(this, nullptr);
    QString name = Name.trimmed();
    if (name.isEmpty()) name = QStringLiteral("U");
    if (name == QLatin1String("-")) return nullptr;
    // Order names are macro names, which are told apart by case ("U", "u").
    const QString key = name;
    if (auto it = FOrders.find(key); it != FOrders.end()) return it->second.get();

    QString expanded;
    FVars.Expand(name, expanded);  // a definition that cut off leaves its part out
    auto order = std::make_unique<TOneReadOrder>();
    QStringList seen;
    const QString seps = FVars.Separator.isEmpty() ? QStringLiteral(";") : FVars.Separator;
    QStringList parts{expanded};
    // Each character of Separator splits on its own: with ";," the text "a;b,c" gives a, b and c.
    for (QChar sep : seps) {
        QStringList next;
        for (const QString& p : parts) next += p.split(sep);
        parts = next;
    }
    for (QString text : parts) {
        text = text.trimmed();
        // The kind comes from the text as written: "/HKCU/x.ini" is a file,
        // though it reads "\HKCU\x.ini" once '/' is '\'.
        const bool registry = IsRegistryLocation(text.section(u'|', 0, 0));
        text.replace(u'/', u'\\');
        QString collapsed;
        // Joined macros can double the separator: "/opt/app/" followed by "\app.ini" reads
        // "\opt\app\\app.ini" at this point and "\opt\app\app.ini" afterwards.
        for (QChar c : text)
            if (!(c == u'\\' && collapsed.endsWith(u'\\'))) collapsed += c;
        text = collapsed;
        if (text.isEmpty()) continue;
        const QString seenKey = (registry ? QStringLiteral("R:") : QStringLiteral("F:")) + text;
        // A repeated location keeps its first place, which decides its precedence.
        if (seen.contains(seenKey, Qt::CaseInsensitive)) continue;
        seen << seenKey;
        if (platform::CustomIniFile* loc = OpenLocation(text, registry)) {
            order->Names << text;
            order->Locations.push_back(loc);
        }
    }
    TOneReadOrder* raw = order.get();
    FOrders.emplace(key, std::move(order));
    return raw;
}

QString TIniReadOrder::ReadString(const QString& Order, const QString& Section, const QString& Key,
                                  const QString& Default) {
    if (ReadOrderDisabled || Section.isEmpty() || Key.isEmpty() || Order.trimmed() == QLatin1String("-"))
        return Default;
    TLocked g(this, nullptr);
    TOneReadOrder* order = GetOrder(Order);
    if (!order) return Default;
    for (platform::CustomIniFile* loc : order->Locations) {
        // The marker tells a missing key from a stored empty value: an empty value ends the search
        // and is returned instead of Default.
        const QString v = loc->ReadString(Section, Key, IniAbsentValue);
        if (v != IniAbsentValue) return v;
    }
    return Default;
}

void TIniReadOrder::WriteString(const QString& Order, const QString& Section, const QString& Key,
                                const QString& Value) {
    if (ReadOrderDisabled || Section.isEmpty() || Key.isEmpty() || Order.trimmed() == QLatin1String("-")) return;
    TAfterLock after;
    {
        TLocked g(this, &after);
        if (TOneReadOrder* order = GetOrder(Order)) {
            for (platform::CustomIniFile* loc : order->Locations) {
                // Only the document changes here; the disk comes later.
                if (!loc->WriteString(Section, Key, Value)) FPendingErrors << loc->LastError();
                // Leaves after the first location even if that write failed; there is no fallback
                // to the next one.
                if (!FWriteAll) break;
            }
        }
        TakeWriteBehindErrorsLocked();
    }
    FinishAfterLock(after);
}

// ---- start-up --------------------------------------------------------------

void UseProgramIniAsDefaultOrder(TIniReadOrder& Store) {
    const QString name = ProgramBaseName() + QStringLiteral(".ini");
    const QString local = platform::StartDir() + u'/' + name;
    // Replaces the whole "U" chain by one file, the one in the start directory if it exists, else
    // the one in the program directory.
    Store.SetVar("U", FileThere(local) ? local : platform::ProgramDir() + u'/' + name);
}

void InitGlobalReadOrder() {
    // Held through the whole set-up, so nothing called here may come back through Global(): the
    // mutex is not recursive.
    std::lock_guard g(g_globalLock);
    if (GlobalReadOrder) return;
    GlobalReadOrder = new TIniReadOrder;
    GlobalReadOrder->SetLocalDir(platform::StartDir());
    const QString inStart = platform::StartDir() + QStringLiteral("/vini.ini");
    GlobalReadOrder->LoadConfig(FileThere(inStart) ? inStart : QStringLiteral("vini.ini"));
    // Last on purpose: it overrides a "U" that the configuration may have set.
    UseProgramIniAsDefaultOrder(*GlobalReadOrder);
}

void DoneGlobalReadOrder() {
    TIniReadOrder* store;
    {
        std::lock_guard g(g_globalLock);
        store = GlobalReadOrder;
    }
    if (!store) return;
    // Outside every lock: the question about a failure may be asked here.
    for (const QString& failed : store->Flush())
        platform::ReportError("settings store at the end of the program", failed.toStdString());
    std::lock_guard g(g_globalLock);
    // The lock was released during Flush, so another thread may have deleted or replaced the store
    // meanwhile.
    if (GlobalReadOrder != store) return;
    delete GlobalReadOrder;
    GlobalReadOrder = nullptr;
}

// Affects lookups too: IniFileName tries the current directory first, and a new store takes it as
// %LOCALDIR%.
void InitSDir() { QDir::setCurrent(platform::ProgramDir()); }

// ---- names and helpers -----------------------------------------------------

QString IniFileName(const QString& Name, const QString& DefaultExt) {
    QString name = Name;
    QString ext = DefaultExt;
    const bool hasPath = name.contains(u'\\') || name.contains(u'/');
    if (name.startsWith(u'.') && !hasPath) {
        ext = name;
        name.clear();
    }
    if (hasPath) return name;
    if (name == QLatin1String("-")) return QString();
    if (name.isEmpty()) name = ProgramNameForFiles();
    if (!name.contains(u'.')) name += ext;
    const QString here = QDir::currentPath() + u'/' + name;
    if (FileThere(here)) return here;
    // Returned even if no file is there, so a new file is made in the program directory.
    return platform::ProgramDir() + u'/' + name;
}

QString IniReadStr(platform::CustomIniFile* Ini, const QString& Section, const QString& Key, const QString& Default,
                   bool FreeIt) {
    QString result = Default;
    if (Ini && !Section.isEmpty() && !Key.isEmpty()) result = Ini->ReadString(Section, Key, Default);
    // With FreeIt the object is deleted even when an empty section or key prevented the read, so
    // Ini must come from new and is gone afterwards.
    if (FreeIt) delete Ini;
    return result;
}

void IniWriteStr(platform::CustomIniFile* Ini, const QString& Section, const QString& Key, const QString& Value,
                 bool FreeIt) {
    if (Ini && !Section.isEmpty() && !Key.isEmpty()) Ini->WriteString(Section, Key, Value);
    if (FreeIt) delete Ini;
}

QString IniReadOrderString(const QString& Order, const QString& Section, const QString& Key, const QString& Default) {
    return Global().ReadString(Order, Section, Key, Default);
}

int IniReadOrderInteger(const QString& Order, const QString& Section, const QString& Key, int Default) {
    int v = Default;
    // The first location that has the key decides: "abc" there gives Default, even if a later
    // location holds "5".
    if (!platform::ParseIniInteger(Global().ReadString(Order, Section, Key, QString()), &v)) return Default;
    return v;
}

void IniReadOrderWrite(const QString& Order, const QString& Section, const QString& Key, const QString& Value) {
    Global().WriteString(Order, Section, Key, Value);
}
