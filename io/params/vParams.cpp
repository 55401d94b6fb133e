/*
 * Turns a type file, or the cache kept beside it, into a table of parameter objects and gives
 * access to that table by position, by name and through the set that owns it. TParams keeps the
 * file names and builds each new table through CreateList and Load without holding its lock, then
 * swaps it in whole, while calls in progress finish on the table they took. Load tries the cache
 * first and otherwise expands the groups of the type file and writes the cache anew. TVParamList
 * passes the making of parameters and the store hooks back to its set. AllParams finds sets by
 * position or form name.
 */
#include "io/params/vParams.h"

#include "platform/ini/inifile.h"
#include "platform/text/atomicfile.h"
#include "platform/text/paths.h"
#include "platform/text/text.h"
#include "vcomp/text/Erotaind.h"
#include "vcomp/text/VGlobal.h"
#include "vcomp/text/vdouble.h"
#include "vcomp/text/vstring.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

// The destructor of each set calls Remove here, so this object has to outlive every TParams.
TAllParams AllParams;

namespace {

constexpr int kMaxGroups = 10000;
constexpr int kNameWidth = 50;

// Casting a double outside the int range is undefined, so the value is clamped first: 2.9 gives 2,
// -2.9 gives -2 and 3e9 gives 2147483647. NaN and the infinities give 0.
int Truncated(double V) {
    if (!std::isfinite(V)) return 0;
    return static_cast<int>(std::clamp(V, -2147483648.0, 2147483647.0));
}

// The order of these eight fields is the cache format: LoadCache reads them back by position, so
// both must change together. The current value is left out because it comes from the value file,
// and the online flag because SetTypeText derives it again.
QStringList CacheFields(TParamValue& P) {
    return {P.Name,
            P.CName,
            P.TypeText(),
            P.Explanation,
            QString::number(P.Decimals),
            RealToStr(P.Decimals, P.Factory),
            RealToStr(3, P.Mult()),
            QString::number(P.Index)};
}

}  // namespace

// --- comma text ---

QString JoinCommaText(const QStringList& Fields) {
    QStringList out;
    out.reserve(Fields.size());
    for (const QString& f : Fields) {
        const bool quote =
            std::any_of(f.begin(), f.end(), [](QChar c) { return c.unicode() <= 32 || c == u',' || c == u'"'; });
        // replace changes its string in place, hence the copy of f. The field a"b becomes "a""b",
        // while an empty field stays unquoted and leaves two commas side by side.
        out << (quote ? QLatin1Char('"') + QString(f).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                            QLatin1Char('"')
                      : f);
    }
    return out.join(u',');
}

// Each pass of the outer loop reads one field and stops on a ',' or the end. The line a,"b,c",
// gives three fields: a, then b,c and then an empty one. On false, Fields holds what was read
// before the bad field.
bool SplitCommaText(const QString& Line, QStringList& Fields) {
    Fields.clear();
    qsizetype i = 0;
    const qsizetype n = Line.size();
    for (;;) {
        QString field;
        if (i < n && Line.at(i) == u'"') {
            ++i;
            for (;;) {
                if (i >= n) return false;  // unclosed quote
                if (Line.at(i) == u'"') {
                    // A doubled quote stands for one quote character and leaves the field open; a
                    // single one closes it.
                    if (i + 1 < n && Line.at(i + 1) == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += Line.at(i++);
            }
            if (i < n && Line.at(i) != u',') return false;
        } else {
            // Quotes count only at the start of a field; further in they are ordinary characters.
            // A length of -1 makes mid take the rest of the line.
            const qsizetype end = Line.indexOf(u',', i);
            field = Line.mid(i, end < 0 ? -1 : end - i);
            i = end < 0 ? n : end;
        }
        Fields << field;
        if (i >= n) return true;
        // After a ',' at the very end this sets i to n, and the next pass adds the empty last
        // field before it returns.
        ++i;  // the ','
    }
}

// --- TParamList ---

void TParamList::Append(std::unique_ptr<TParamValue> P) {
    // Null is dropped here, as it is by both loaders, so code that walks FItems can use each entry
    // untested.
    if (P) FItems.push_back(std::move(P));
}

double TParamList::ValueByIndex(int I) { return InRange(I) ? FItems[I]->Value() : 0; }
void TParamList::NameByIndex(int I, QString& Name) { Name = InRange(I) ? FItems[I]->Name : QString(); }
TParamValue* TParamList::ParamByIndex(int I) { return InRange(I) ? FItems[I].get() : nullptr; }

void TParamList::WriteByIndex(int I, QString& Msg, double V) {
    Msg.clear();
    if (InRange(I)) FItems[I]->WriteAndSave(Msg, V);
}
void TParamList::WriteBitByIndex(int I, int Bit, QString& Msg, bool On) {
    Msg.clear();
    if (InRange(I)) FItems[I]->WriteBitAndSave(Bit, On, Msg);
}
void TParamList::SetBitByIndex(int I, int Bit, bool On) {
    if (InRange(I)) FItems[I]->SetBitLocal(Bit, On);
}
bool TParamList::TestBitByIndex(int I, int Bit) { return InRange(I) && FItems[I]->TestBit(Bit); }
void TParamList::ReadByIndex(int I, QString& Msg) {
    Msg.clear();
    if (InRange(I)) FItems[I]->Read(Msg);
}

// One failing parameter does not stop the rest. Each gets its own message text, so a later success
// cannot wipe an earlier error; with several errors the last one stands.
void TParamList::ReadAll(QString& Msg) {
    Msg.clear();
    for (auto& p : FItems) {
        QString m;
        p->Read(m);
        if (!m.isEmpty()) Msg = m;
    }
    if (Msg.isEmpty()) Msg = QStringLiteral("Read ok");
}

void TParamList::SaveAll(QString& Msg) {
    Msg.clear();
    for (auto& p : FItems) {
        QString m;
        p->SaveToIni(m);
        if (!m.isEmpty()) Msg = m;
    }
}

// Every parameter is handled even after an error, and the last error is the one reported. Stored
// parameters pass through WriteAndSave as well, with the value they hold now.
void TParamList::WriteAll(QString& Msg) {
    Msg.clear();
    for (auto& p : FItems) {
        QString m;
        // An online value that never came from the device is only its factory
        // value: sending it would overwrite what the device holds.
        if (p->Online && !p->ReadOnly && !p->HasDeviceValue())
            m = QStringLiteral("Not read from the device: ") + p->Name;
        else
            p->WriteAndSave(m, p->Value());
        if (!m.isEmpty()) Msg = m;
    }
}

void TParamList::AsStringByIndex(int I, QString& S) { S = InRange(I) ? FItems[I]->GetAsString() : QString(); }
bool TParamList::IsFactoryByIndex(int I) { return InRange(I) && FItems[I]->IsFactory(); }

std::unique_ptr<TParamValue> TParamList::NewParamValue(const QString&) { return std::make_unique<TParamValue>(); }

double TParamList::ValueByName(const QString& Name) {
    TParamValue* p = ParamByName(Name);
    return p ? p->Value() : 0;
}

// With duplicate names the earliest in load order wins. The -1 for an unknown name can go straight
// to ParamByIndex, which turns it into null.
int TParamList::IndexOfName(const QString& Name) {
    for (int i = 0; i < Count(); ++i)
        if (FItems[i]->Name.compare(Name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

TParamValue* TParamList::ParamByName(const QString& Name) { return ParamByIndex(IndexOfName(Name)); }

// Returning false leaves FItems as it was, so Load can go on to the type file.
bool TParamList::LoadCache(platform::CustomIniFile& ValueIni) {
    QDateTime cacheDate, typeDate;
    if (!FileDate(platform::ResolvePath(CacheName), cacheDate)) return false;
    FileDate(platform::ResolvePath(TypeIniName), typeDate);
    // Equal dates count as stale, since they do not show which file was written last. A type file
    // without a valid date does not rule out the cache.
    if (typeDate.isValid() && !(cacheDate > typeDate)) return false;
    QByteArray bytes;
    if (!platform::ReadFileBytes(CacheName, &bytes)) return false;
    std::vector<std::unique_ptr<TParamValue>> read;
    for (const QString& line : platform::SplitTextLines(platform::DecodeText(bytes))) {
        QStringList f;
        // One line that is malformed, short or without a name rejects the whole cache. Fields
        // after the eighth are ignored.
        if (!SplitCommaText(line, f) || f.size() < 8 || f.at(0).isEmpty()) return false;
        std::unique_ptr<TParamValue> p = NewParamValue(f.at(0));
        // NewParamValue may return null to leave a parameter out of the table; ParseGroup keeps to
        // the same rule.
        if (!p) continue;
        p->Name = f.at(0).left(kNameWidth);
        p->CName = f.at(1).left(kNameWidth);
        // This has to come before the value is chosen below, because it sets the Online flag
        // tested there.
        p->SetTypeText(f.at(2));
        p->Explanation = f.at(3);
        p->Decimals = Truncated(StrToReal(f.at(4), 0));
        p->Factory = StrToReal(f.at(5), 0);
        p->SetMult(StrToReal(f.at(6), 0));
        p->Index = Truncated(StrToReal(f.at(7), 0));
        p->SetValue(p->Online ? p->Factory : ReadStoredValue(ValueIni, ValueSection, p->Name, p->Factory));
        p->IniName = ValueIniName;
        p->Section = ValueSection;
        read.push_back(std::move(p));
    }
    // Only a cache read whole takes the place of the type file.
    for (auto& p : read) FItems.push_back(std::move(p));
    return true;
}

// Adds the parameters of one group and their cache lines. With Prefix P, Fill 00, Len 2 and Base
// 100, index 7 makes 007, cut to 07, so section P07 is read and its default device index is 107.
void TParamList::ParseGroup(platform::CustomIniFile& TypeIni, platform::CustomIniFile& ValueIni, const QString& Prefix,
                            const QString& Range, const QString& Fill, int Len, int Base, QStringList& CacheLines) {
    if (Range.isEmpty()) return;
    // Sec is the full section name and J its index in the range, or -1 when the range names none.
    auto one = [&](const QString& Sec, int J) {
        const QString t = TypeIni.ReadString(Sec, QStringLiteral("t"), QString());
        // A missing section or key reads as an empty text and is skipped, so a range may cover
        // sections that do not exist.
        if (!(t > QLatin1String(" "))) return;
        std::unique_ptr<TParamValue> p = NewParamValue(Sec);
        if (!p) return;
        p->Name = Sec.left(kNameWidth);
        p->SetTypeText(t);
        p->CName = TypeIni.ReadString(Sec, QStringLiteral("cn"), Sec).left(kNameWidth);
        p->Explanation = TypeIni.ReadString(Sec, QStringLiteral("n"), QString());
        p->Factory = IniReadReal(TypeIni, Sec, QStringLiteral("f"), 0);
        p->SetMult(IniReadReal(TypeIni, Sec, QStringLiteral("m"), 1.0));
        // Base + J is only the default for a section without its own index. A group without
        // indexes and with Base 0 would give -1, which is raised to 0.
        p->Index = Truncated(IniReadReal(TypeIni, Sec, QStringLiteral("i"), std::max(0, Base + J)));
        // The default number of decimals is worked out from the multiplier, so SetMult must come
        // first.
        p->Decimals = Truncated(IniReadReal(TypeIni, Sec, QStringLiteral("des"), DecimalsNeeded(p->Mult())));
        p->SetValue(p->Online ? p->Factory : ReadStoredValue(ValueIni, ValueSection, p->Name, p->Factory));
        p->IniName = ValueIniName;
        p->Section = ValueSection;
        // The line is taken before p is moved into the list, after which p is null.
        CacheLines << JoinCommaText(CacheFields(*p));
        FItems.push_back(std::move(p));
    };
    TIndexListIter it;
    int j = IndexListFirst(it, Range, 0, 20);
    if (j < 0) {
        one(Prefix, -1);
        return;
    }
    // QString::right returns the whole string for a negative length; the max makes a negative len
    // give no suffix instead.
    for (; j >= 0; j = IndexListNext(it)) one(Prefix + (Fill + QString::number(j)).right(std::max(Len, 0)), j);
}

// Both group forms add to the same table, those of [Params] first, and this order fixes the
// parameter positions. A name in both forms is added twice, and lookup by name finds the [Params]
// one.
void TParamList::ParseTypeFile(platform::CustomIniFile& TypeIni, platform::CustomIniFile& ValueIni,
                               QStringList& CacheLines) {
    const QString params = QStringLiteral("Params");
    for (int k = 0; k <= kMaxGroups; ++k) {
        const QString n = QString::number(k);
        const QString prefix = TypeIni.ReadString(params, QStringLiteral("name") + n, QString());
        // Groups must be numbered from 0 without gaps, as those after a missing number are not
        // read.
        if (prefix.isEmpty()) break;
        ParseGroup(TypeIni, ValueIni, prefix, TypeIni.ReadString(params, QStringLiteral("Range") + n, QString()),
                   TypeIni.ReadString(params, QStringLiteral("fill") + n, QString()),
                   TypeIni.ReadInteger(params, QStringLiteral("len") + n, 50),
                   TypeIni.ReadInteger(params, QStringLiteral("base") + n, 0), CacheLines);
    }
    for (int k = 0; k <= kMaxGroups; ++k) {
        const QString sec = QStringLiteral("name") + QString::number(k);
        const QString prefix = TypeIni.ReadString(sec, QStringLiteral("name"), QString());
        if (prefix.isEmpty()) break;
        ParseGroup(TypeIni, ValueIni, prefix, TypeIni.ReadString(sec, QStringLiteral("Range"), QString()),
                   TypeIni.ReadString(sec, QStringLiteral("fill"), QString()),
                   TypeIni.ReadInteger(sec, QStringLiteral("len"), 50),
                   TypeIni.ReadInteger(sec, QStringLiteral("base"), 0), CacheLines);
    }
}

// Replaces the contents of this table. Msg is only cleared: a type file that yields no parameters
// gives an empty table and no error text.
void TParamList::Load(const QString& TypeIni, const QString& ValueIni, QString& Msg, const QString& Section) {
    Msg.clear();
    FItems.clear();
    // LoadCache and ParseGroup take the names from these members, so they are set before either
    // runs.
    TypeIniName = TypeIni;
    ValueIniName = ValueIni;
    ValueSection = Section;
    CacheName = ChangeExtension(TypeIni, QStringLiteral(".vtr"));
    platform::IniFile type(TypeIni);
    platform::IniFile values(ValueIni);
    // The cache does not hold the model, so the type file is opened even when the cache is used.
    Model = type.ReadString(QStringLiteral("Params"), QStringLiteral("Model"), QStringLiteral("Params"));
    if (LoadCache(values)) return;
    // LoadCache is virtual, and an override may have added parameters before it failed.
    FItems.clear();
    QStringList lines;
    ParseTypeFile(type, values, lines);
    QString text = lines.join(QLatin1String("\r\n"));
    if (!lines.isEmpty()) text += QLatin1String("\r\n");
    QString error;
    // A cache that cannot be written only costs the next start a parse.
    platform::WriteFileAtomic(CacheName, platform::EncodeCp1252(text), &error);
}

// --- TVParamList ---

TVParamList::TVParamList(TParams* Owner) : TParamList(Owner), FSet(Owner) {}

// A worker can keep the table alive after its set is gone; the QPointer is null by then and plain
// parameters are made.
std::unique_ptr<TParamValue> TVParamList::NewParamValue(const QString& Name) {
    return FSet ? FSet->NewParamValue(Name) : std::make_unique<TParamValue>();
}
// The hook runs after the last parameter, whether or not saving gave an error message.
void TVParamList::SaveAll(QString& Msg) {
    TParamList::SaveAll(Msg);
    AfterSaveAll();
}
void TVParamList::AfterSaveAll() {
    if (FSet) FSet->AfterSaveAll();
}
void TVParamList::AfterStore() {
    if (FSet) FSet->AfterStore();
}

// --- TParams ---

TParams::TParams(QObject* Owner) : QObject(Owner) {}
// QPointers to this object are cleared only in the QObject destructor, when the members of TParams
// are already gone. Removing the set here stops IndexOfFormName from calling FormName on it in
// between.
TParams::~TParams() { AllParams.Remove(this); }

TParamList* TParams::Params() const { return Table().get(); }
// The lock covers only the copy of the pointer. Callers then work on the table without it, so a
// slow device read does not block the setters or a reload.
std::shared_ptr<TParamList> TParams::Table() const {
    std::lock_guard g(FLock);
    return FTable;
}

QString TParams::ValueIniName() const {
    std::lock_guard g(FLock);
    return FValueIniName;
}
// Parameters already loaded keep their own IniName; they get the new one with the next LoadParams.
void TParams::SetValueIniName(const QString& V) {
    std::lock_guard g(FLock);
    FValueIniName = V;
    if (FTable) FTable->ValueIniName = V;
}
QString TParams::ValueSection() const {
    std::lock_guard g(FLock);
    return FValueSection;
}
void TParams::SetValueSection(const QString& V) {
    std::lock_guard g(FLock);
    FValueSection = V;
    if (FTable) FTable->ValueSection = V;
}
QString TParams::TypeIniName() const {
    std::lock_guard g(FLock);
    return FTypeIniName;
}
// CacheName in the loaded table stays as it is; the next load derives it from the new name.
void TParams::SetTypeIniName(const QString& V) {
    std::lock_guard g(FLock);
    FTypeIniName = V;
    if (FTable) FTable->TypeIniName = V;
}
QString TParams::FormName() const {
    std::lock_guard g(FLock);
    return FFormName;
}
void TParams::SetFormName(const QString& V) {
    std::lock_guard g(FLock);
    FFormName = V;
}
QString TParams::Model() const {
    auto t = Table();
    return t ? t->Model : QString();
}
QString TParams::LastMsg() const {
    std::lock_guard g(FLock);
    return FLastMsg;
}
void TParams::SetLastMsg(const QString& M) {
    std::lock_guard g(FLock);
    FLastMsg = M;
}

std::unique_ptr<TParamList> TParams::CreateList() { return std::make_unique<TVParamList>(this); }

// The lock is not held while loading: the name getters take it themselves and it is not recursive,
// and NewParamValue of a derived set may use them too. CreateList must not return null. The error
// text stands only until Load clears Msg.
void TParams::LoadParams(QString& Msg) {
    Msg = QStringLiteral("Error creating params ") + ValueIniName() + QStringLiteral("->") + ValueSection();
    std::shared_ptr<TParamList> table = CreateList();
    table->Load(TypeIniName(), ValueIniName(), Msg, ValueSection());
    std::lock_guard g(FLock);
    FTable = std::move(table);
}

void TParams::Setup(const QString& Form, const QString& TypeIni, const QString& ValueIni, const QString& Section,
                    QString& Msg) {
    // LoadParams reads the names back from the set, so they must be stored first.
    SetTypeIniName(TypeIni);
    SetValueIniName(ValueIni);
    SetValueSection(Section);
    SetFormName(Form);
    LoadParams(Msg);
}

void TParams::ShowEditor() {
    if (EditorHook && Table()) EditorHook(this);
}

std::unique_ptr<TParamValue> TParams::NewParamValue(const QString&) { return std::make_unique<TParamValue>(); }

namespace {
const QString& NoParam() {
    static const QString k = QStringLiteral("No param!");
    return k;
}
}  // namespace

// LastMsg changes only on failure; a name that is found leaves the earlier message in place.
int TParams::IndexOfParam(const QString& Name) {
    auto t = Table();
    const int i = t ? t->IndexOfName(Name) : -1;
    if (i < 0) SetLastMsg(NoParam());
    return i;
}

// The result does not keep its table alive. A caller that may overlap a reload should hold Table()
// and look the name up there.
TParamValue* TParams::ParamByName(const QString& Name) {
    auto t = Table();
    return t ? t->ParamByName(Name) : nullptr;
}

TParamValue* TParams::GetParam(int I) {
    auto t = Table();
    return t ? t->ParamByIndex(I) : nullptr;
}

// After a failed read the result is the value the table holds, so LastMsg has to be checked to
// tell the two apart.
double TParams::ReadByIndex(int I) {
    SetLastMsg(NoParam());
    auto t = Table();
    if (!t || !t->ParamByIndex(I)) return 0;
    QString m;
    t->ReadByIndex(I, m);
    SetLastMsg(m);
    return t->ValueByIndex(I);
}

double TParams::ValueByIndex(int I) {
    SetLastMsg(NoParam());
    auto t = Table();
    return t ? t->ValueByIndex(I) : 0;
}

void TParams::WriteBitByIndex(int I, int Bit, bool On) {
    SetLastMsg(NoParam());
    auto t = Table();
    if (!t) return;
    QString m;
    t->WriteBitByIndex(I, Bit, m, On);
}

double TParams::ReadByName(const QString& Name) {
    SetLastMsg(NoParam());
    auto t = Table();
    // p points into the table, which t keeps alive until the read is done even if the set is
    // reloaded meanwhile.
    TParamValue* p = t ? t->ParamByName(Name) : nullptr;
    if (!p) return 0;
    QString m;
    p->Read(m);
    SetLastMsg(m);
    return p->Value();
}

// --- TAllParams ---

int TAllParams::Count() const {
    std::lock_guard g(FLock);
    // Empty slots count too, so a caller walking the positions must expect null from GetParams.
    return int(FSets.size());
}
void TAllParams::Insert(int I, TParams* Set) {
    std::lock_guard g(FLock);
    if (I < 0) I = 0;
    if (I >= int(FSets.size()))
        FSets.resize(size_t(I) + 1);
    else
        FSets.insert(FSets.begin() + I, QPointer<TParams>());
    FSets[size_t(I)] = Set;
}
void TAllParams::Add(TParams* Set) {
    std::lock_guard g(FLock);
    FSets.emplace_back(Set);
}
// The slot is emptied, not erased, so the other sets keep their positions. A set listed twice is
// cleared in both places.
void TAllParams::Remove(TParams* Set) {
    std::lock_guard g(FLock);
    for (auto& s : FSets)
        if (s == Set) s.clear();
}
TParams* TAllParams::GetParams(int I) const {
    std::lock_guard g(FLock);
    return I >= 0 && I < int(FSets.size()) ? FSets[size_t(I)].data() : nullptr;
}
// The comparison is case-sensitive, unlike the one for parameter names. FormName takes the lock of
// the set while this one is held, so code holding a set's lock must not call into AllParams, or
// the two could deadlock.
int TAllParams::IndexOfFormName(const QString& Name) const {
    std::lock_guard g(FLock);
    for (size_t i = 0; i < FSets.size(); ++i)
        if (FSets[i] && FSets[i]->FormName() == Name) return int(i);
    return -1;
}
TParams* TAllParams::FindParams(const QString& Name) const { return GetParams(IndexOfFormName(Name)); }
