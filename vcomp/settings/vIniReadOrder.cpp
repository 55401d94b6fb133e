#include "vcomp/settings/vIniReadOrder.h"

#include "platform/text/paths.h"

#include <QDir>
#include <QFileInfo>

TIniReadOrder* GlobalReadOrder = nullptr;
std::atomic<bool> ReadOrderDisabled{false};

namespace {

std::mutex g_questionLock;
TWriteErrorQuestion g_question;
std::mutex g_globalLock;

bool AskWriteErrorQuestion(const QString& Text) {
    TWriteErrorQuestion q;
    {
        std::lock_guard g(g_questionLock);
        q = g_question;
    }
    return q && q(Text);
}

QString Fold(const QString& s) { return s.toCaseFolded(); }

bool FileThere(const QString& path) { return QFileInfo::exists(platform::ResolvePath(path)); }

QString ProgramBaseName() { return QFileInfo(platform::ProgramFileName()).completeBaseName(); }

// The name given to the main program's executable; the first '.' and up to
// ten characters after it off, as the stored settings files are named.
QString ProgramNameForFiles() {
    QString name = platform::ProgramFileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) name.remove(dot, 10);
    return name;
}

struct RootName {
    const char* name;
    platform::RegistryRoot root;
};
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
    : platform::IniFile(FileName), ReadOnly(ReadOnly) {}

bool TvLocalIniFile::WriteString(const QString& Section, const QString& Key, const QString& Value) {
    if (ReadOnly) return true;
    return platform::IniFile::WriteString(Section, Key, Value);
}

TvRegistryIniFile::TvRegistryIniFile(platform::RegistryRoot RootKey, const QString& KeyPath, bool ReadOnly)
    : platform::RegistryIniFile(RootKey, KeyPath),
      RootKey(RootKey),
      KeyPath(platform::NormalizeRegistryPath(KeyPath)),
      Existed(KeyExists()),
      ReadOnly(ReadOnly) {}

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

// ---- the store -------------------------------------------------------------

TIniReadOrder::TIniReadOrder() {
    FVars.DefaultValue = QString();
    FVars.MinNameLength = 1;
    FVars.LetterLength = 6;
    FVars.Separator = QStringLiteral(";");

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
    if (GlobalReadOrder && GlobalReadOrder != this && GlobalReadOrder->FVars.IndexOf("%COMPANY%") >= 0)
        company = GlobalReadOrder->FVars.GetValue("%COMPANY%");
    FVars.SetValue("%COMPANY%", company);
    FVars.SetValue("%PROGNAME%", ProgramBaseName());
    FVars.SetValue("%SUBKEY%", QString());
    FVars.SetValue("%HKCU%", "HKEY_CURRENT_USER\\software\\%COMPANY%\\%PROGNAME%");
    FVars.SetValue("%HKLM%", "HKEY_LOCAL_MACHINE\\software\\%COMPANY%\\%PROGNAME%");
    FVars.SetValue("%PROGDIR%", platform::ProgramDir() + u'/');
    FVars.SetValue("%LOCALDIR%", QDir::currentPath());

    FVars.OnChange = [this](TvMacroVarList&, int) { Changed(); };
    Reset();
}

TIniReadOrder::~TIniReadOrder() {
    FVars.OnChange = nullptr;
    std::lock_guard g(FLock);
    FOrders.clear();
    FIniList.clear();
}

void TIniReadOrder::SetWriteAll(bool Value) {
    std::lock_guard g(FLock);
    FWriteAll = Value;
}

void TIniReadOrder::SetCreateLocalIni(bool Value) {
    std::lock_guard g(FLock);
    FCreateLocalIni = Value;
    Reset();
}

QString TIniReadOrder::LastErrorMessage() const {
    std::lock_guard g(FLock);
    return FLastErrorMessage;
}

void TIniReadOrder::Reset() {
    std::lock_guard g(FLock);
    ClearOrders();
    FIniList.clear();  // each file's document is already on the disk
    ++FGeneration;
}

void TIniReadOrder::ClearOrders() {
    std::lock_guard g(FLock);
    FOrders.clear();
}

void TIniReadOrder::Changed() { Reset(); }

void TIniReadOrder::SetVar(const QString& Name, const QString& Value) {
    std::lock_guard g(FLock);
    FVars.SetValue(Name, Value);
}

void TIniReadOrder::SetLocalDir(const QString& Dir) {
    QString d = platform::FromStoredName(Dir);
    while (d.size() > 1 && d.endsWith(u'/')) d.chop(1);
    SetVar("%LOCALDIR%", d);
}

void TIniReadOrder::LoadConfig(const QString& FileName) {
    std::lock_guard g(FLock);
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

platform::CustomIniFile* TIniReadOrder::OpenLocation(const QString& Text) {
    const QString key = Fold(Text);
    if (auto it = FIniList.find(key); it != FIniList.end()) return it->second.get();

    const qsizetype bar = Text.indexOf(u'|');
    const QString location = bar < 0 ? Text : Text.left(bar);
    const QString flags = bar < 0 ? QString() : Text.mid(bar + 1);
    const bool noCreate = flags.contains(u'n', Qt::CaseInsensitive);
    const bool readOnly = flags.contains(u'r', Qt::CaseInsensitive);

    std::unique_ptr<platform::CustomIniFile> loc;
    if (location.mid(0, 2) == QLatin1String("HK") || location.mid(1, 2) == QLatin1String("HK")) {
        QString path;
        const platform::RegistryRoot root = RegistryRootOf(location, &path);
        auto reg = std::make_unique<TvRegistryIniFile>(root, path, readOnly);
        if (!reg->Existed && noCreate) return nullptr;
        loc = std::move(reg);
    } else {
        const QString file = IniFileName(location, ".ini");
        if (file.isEmpty()) return nullptr;
        const QString resolved = platform::ResolvePath(file);
        const bool exists = QFileInfo::exists(resolved);
        if (!exists && noCreate) return nullptr;
        if (!exists) QDir().mkpath(QFileInfo(resolved).absolutePath());  // a failure shows at the first write
        loc = std::make_unique<TvLocalIniFile>(file, readOnly || (exists && platform::IsWriteProtected(resolved)));
    }
    platform::CustomIniFile* raw = loc.get();
    FIniList.emplace(key, std::move(loc));
    return raw;
}

TOneReadOrder* TIniReadOrder::GetOrder(const QString& Name) {
    std::lock_guard g(FLock);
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
    for (QChar sep : seps) {
        QStringList next;
        for (const QString& p : parts) next += p.split(sep);
        parts = next;
    }
    for (QString text : parts) {
        text = text.trimmed();
        text.replace(u'/', u'\\');
        QString collapsed;
        for (QChar c : text)
            if (!(c == u'\\' && collapsed.endsWith(u'\\'))) collapsed += c;
        text = collapsed;
        if (text.isEmpty() || seen.contains(text, Qt::CaseInsensitive)) continue;
        seen << text;
        if (platform::CustomIniFile* loc = OpenLocation(text)) {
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
    std::lock_guard g(FLock);
    TOneReadOrder* order = GetOrder(Order);
    if (!order) return Default;
    for (platform::CustomIniFile* loc : order->Locations) {
        const QString v = loc->ReadString(Section, Key, IniAbsentValue);
        if (v != IniAbsentValue) return v;
    }
    return Default;
}

void TIniReadOrder::WriteFailed(const QString& Message) {
    if (!StopShowingErrors) {
        if (AskWriteErrorQuestion(Message + u'\n' + QStringLiteral("Stop showing errors?"))) StopShowingErrors = true;
    }
    FLastErrorMessage = Message;
    if (OnWriteError) OnWriteError(this);
}

void TIniReadOrder::WriteString(const QString& Order, const QString& Section, const QString& Key,
                                const QString& Value) {
    if (ReadOrderDisabled || Section.isEmpty() || Key.isEmpty() || Order.trimmed() == QLatin1String("-")) return;
    std::lock_guard g(FLock);
    TOneReadOrder* order = GetOrder(Order);
    if (!order) return;
    const std::vector<platform::CustomIniFile*> locations = order->Locations;
    const bool all = FWriteAll;
    const uint64_t generation = FGeneration;
    for (platform::CustomIniFile* loc : locations) {
        if (!loc->WriteString(Section, Key, Value)) {
            WriteFailed(loc->LastError());
            // The question or the handler may have rebuilt the store, which
            // closed these locations.
            if (FGeneration != generation) break;
        }
        if (!all) break;
    }
}

// ---- start-up --------------------------------------------------------------

void UseProgramIniAsDefaultOrder(TIniReadOrder& Store) {
    const QString name = ProgramBaseName() + QStringLiteral(".ini");
    const QString local = platform::StartDir() + u'/' + name;
    Store.SetVar("U", FileThere(local) ? local : platform::ProgramDir() + u'/' + name);
}

void InitGlobalReadOrder() {
    std::lock_guard g(g_globalLock);
    if (GlobalReadOrder) return;
    GlobalReadOrder = new TIniReadOrder;
    GlobalReadOrder->SetLocalDir(platform::StartDir());
    const QString inStart = platform::StartDir() + QStringLiteral("/vini.ini");
    GlobalReadOrder->LoadConfig(FileThere(inStart) ? inStart : QStringLiteral("vini.ini"));
    UseProgramIniAsDefaultOrder(*GlobalReadOrder);
}

void DoneGlobalReadOrder() {
    std::lock_guard g(g_globalLock);
    delete GlobalReadOrder;
    GlobalReadOrder = nullptr;
}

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
    return platform::ProgramDir() + u'/' + name;
}

QString IniReadStr(platform::CustomIniFile* Ini, const QString& Section, const QString& Key, const QString& Default,
                   bool FreeIt) {
    QString result = Default;
    if (Ini && !Section.isEmpty() && !Key.isEmpty()) result = Ini->ReadString(Section, Key, Default);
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
    if (!platform::ParseIniInteger(Global().ReadString(Order, Section, Key, QString()), &v)) return Default;
    return v;
}

void IniReadOrderWrite(const QString& Order, const QString& Section, const QString& Key, const QString& Value) {
    Global().WriteString(Order, Section, Key, Value);
}
