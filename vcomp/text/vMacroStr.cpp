/*
 * Keeps an ordered list of named text variables and replaces their names in separator-delimited
 * texts until a part no longer changes. A text enters through Expand, which resets the error and
 * the work budget; the recursive ExpandInto then hands each part to ExpandLetters or ExpandNames
 * by its length. ExpandWithEnv and ExpandStrings build on Expand. AddVar and SetValue report
 * changed values through OnChange.
 */
#include "vcomp/text/vMacroStr.h"

#include "vcomp/text/vstring.h"

#include "platform/ini/inifile.h"

TvBaseMacroVar::TvBaseMacroVar(const QString& Name) : FName(Name) {}
TvBaseMacroVar::~TvBaseMacroVar() = default;

void TvBaseMacroVar::SetName(const QString& Name) { FName = Name; }
// The base holds no value: reads give an empty text and writes are dropped.
QString TvBaseMacroVar::GetValue() const { return QString(); }
void TvBaseMacroVar::SetValue(const QString&) {}

TvStringMacroVar::TvStringMacroVar(const QString& Name, const QString& Value) : TvBaseMacroVar(Name), FValue(Value) {}

QString TvStringMacroVar::GetValue() const { return FValue; }
void TvStringMacroVar::SetValue(const QString& Value) { FValue = Value; }

TvMacroVarList::TvMacroVarList() = default;
TvMacroVarList::~TvMacroVarList() = default;

TvBaseMacroVar* TvMacroVarList::Items(int Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return FItems[size_t(Index)].get();
}

void TvMacroVarList::Clear() { FItems.clear(); }

void TvMacroVarList::Changed(int Index) {
    if (OnChange) OnChange(*this, Index);
}

QString TvMacroVarList::GetValue(const QString& Name) const {
    const int i = IndexOf(Name);
    return i < 0 ? DefaultValue : FItems[size_t(i)]->GetValue();
}

int TvMacroVarList::IndexOf(const QString& Name) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Name() == Name) return int(i);
    return -1;
}

// Takes ownership. A variable of the same name is replaced in place, which keeps its rank in
// ExpandNames. The old value is read first because the move destroys its owner. A new variable
// whose value equals DefaultValue is added without a notification.
void TvMacroVarList::AddVar(std::unique_ptr<TvBaseMacroVar> Var) {
    if (!Var) return;
    const int i = IndexOf(Var->Name());
    const QString oldValue = i < 0 ? DefaultValue : FItems[size_t(i)]->GetValue();
    const QString newValue = Var->GetValue();
    int index = i;
    if (i < 0) {
        FItems.push_back(std::move(Var));
        index = Count() - 1;
    } else {
        FItems[size_t(i)] = std::move(Var);
    }
    if (newValue != oldValue) Changed(index);
}

void TvMacroVarList::SetValue(const QString& Name, const QString& Value) {
    const int i = IndexOf(Name);
    if (i < 0) {
        FItems.push_back(std::make_unique<TvStringMacroVar>(Name, Value));
        Changed(Count() - 1);
        return;
    }
    TvBaseMacroVar* var = FItems[size_t(i)].get();
    if (var->GetValue() == Value) return;
    var->SetValue(Value);
    Changed(i);
}

// Erases without calling OnChange; the indices of later variables drop by one.
void TvMacroVarList::Remove(const QString& Name) {
    const int i = IndexOf(Name);
    if (i >= 0) FItems.erase(FItems.begin() + i);
}

// Looks up each character as a one-character name and keeps unknown ones. Values are inserted as
// they stand; ExpandInto expands them further.
QString TvMacroVarList::ExpandLetters(const QString& Part) const {
    QString out;
    for (const QChar c : Part) {
        const int i = IndexOf(QString(c));
        if (i < 0)
            out += c;
        else
            out += FItems[size_t(i)]->GetValue();
        if (out.size() > MaxExpandLength) break;
    }
    return out;
}

QString TvMacroVarList::ExpandNames(const QString& Part) const {
    QString out;
    qsizetype pos = 0;
    while (pos < Part.size()) {
        const TvBaseMacroVar* hit = nullptr;
        for (const auto& var : FItems) {
            const QString& name = var->Name();
            // The first match in list order wins, not the longest: with "name" listed before
            // "name2", the text "name2" gives the value of "name" followed by "2".
            if (name.size() > MinNameLength && QStringView(Part).mid(pos).startsWith(name)) {
                hit = var.get();
                break;
            }
        }
        if (hit) {
            out += hit->GetValue();
            pos += hit->Name().size();
        } else {
            out += Part[pos];
            ++pos;
        }
        if (out.size() > MaxExpandLength) break;
    }
    return out;
}

bool TvMacroVarList::ExpandInto(const QString& Text, QString& Result, int Depth) {
    bool complete = true;
    QString rest = Text;
    while (!rest.isEmpty()) {
        const QString part = CutAtFirst(rest, Separator);
        if (part.isEmpty()) continue;
        // The budget is shared by all recursion levels. The depth limit alone would not do: a
        // macro that yields itself twice doubles the parts per level, 2, 4, 8 and so on.
        if (--FBudget < 0 || Result.size() > MaxExpandLength) {
            if (LastError.isEmpty())
                LastError = QStringLiteral("Macro expansion of \"%1\" grows without end; cut off").arg(Text.left(200));
            return false;
        }
        const QString expanded = part.size() < LetterLength ? ExpandLetters(part) : ExpandNames(part);
        // An unchanged part is final, so a macro whose value is its own name ends here instead of
        // recursing.
        if (expanded == part) {
            if (!Result.isEmpty() && !Separator.isEmpty()) Result += Separator[0];
            Result += part;
            continue;
        }
        if (Depth >= MaxExpandDepth || expanded.size() > MaxExpandLength) {
            if (LastError.isEmpty())
                LastError = QStringLiteral("Macro expansion of \"%1\" does not end; left out").arg(part.left(200));
            complete = false;
            continue;
        }
        if (!ExpandInto(expanded, Result, Depth + 1)) complete = false;
    }
    return complete;
}

// Result must not be the same object as Text, because it is cleared before Text is read.
bool TvMacroVarList::Expand(const QString& Text, QString& Result) {
    Result.clear();
    LastError.clear();
    FBudget = MaxExpandParts;
    return ExpandInto(Text, Result, 0);
}

// Environment names are resolved after the macros, and their values are not scanned again. "%%"
// gives one "%", and an unpaired "%" stays with the text after it: "a%%b%X" becomes "a%b%X".
bool TvMacroVarList::ExpandWithEnv(const QString& Text, QString& Result) {
    QString expanded;
    const bool complete = Expand(Text, expanded);
    Result.clear();
    qsizetype pos = 0;
    while (pos < expanded.size()) {
        const qsizetype open = expanded.indexOf(QLatin1Char('%'), pos);
        if (open < 0) {
            Result += QStringView(expanded).mid(pos);
            break;
        }
        Result += QStringView(expanded).mid(pos, open - pos);
        const qsizetype close = expanded.indexOf(QLatin1Char('%'), open + 1);
        if (close < 0) {
            Result += QStringView(expanded).mid(open);
            break;
        }
        const QString name = expanded.mid(open + 1, close - open - 1);
        if (name.isEmpty())
            Result += QLatin1Char('%');
        else
            Result += GetEnvVar(name);
        pos = close + 1;
    }
    return complete;
}

bool TvMacroVarList::ExpandStrings(QStringList& Strings) {
    bool complete = true;
    QString firstError;
    for (QString& line : Strings) {
        QString out;
        if (!Expand(line, out)) {
            complete = false;
            if (firstError.isEmpty()) firstError = LastError;
        }
        // An incomplete line is still replaced by what was expanded.
        line = out;
    }
    // Each Expand clears LastError, so the first failure is put back here.
    LastError = firstError;
    return complete;
}

bool TvMacroVarList::LoadSection(const QString& FileName, const QString& Section) {
    platform::IniFile ini(FileName);
    if (!ini.SectionExists(Section)) return false;
    for (const QString& key : ini.ReadSection(Section)) {
        const QString value = ini.ReadString(Section, key, QString());
        QString name = key;
        // Drops one leading quote, so the key 'U sets the variable U.
        if (name.startsWith(QLatin1Char('"')) || name.startsWith(QLatin1Char('\''))) name.remove(0, 1);
        SetValue(name, value);
    }
    return true;
}
