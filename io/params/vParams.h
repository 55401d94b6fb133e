// Device parameter tables: a type file (ini, one per device model) describes
// the parameters, a cache file beside it (".vtr", comma text) saves parsing
// it again, and a value file (ini, one per installation) keeps the values
// that differ from the factory values.
//
// | rule             | behaviour                                                |
// |------------------|----------------------------------------------------------|
// | groups           | [Params] name<k>, Range<k>, fill<k>, len<k>, base<k>,    |
// |                  | then sections "name<k>" with the same keys; both end at  |
// |                  | the first missing or empty name. A group expands to      |
// |                  | prefix + the rightmost len characters of fill + j for     |
// |                  | each index j of Range; a Range without any index gives   |
// |                  | the prefix alone; an empty Range gives nothing           |
// | a parameter      | a section whose "t" sorts after a blank                   |
// | cache            | used when it is newer than the type file; a cache that   |
// |                  | fails to read part-way is dropped whole and the type     |
// |                  | file parsed (and the cache rewritten)                    |
// | values           | from the value file for stored parameters; online ones   |
// |                  | start at their factory value from either source, and a   |
// |                  | write of all values refuses them until they are read     |
// | names            | looked up without regard to case, first match; a name    |
// |                  | the table lacks is "No param!", never another one        |
//
// Threads: parameter values are atomics; a set's table is replaced only as a
// whole (a worker using the old one keeps it alive until it is done).
#pragma once

#include "io/params/vParamValue.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

class TParams;

class TParamList {
public:
    explicit TParamList(QObject* Owner = nullptr) : FOwner(Owner) {}
    virtual ~TParamList() = default;
    TParamList(const TParamList&) = delete;
    TParamList& operator=(const TParamList&) = delete;

    int Count() const { return int(FItems.size()); }
    QString Model;
    QString TypeIniName, ValueIniName, ValueSection, CacheName;
    QObject* Owner() const { return FOwner; }

    void Append(std::unique_ptr<TParamValue> P);
    void Clear() { FItems.clear(); }

    virtual bool LoadCache(platform::CustomIniFile& ValueIni);
    virtual void Load(const QString& TypeIniName, const QString& ValueIniName, QString& Msg,
                      const QString& ValueSection);
    virtual double ValueByIndex(int I);
    virtual void NameByIndex(int I, QString& Name);
    virtual TParamValue* ParamByIndex(int I);
    virtual void WriteByIndex(int I, QString& Msg, double V);
    virtual void WriteBitByIndex(int I, int Bit, QString& Msg, bool On);
    virtual void SetBitByIndex(int I, int Bit, bool On);
    virtual bool TestBitByIndex(int I, int Bit);
    virtual void ReadByIndex(int I, QString& Msg);
    virtual void ReadAll(QString& Msg);
    virtual void SaveAll(QString& Msg);
    virtual void WriteAll(QString& Msg);
    virtual void AsStringByIndex(int I, QString& S);
    virtual bool IsFactoryByIndex(int I);
    virtual std::unique_ptr<TParamValue> NewParamValue(const QString& Name);
    virtual double ValueByName(const QString& Name);
    virtual int IndexOfName(const QString& Name);
    virtual TParamValue* ParamByName(const QString& Name);
    virtual void AfterSaveAll() {}
    virtual void AfterStore() {}

private:
    void ParseTypeFile(platform::CustomIniFile& TypeIni, platform::CustomIniFile& ValueIni, QStringList& CacheLines);
    void ParseGroup(platform::CustomIniFile& TypeIni, platform::CustomIniFile& ValueIni, const QString& Prefix,
                    const QString& Range, const QString& Fill, int Len, int Base, QStringList& CacheLines);
    bool InRange(int I) const { return I >= 0 && I < Count(); }

    QObject* FOwner;
    std::vector<std::unique_ptr<TParamValue>> FItems;
};

// The table of a parameter set: its new values and hooks come from the set.
class TVParamList : public TParamList {
public:
    explicit TVParamList(TParams* Owner);
    std::unique_ptr<TParamValue> NewParamValue(const QString& Name) override;
    void SaveAll(QString& Msg) override;
    void AfterSaveAll() override;
    void AfterStore() override;

private:
    QPointer<TParams> FSet;
};

class TParams : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ValueIniName READ ValueIniName WRITE SetValueIniName)
    Q_PROPERTY(QString ValueSection READ ValueSection WRITE SetValueSection)
    Q_PROPERTY(QString TypeIniName READ TypeIniName WRITE SetTypeIniName)
    Q_PROPERTY(QString FormName READ FormName WRITE SetFormName)
    Q_PROPERTY(QString Model READ Model)

public:
    explicit TParams(QObject* Owner = nullptr);
    ~TParams() override;

    // The loaded table (null until loaded). The set keeps it until the next
    // load; Table() gives a reference that outlives a reload.
    TParamList* Params() const;
    std::shared_ptr<TParamList> Table() const;

    QString ValueIniName() const;
    virtual void SetValueIniName(const QString& V);
    QString ValueSection() const;
    virtual void SetValueSection(const QString& V);
    QString TypeIniName() const;
    virtual void SetTypeIniName(const QString& V);
    QString FormName() const;
    void SetFormName(const QString& V);
    QString Model() const;
    QString LastMsg() const;

    virtual std::unique_ptr<TParamList> CreateList();
    virtual void LoadParams(QString& Msg);
    virtual void Setup(const QString& FormName, const QString& TypeIniName, const QString& ValueIniName,
                       const QString& ValueSection, QString& Msg);
    // The parameter editor; a seam until the editor form exists (the form
    // installs EditorHook).
    virtual void ShowEditor();
    static inline void (*EditorHook)(TParams* Set) = nullptr;
    virtual std::unique_ptr<TParamValue> NewParamValue(const QString& Name);
    virtual void AfterSaveAll() {}
    virtual void AfterStore() {}

    // -1 (and LastMsg "No param!") when the set has no table or no such
    // parameter.
    int IndexOfParam(const QString& Name);
    TParamValue* ParamByName(const QString& Name);
    TParamValue* GetParam(int I);
    double ReadByIndex(int I);
    double ValueByIndex(int I);
    void WriteBitByIndex(int I, int Bit, bool On);
    double ReadByName(const QString& Name);

protected:
    void SetLastMsg(const QString& M);

private:
    mutable std::mutex FLock;
    std::shared_ptr<TParamList> FTable;
    QString FValueIniName, FValueSection, FTypeIniName, FFormName, FLastMsg;
};

// Every parameter set of the process, found by position or set name.
class TAllParams {
public:
    int Count() const;
    // Grows the list with empty slots as needed.
    void Insert(int I, TParams* Set);
    void Add(TParams* Set);
    void Remove(TParams* Set);
    TParams* GetParams(int I) const;
    // The first set whose FormName equals Name exactly; -1 when none.
    int IndexOfFormName(const QString& Name) const;
    TParams* FindParams(const QString& Name) const;

private:
    mutable std::mutex FLock;
    std::vector<QPointer<TParams>> FSets;
};

extern TAllParams AllParams;

// The cache's comma text: fields joined by ','; a field with a blank, a
// control character, ',' or '"' in double quotes with inner quotes doubled.
QString JoinCommaText(const QStringList& Fields);
// False for a text that is not such a line (an unclosed quote, or text after
// a closing quote before the next ',').
bool SplitCommaText(const QString& Line, QStringList& Fields);
