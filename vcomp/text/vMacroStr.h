// Macro strings: named string variables and the expansion that turns a short
// order name such as "U" into a separator-joined list of storage locations.
//
// Short texts (shorter than LetterLength) are expanded letter by letter, longer
// texts by names longer than MinNameLength; an expanded text that changed is
// expanded again. A definition that leads back to itself would never finish,
// so expansion is cut off at MaxExpandDepth rounds, when a part or the result
// grows past MaxExpandLength characters, or after MaxExpandParts parts: what
// was cut off is left out of the result, Expand answers false and LastError
// says which text it was.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// One variable with a name. The base has no value of its own.
class TvBaseMacroVar {
public:
    explicit TvBaseMacroVar(const QString& Name = QString());
    virtual ~TvBaseMacroVar();

    virtual void SetName(const QString& Name);
    virtual QString GetValue() const;
    virtual void SetValue(const QString& Value);

    const QString& Name() const { return FName; }

private:
    QString FName;
};

class TvStringMacroVar : public TvBaseMacroVar {
public:
    TvStringMacroVar(const QString& Name, const QString& Value);

    QString GetValue() const override;
    void SetValue(const QString& Value) override;

private:
    QString FValue;
};

class TvMacroVarList;
// Called with the list and the index of the variable that was added or changed.
using TvMacroChangeEvent = std::function<void(TvMacroVarList& List, int Index)>;

// Owns its variables, kept in insertion order; names are compared exactly and
// looked up linearly.
class TvMacroVarList {
public:
    static constexpr int MaxExpandDepth = 32;
    static constexpr int MaxExpandLength = 65536;
    static constexpr int MaxExpandParts = 10000;

    TvMacroVarList();
    virtual ~TvMacroVarList();
    TvMacroVarList(const TvMacroVarList&) = delete;
    TvMacroVarList& operator=(const TvMacroVarList&) = delete;

    // The list itself.
    int Count() const { return int(FItems.size()); }
    TvBaseMacroVar* Items(int Index) const;  // null outside 0..Count-1
    void Clear();

    QString DefaultValue;     // value of a name that has no variable
    int MinNameLength = 1;    // only names longer than this are replaced inside long texts
    int LetterLength = 6;     // texts shorter than this are expanded letter by letter
    QString Separator = ";";  // its characters split a text; its first character joins results
    TvMacroChangeEvent OnChange;

    // Why the last Expand (or ExpandWithEnv, ExpandStrings, LoadSection) answered false.
    QString LastError;

    QString GetValue(const QString& Name) const;

    virtual int IndexOf(const QString& Name) const;
    // Takes the variable; one of the same name is freed and replaced in its place.
    virtual void AddVar(std::unique_ptr<TvBaseMacroVar> Var);
    virtual void SetValue(const QString& Name, const QString& Value);
    // Result is replaced by the expansion of Text. False when a part had to be
    // cut off (see above); the other parts are still in Result.
    virtual bool Expand(const QString& Text, QString& Result);
    // Expand, then replace every %NAME% by the environment variable NAME
    // ("%%" gives '%'; a '%' without a closing one is kept).
    virtual bool ExpandWithEnv(const QString& Text, QString& Result);
    // Expands every line in place; false when any line was cut off.
    virtual bool ExpandStrings(QStringList& Strings);
    virtual void Remove(const QString& Name);
    // Every line (name=value) of the ini section sets that variable; a leading
    // '"' or '\'' of the name is dropped. False when the section is missing.
    virtual bool LoadSection(const QString& FileName, const QString& Section);

private:
    void Changed(int Index);
    bool ExpandInto(const QString& Text, QString& Result, int Depth);
    QString ExpandLetters(const QString& Part) const;
    QString ExpandNames(const QString& Part) const;

    std::vector<std::unique_ptr<TvBaseMacroVar>> FItems;
    int FBudget = 0;
};
