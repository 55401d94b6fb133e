// Cursors of the client-dataset engine.
#include "platform/dataset/dataset.h"

#include "platform/dataset/dsfilter.h"
#include "platform/dataset/dsstore.h"
#include "platform/text/atomicfile.h"
#include "platform/text/paths.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

using dsdetail::Store;
using dsdetail::StoreIndex;
using dsdetail::Value;

namespace dsdetail {

struct CursorView {
    std::vector<uint32_t> own;  // the view when it is a subset of the index order
    bool useOwn = false;
    quint64 gen = 0;
    quint64 structGen = 0;
    quint64 fieldsGen = 0;
    StoreIndex* ix = nullptr;

    int pos = -1;
    uint32_t curSlot = UINT32_MAX;
    quint64 curId = 0;
    bool bof = true;
    bool eof = true;

    int editMode = 0;  // 0 browse, 1 edit, 2 insert
    std::vector<Value> buf;
    uint32_t editSlot = UINT32_MAX;
    quint64 editId = 0;

    std::vector<Value> calc;
    bool calcValid = false;

    FilterExpression filter;
    bool filterBound = false;
    bool filterBroken = false;  // bound against fields it does not find: matches nothing
    quint64 filterStruct = 0;

    bool masterActive = false;  // a master link limits the view
    bool masterEmpty = false;   // the master has no current record: no rows
    std::vector<Value> masterKey;
    std::vector<int> detailCols;

    int overrideSlot = -1;  // the record a filter callback looks at
    bool syncing = false;
};

}  // namespace dsdetail

namespace {

QString ResolveDataFile(const QString& name) { return ResolvePath(name, QDir::currentPath()); }

// A filter evaluated on one row of the store.
class SlotRecord : public FilterRecord {
public:
    SlotRecord(const Store& s, uint32_t slot) : s_(s), row_(s.Row(slot)) {}
    QVariant FieldValue(int index) const override {
        return dsdetail::ValueToVariant(s_.fields[size_t(index)].DataType, row_[index]);
    }

private:
    const Store& s_;
    const Value* row_;
};

const QString HiddenIndexPrefix = QStringLiteral("\x01");

struct StateGuard {
    DataSetState& ref;
    DataSetState saved;
    StateGuard(DataSetState& r, DataSetState now) : ref(r), saved(r) { ref = now; }
    ~StateGuard() { ref = saved; }
};

}  // namespace

// ---------------------------------------------------------------- errors

DataSetError::DataSetError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

void Abort() { throw DataSetAbort(); }

QString FieldTypeName(FieldType type) {
    switch (type) {
    case ftString:
        return QStringLiteral("String");
    case ftWideString:
        return QStringLiteral("WideString");
    case ftSmallint:
        return QStringLiteral("Smallint");
    case ftInteger:
        return QStringLiteral("Integer");
    case ftWord:
        return QStringLiteral("Word");
    case ftLargeint:
        return QStringLiteral("Largeint");
    case ftBoolean:
        return QStringLiteral("Boolean");
    case ftFloat:
        return QStringLiteral("Float");
    case ftDate:
        return QStringLiteral("Date");
    case ftTime:
        return QStringLiteral("Time");
    case ftDateTime:
        return QStringLiteral("DateTime");
    default:
        return QStringLiteral("Unknown");
    }
}

// ---------------------------------------------------------------- field definitions

FieldDef& FieldDefs::Add(const QString& name, FieldType type, int size, bool required) {
    return Insert(Count(), name, type, size, required);
}

FieldDef& FieldDefs::Insert(int index, const QString& name, FieldType type, int size, bool required) {
    if (name.trimmed().isEmpty()) throw DataSetError(QStringLiteral("A field needs a name"));
    if (IndexOf(name) >= 0) throw DataSetError(QStringLiteral("Duplicate field name '%1'").arg(name));
    if (type == ftUnknown) throw DataSetError(QStringLiteral("Field '%1' has no type").arg(name));
    if (index < 0 || index > Count())
        throw DataSetError(QStringLiteral("Field position %1 is out of range 0 to %2").arg(index).arg(Count()));
    FieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = dsdetail::IsStringType(type) ? (size > 0 ? size : DefaultStringSize) : 0;
    def.Required = required;
    auto it = items_.insert(items_.begin() + index, def);
    return *it;
}

int FieldDefs::IndexOf(const QString& name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

const FieldDef* FieldDefs::Find(const QString& name) const {
    int i = IndexOf(name);
    return i < 0 ? nullptr : &items_[size_t(i)];
}

// ---------------------------------------------------------------- index definitions

void IndexDefs::Add(const QString& name, const QString& fields, unsigned options, const QString& descFields) {
    IndexDef def;
    def.Name = name;
    def.Fields = fields;
    def.DescFields = descFields;
    def.Options = options;
    Add(def);
}

void IndexDefs::Add(const IndexDef& def) {
    if (def.Name.trimmed().isEmpty()) throw DataSetError(QStringLiteral("An index needs a name"));
    if (owner_->store_) owner_->store_->AddIndex(def);
    auto& p = owner_->pendingIndexDefs_;
    auto it = std::find_if(p.begin(), p.end(),
                           [&](const IndexDef& d) { return d.Name.compare(def.Name, Qt::CaseInsensitive) == 0; });
    if (it != p.end())
        *it = def;
    else
        p.push_back(def);
    if (owner_->store_) owner_->store_->Touched(nullptr);
}

namespace {
std::vector<IndexDef> VisibleDefs(const std::vector<IndexDef>& pending, const Store* s) {
    std::vector<IndexDef> out;
    if (s) {
        for (const auto& ix : s->indexes)
            if (!ix->def.Name.startsWith(HiddenIndexPrefix)) out.push_back(ix->def);
    } else {
        for (const auto& d : pending)
            if (!d.Name.startsWith(HiddenIndexPrefix)) out.push_back(d);
    }
    return out;
}
}  // namespace

int IndexDefs::Count() const { return int(VisibleDefs(owner_->pendingIndexDefs_, owner_->store_.get()).size()); }

IndexDef IndexDefs::operator[](int index) const {
    auto v = VisibleDefs(owner_->pendingIndexDefs_, owner_->store_.get());
    if (index < 0 || size_t(index) >= v.size())
        throw DataSetError(QStringLiteral("Index position %1 is out of range").arg(index));
    return v[size_t(index)];
}

int IndexDefs::IndexOf(const QString& name) const {
    auto v = VisibleDefs(owner_->pendingIndexDefs_, owner_->store_.get());
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

bool IndexDefs::Find(const QString& name, IndexDef* def) const {
    auto v = VisibleDefs(owner_->pendingIndexDefs_, owner_->store_.get());
    for (const auto& d : v)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0) {
            if (def) *def = d;
            return true;
        }
    return false;
}

void IndexDefs::Delete(const QString& name) {
    if (owner_->store_) {
        owner_->store_->DeleteIndex(name);
        owner_->store_->Touched(nullptr);
    }
    auto& p = owner_->pendingIndexDefs_;
    p.erase(std::remove_if(p.begin(), p.end(),
                           [&](const IndexDef& d) { return d.Name.compare(name, Qt::CaseInsensitive) == 0; }),
            p.end());
}

void IndexDefs::Clear() {
    QStringList names;
    for (const auto& d : VisibleDefs(owner_->pendingIndexDefs_, owner_->store_.get())) names << d.Name;
    for (const QString& n : names) Delete(n);
}

// ---------------------------------------------------------------- store notification

void Store::Touched(DataSet* origin) {
    std::vector<QPointer<DataSet>> all;
    for (DataSet* c : cursors) all.emplace_back(c);
    for (auto& c : all) {
        if (!c || c.data() == origin) continue;
        c->notify(deDataSetChange);
        c->notifyDetails();
    }
}

// ---------------------------------------------------------------- fields

bool Field::IsNull() const { return !dataSet_->fieldValue(*this).isValid(); }

QString Field::AsString() const {
    dsdetail::Value v = dataSet_->cellValue(*this);
    return dsdetail::ValueToText(type_, v);
}

qint64 Field::AsLargeInt() const {
    dsdetail::Value v = dataSet_->cellValue(*this);
    if (dsdetail::IsNull(v)) return 0;
    if (std::holds_alternative<qint64>(v) && !(type_ == ftDate || type_ == ftTime || type_ == ftDateTime))
        return std::get<qint64>(v);
    if (std::holds_alternative<double>(v)) return qint64(std::llround(std::get<double>(v)));
    if (std::holds_alternative<bool>(v)) return std::get<bool>(v) ? 1 : 0;
    if (std::holds_alternative<QString>(v)) {
        bool ok = false;
        qint64 n = std::get<QString>(v).trimmed().toLongLong(&ok);
        if (!ok)
            throw DataSetError(
                QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(std::get<QString>(v), name_));
        return n;
    }
    throw DataSetError(
        QStringLiteral("Field '%1' of type %2 cannot be read as an integer").arg(name_, FieldTypeName(type_)));
}

int Field::AsInteger() const {
    qint64 n = AsLargeInt();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        throw DataSetError(QStringLiteral("%1 is not a valid integer value for field '%2'").arg(n).arg(name_));
    return int(n);
}

double Field::AsFloat() const {
    dsdetail::Value v = dataSet_->cellValue(*this);
    if (dsdetail::IsNull(v)) return 0;
    if (std::holds_alternative<double>(v)) return std::get<double>(v);
    if (std::holds_alternative<bool>(v)) return std::get<bool>(v) ? 1 : 0;
    if (std::holds_alternative<qint64>(v)) {
        if (type_ == ftDateTime || type_ == ftDate || type_ == ftTime)
            throw DataSetError(
                QStringLiteral("Field '%1' of type %2 cannot be read as a number").arg(name_, FieldTypeName(type_)));
        return double(std::get<qint64>(v));
    }
    dsdetail::Value d = dsdetail::TextToValue(ftFloat, 0, name_, std::get<QString>(v));
    return dsdetail::IsNull(d) ? 0 : std::get<double>(d);
}

bool Field::AsBoolean() const {
    dsdetail::Value v = dataSet_->cellValue(*this);
    if (dsdetail::IsNull(v)) return false;
    if (std::holds_alternative<bool>(v)) return std::get<bool>(v);
    if (std::holds_alternative<qint64>(v)) return std::get<qint64>(v) != 0;
    if (std::holds_alternative<double>(v)) return std::get<double>(v) != 0;
    dsdetail::Value b = dsdetail::TextToValue(ftBoolean, 0, name_, std::get<QString>(v));
    return !dsdetail::IsNull(b) && std::get<bool>(b);
}

QDateTime Field::AsDateTime() const {
    QVariant v = Value();
    if (!v.isValid()) return QDateTime();
    if (v.metaType().id() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    if (v.metaType().id() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
    if (v.metaType().id() == QMetaType::QString) {
        dsdetail::Value d = dsdetail::TextToValue(ftDateTime, 0, name_, v.toString());
        return dsdetail::ValueToVariant(ftDateTime, d).toDateTime();
    }
    throw DataSetError(
        QStringLiteral("Field '%1' of type %2 cannot be read as a date").arg(name_, FieldTypeName(type_)));
}

QDate Field::AsDate() const { return AsDateTime().date(); }

QVariant Field::Value() const { return dataSet_->fieldValue(*this); }

void Field::SetAsString(const QString& text) {
    dataSet_->setCell(*this, dsdetail::TextToValue(type_, size_, name_, text));
}
void Field::SetAsInteger(qint64 value) {
    dataSet_->setCell(*this, dsdetail::IntegerToValue(type_, size_, name_, value));
}
void Field::SetAsFloat(double value) { dataSet_->setCell(*this, dsdetail::FloatToValue(type_, size_, name_, value)); }
void Field::SetAsBoolean(bool value) {
    if (type_ == ftBoolean)
        dataSet_->setCell(*this, dsdetail::Value(value));
    else
        SetAsInteger(value ? 1 : 0);
}
void Field::SetAsDateTime(const QDateTime& value) {
    dataSet_->setCell(*this,
                      dsdetail::VariantToValue(type_, size_, name_, value.isValid() ? QVariant(value) : QVariant()));
}
void Field::SetAsDate(const QDate& value) {
    dataSet_->setCell(*this,
                      dsdetail::VariantToValue(type_, size_, name_, value.isValid() ? QVariant(value) : QVariant()));
}
void Field::SetValue(const QVariant& value) {
    dataSet_->setCell(*this, dsdetail::VariantToValue(type_, size_, name_, value));
}
void Field::Clear() { dataSet_->setCell(*this, dsdetail::Value{}); }

// ---------------------------------------------------------------- data set: life

DataSet::DataSet(QObject* parent) : QObject(parent), cv_(std::make_unique<dsdetail::CursorView>()) {}

DataSet::~DataSet() {
    listeners_.clear();  // the controls may be gone already
    try {
        Close();
    } catch (const std::exception& e) {
        qWarning("Table %s could not be written when it closed: %s", qPrintable(fileName_), e.what());
    }
    SetMasterSource(nullptr);
    detach();
}

void DataSet::attach(std::shared_ptr<Store> store, bool asOwner) {
    store_ = std::move(store);
    store_->cursors.push_back(this);
    if (asOwner) store_->owner = this;
    auto& c = *cv_;
    FilterExpression filter = c.filter;
    c = dsdetail::CursorView{};
    c.filter = filter;
    state_ = dsBrowse;
    modified_ = false;
}

void DataSet::detach() {
    if (!store_) return;
    auto& v = store_->cursors;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (v.empty() && !store_->fileName.isEmpty() && store_->changeCount > 0 && store_->gen != store_->fileGen) {
        QString error;
        QString path = ResolveDataFile(store_->fileName);
        if (!WriteFileAtomic(path, dsdetail::WriteDatapacket(*store_), &error))
            qWarning("Table %s could not be written: %s", qPrintable(path), qPrintable(error));
    }
    store_.reset();
    cv_->ix = nullptr;
    cv_->own.clear();
    cv_->buf.clear();
    cv_->editMode = 0;
}

bool DataSet::Active() const { return store_ != nullptr && state_ != dsInactive; }

void DataSet::checkActive() const {
    if (!Active()) throw DataSetError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

DataSet* DataSet::OwnerDataSet() const { return store_ ? store_->owner.data() : nullptr; }

int DataSet::CursorCount() const { return store_ ? int(store_->cursors.size()) : 0; }

void DataSet::CreateDataSet() {
    if (fieldDefs_.Count() == 0) throw DataSetError(QStringLiteral("Cannot create a table without field definitions"));
    if (Active()) Cancel();
    auto s = std::make_shared<Store>();
    s->SetFields(fieldDefs_.Items());
    for (const IndexDef& d : pendingIndexDefs_) s->AddIndex(d);
    if (BeforeOpen) BeforeOpen(*this);
    detach();
    attach(std::move(s), true);
    cloneSource_ = nullptr;
    rebuildFields();
    if (filtered_) compileFilter();
    sync();
    moveTo(view().empty() ? -1 : 0, true, view().empty());
    if (AfterOpen) AfterOpen(*this);
    notify(deDataSetChange);
    notifyDetails();
}

void DataSet::Open() {
    if (Active()) return;
    if (!fileName_.isEmpty()) {
        LoadFromFile(fileName_);
        return;
    }
    if (cloneSource_ && cloneSource_->Active()) {
        CloneCursor(*cloneSource_, false, true);
        return;
    }
    throw DataSetError(
        QStringLiteral("Cannot open a table that has no file name; create it from its field definitions"));
}

void DataSet::Refresh() {
    checkBrowseMode();
    cv_->gen = 0;
    sync();
    notify(deDataSetChange);
    notifyDetails();
}

void DataSet::Close() {
    if (!Active()) return;
    if (BeforeClose) BeforeClose(*this);
    if (cv_->editMode) Cancel();
    if (!fileName_.isEmpty() && store_->changeCount > 0) SaveToFile(fileName_);
    if (!fileName_.isEmpty() && store_->owner == this) {
        store_->fileName = fileName_;
        store_->fileGen = store_->gen;
        store_->owner = nullptr;
    }
    detach();
    state_ = dsInactive;
    if (AfterClose) AfterClose(*this);
    notify(deDataSetChange);
    notifyDetails();
}

void DataSet::LoadFromXml(const QByteArray& data) {
    auto fresh = std::make_shared<Store>();
    dsdetail::ReadDatapacket(data, *fresh);
    // The index definitions belong to the table, not to the file.
    std::vector<IndexDef> defs;
    if (store_)
        for (const auto& ix : store_->indexes) defs.push_back(ix->def);
    for (const IndexDef& d : pendingIndexDefs_) {
        bool have = std::any_of(defs.begin(), defs.end(),
                                [&](const IndexDef& e) { return e.Name.compare(d.Name, Qt::CaseInsensitive) == 0; });
        if (!have) defs.push_back(d);
    }
    for (const IndexDef& d : defs) fresh->AddIndex(d);

    // Every cursor on the rows drops its pending edit: its buffer has the old
    // fields and its record is gone.
    if (cv_->editMode) Cancel();
    if (store_) {
        std::vector<QPointer<DataSet>> all(store_->cursors.begin(), store_->cursors.end());
        for (auto& other : all)
            if (other && other->cv_->editMode) other->Cancel();
    }
    if (store_) {
        Store& s = *store_;
        s.fields = std::move(fresh->fields);
        s.nf = fresh->nf;
        s.cells = std::move(fresh->cells);
        s.meta = std::move(fresh->meta);
        s.freeSlots = std::move(fresh->freeSlots);
        s.live = std::move(fresh->live);
        s.deleted = std::move(fresh->deleted);
        s.indexes = std::move(fresh->indexes);
        s.nextId = fresh->nextId;
        s.changeCount = fresh->changeCount;
        ++s.gen;
        ++s.structGen;
        if (state_ == dsInactive) state_ = dsBrowse;
    } else {
        if (BeforeOpen) BeforeOpen(*this);
        attach(fresh, true);
        cloneSource_ = nullptr;
    }
    fieldDefs_.Clear();
    for (const FieldDef& d : store_->fields) {
        FieldDef& n = fieldDefs_.Add(d.Name, d.DataType, d.Size, d.Required);
        n.Size = d.Size;
    }
    rebuildFields();
    cv_->filterStruct = 0;
    if (filtered_) compileFilter();
    cv_->gen = 0;
    sync();
    moveTo(view().empty() ? -1 : 0, true, view().empty());
    if (AfterOpen) AfterOpen(*this);
    notify(deDataSetChange);
    store_->Touched(this);
    notifyDetails();
}

void DataSet::LoadFromFile(const QString& fileName) {
    QString name = fileName.isEmpty() ? fileName_ : fileName;
    if (name.isEmpty()) throw DataSetError(QStringLiteral("No file name given to load the table from"));
    QString path = ResolveDataFile(name);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DataSetError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, f.errorString()));
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw DataSetError(QStringLiteral("Cannot read file \"%1\": %2").arg(path, f.errorString()));
    try {
        LoadFromXml(data);
    } catch (const DataSetError& e) {
        throw DataSetError(QStringLiteral("File \"%1\": %2").arg(path, e.Message()));
    }
}

QByteArray DataSet::SaveToXml() const {
    checkActive();
    return dsdetail::WriteDatapacket(*store_);
}

void DataSet::SaveToFile(const QString& fileName) const {
    QString name = fileName.isEmpty() ? fileName_ : fileName;
    if (name.isEmpty()) throw DataSetError(QStringLiteral("No file name given to save the table to"));
    QByteArray data = SaveToXml();
    QString path = ResolveDataFile(name);
    QString error;
    if (!WriteFileAtomic(path, data, &error))
        throw DataSetError(error.isEmpty() ? QStringLiteral("Cannot write file \"%1\"").arg(path) : error);
}

// ---------------------------------------------------------------- clones

void DataSet::CloneCursor(DataSet& source, bool reset, bool keepSettings) {
    if (&source == this) throw DataSetError(QStringLiteral("A cursor cannot be cloned from itself"));
    source.checkActive();
    source.sync();
    if (Active() && cv_->editMode) Cancel();
    std::shared_ptr<Store> s = source.store_;
    uint32_t srcSlot = source.cv_->curSlot;
    quint64 srcId = source.cv_->curId;
    detach();
    attach(s, false);
    cloneSource_ = &source;
    if (reset) {
        filterText_.clear();
        filtered_ = false;
        filterOptions_ = 0;
        cv_->filter = FilterExpression();
        indexName_.clear();
        indexFieldNames_.clear();
        SetMasterSource(nullptr);
        masterFields_.clear();
        detailFields_.clear();
        readOnly_ = false;
    } else if (!keepSettings) {
        filterText_ = source.filterText_;
        filtered_ = source.filtered_;
        filterOptions_ = source.filterOptions_;
        cv_->filter = source.cv_->filter;
        OnFilterRecord = source.OnFilterRecord;
        indexName_ = source.indexName_;
        indexFieldNames_ = source.indexFieldNames_;
        SetMasterSource(source.master_.data());
        masterFields_ = source.masterFields_;
        detailFields_ = source.detailFields_;
        readOnly_ = source.readOnly_;
    }
    fieldDefs_.Clear();
    for (const FieldDef& d : store_->fields) fieldDefs_.Add(d.Name, d.DataType, d.Size, d.Required).Size = d.Size;
    rebuildFields();
    if (!indexName_.isEmpty() && !store_->FindIndex(indexName_)) {
        IndexDef def;
        auto it = std::find_if(pendingIndexDefs_.begin(), pendingIndexDefs_.end(),
                               [&](const IndexDef& d) { return d.Name.compare(indexName_, Qt::CaseInsensitive) == 0; });
        if (it != pendingIndexDefs_.end()) store_->AddIndex(*it);
    }
    if (filtered_) {
        try {
            compileFilter();
        } catch (const DataSetError&) {
            cv_->filterBroken = true;
        }
    }
    sync();
    if (reset || keepSettings) {
        moveTo(view().empty() ? -1 : 0, true, view().empty());
    } else {
        auto& c = *cv_;
        c.curSlot = srcSlot;
        c.curId = srcId;
        c.gen = 0;
        sync();
        c.bof = source.cv_->bof;
        c.eof = source.cv_->eof;
    }
    notify(deDataSetChange);
    notifyDetails();
}

// ---------------------------------------------------------------- fields of the cursor

void DataSet::rebuildFields() {
    std::vector<std::unique_ptr<Field>> old = std::move(dataFields_);
    dataFields_.clear();
    if (store_) {
        for (int i = 0; i < store_->nf; ++i) {
            const FieldDef& d = store_->fields[size_t(i)];
            std::unique_ptr<Field> f;
            for (auto& o : old)
                if (o && o->name_.compare(d.Name, Qt::CaseInsensitive) == 0) {
                    f = std::move(o);
                    break;
                }
            if (!f) f.reset(new Field());
            f->dataSet_ = this;
            f->name_ = d.Name;
            f->type_ = d.DataType;
            f->size_ = d.Size;
            f->kind_ = fkData;
            f->required_ = d.Required;
            f->slot_ = i;
            dataFields_.push_back(std::move(f));
        }
    }
    fields_.clear();
    for (auto& f : dataFields_) fields_.push_back(f.get());
    for (auto& f : ownFields_) fields_.push_back(f.get());
    for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->index_ = int(i);
    cv_->calc.assign(ownFields_.size(), Value{});
    cv_->calcValid = false;
    if (store_) cv_->fieldsGen = store_->structGen;
}

void DataSet::checkFields() const {
    if (store_ && cv_->fieldsGen != store_->structGen) const_cast<DataSet*>(this)->rebuildFields();
}

int DataSet::FieldCount() const {
    checkFields();
    return int(fields_.size());
}

Field& DataSet::AddCalcField(const QString& name, FieldType type, int size) {
    if (FindField(name)) throw DataSetError(QStringLiteral("Duplicate field name '%1'").arg(name));
    std::unique_ptr<Field> f(new Field());
    f->dataSet_ = this;
    f->name_ = name;
    f->type_ = type;
    f->size_ = dsdetail::IsStringType(type) ? (size > 0 ? size : DefaultStringSize) : 0;
    f->kind_ = fkCalculated;
    f->slot_ = int(ownFields_.size());
    Field& ref = *f;
    ownFields_.push_back(std::move(f));
    rebuildFields();
    return ref;
}

Field& DataSet::AddLookupField(const QString& name, FieldType type, int size, const QString& keyFields,
                               DataSet* lookupDataSet, const QString& lookupKeyFields,
                               const QString& lookupResultField) {
    Field& f = AddCalcField(name, type, size);
    f.kind_ = fkLookup;
    f.keyFields_ = keyFields;
    f.lookupDataSet_ = lookupDataSet;
    f.lookupKeyFields_ = lookupKeyFields;
    f.lookupResultField_ = lookupResultField;
    return f;
}

Field& DataSet::Fields(int index) {
    checkFields();
    if (index < 0 || size_t(index) >= fields_.size())
        throw DataSetError(QStringLiteral("Field index %1 is out of range").arg(index));
    return *fields_[size_t(index)];
}

const Field& DataSet::Fields(int index) const { return const_cast<DataSet*>(this)->Fields(index); }

Field* DataSet::FindField(const QString& name) const {
    checkFields();
    for (Field* f : fields_)
        if (f->name_.compare(name, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

Field& DataSet::FieldByName(const QString& name) const {
    Field* f = FindField(name);
    if (!f) {
        QString table = objectName().isEmpty() ? QString() : objectName() + QStringLiteral(": ");
        throw DataSetError(table + QStringLiteral("Field '%1' not found").arg(name));
    }
    return *f;
}

QStringList DataSet::FieldNames() const {
    checkFields();
    QStringList out;
    for (Field* f : fields_) out << f->name_;
    return out;
}

const Value* DataSet::currentRow() const {
    const auto& c = *cv_;
    if (!store_) return nullptr;
    if (c.overrideSlot >= 0) return store_->Row(uint32_t(c.overrideSlot));
    if (c.editMode) return c.buf.data();
    if (c.pos < 0 || c.curSlot == UINT32_MAX) return nullptr;
    return store_->Row(c.curSlot);
}

Value DataSet::cellValue(const Field& field) const {
    if (!Active()) throw DataSetError(QStringLiteral("Cannot read field '%1' of a closed dataset").arg(field.name_));
    sync();
    if (field.kind_ == fkData) {
        checkFields();
        const Value* r = currentRow();
        return r ? r[field.slot_] : Value{};
    }
    if (state_ == dsFilter) return Value{};
    ensureCalc();
    return cv_->calc[size_t(field.slot_)];
}

QVariant DataSet::fieldValue(const Field& field) const {
    return dsdetail::ValueToVariant(field.type_, cellValue(field));
}

void DataSet::ensureCalc() const {
    auto& c = *cv_;
    if (c.calcValid) return;
    c.calcValid = true;
    std::fill(c.calc.begin(), c.calc.end(), Value{});
    if (currentRow() == nullptr) return;
    auto* self = const_cast<DataSet*>(this);
    for (auto& f : ownFields_) {
        if (f->kind_ != fkLookup || !f->lookupDataSet_) continue;
        try {
            QVariantList keys;
            for (const QString& k : dsdetail::SplitFieldList(f->keyFields_)) keys << FieldByName(k).Value();
            bool anyNull = std::any_of(keys.begin(), keys.end(), [](const QVariant& v) { return !v.isValid(); });
            if (anyNull) continue;
            QVariant r = f->lookupDataSet_->Lookup(f->lookupKeyFields_, keys, f->lookupResultField_);
            c.calc[size_t(f->slot_)] = dsdetail::VariantToValue(f->type_, f->size_, f->name_, r);
        } catch (const DataSetError&) {
            // a lookup that cannot be made shows nothing
        }
    }
    if (OnCalcFields) {
        StateGuard g(self->state_, dsCalcFields);
        self->OnCalcFields(*self);
    }
}

void DataSet::setCell(Field& field, Value value) {
    checkActive();
    sync();
    auto& c = *cv_;
    if (field.kind_ != fkData) {
        if (state_ != dsCalcFields)
            throw DataSetError(QStringLiteral("Field '%1' is calculated and cannot be modified").arg(field.name_));
        c.calc[size_t(field.slot_)] = std::move(value);
        return;
    }
    if (c.overrideSlot >= 0)
        throw DataSetError(
            QStringLiteral("Field '%1' cannot be modified while another record is read").arg(field.name_));
    if (!c.editMode) throw DataSetError(QStringLiteral("Dataset not in edit or insert mode"));
    if (field.readOnly_) throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(field.name_));
    c.buf[size_t(field.slot_)] = std::move(value);
    modified_ = true;
    c.calcValid = false;
    notify(deRecordChange);
    notifyDetails();
}

// ---------------------------------------------------------------- the view

const std::vector<uint32_t>& DataSet::view() const {
    const auto& c = *cv_;
    if (c.useOwn) return c.own;
    if (c.ix) return c.ix->order;
    return store_->live;
}

void DataSet::resolveIndex() const {
    auto& c = *cv_;
    c.ix = nullptr;
    if (!store_) return;
    if (!indexFieldNames_.isEmpty())
        c.ix = store_->FindIndex(HiddenIndexPrefix + indexFieldNames_.toLower());
    else if (!indexName_.isEmpty())
        c.ix = store_->FindIndex(indexName_);
}

void DataSet::compileFilter() {
    auto& c = *cv_;
    c.filterBroken = false;
    c.filterBound = false;
    if (!store_) return;
    QStringList names;
    for (const FieldDef& d : store_->fields) names << d.Name;
    try {
        c.filter.Bind(names);
    } catch (const FilterError& e) {
        c.filterBroken = true;
        throw DataSetError(e.Message());
    }
    c.filter.SetCaseInsensitive(filterOptions_ & foCaseInsensitive);
    c.filterBound = true;
    c.filterStruct = store_->structGen;
}

bool DataSet::acceptsRange(uint32_t slot) const {
    const auto& c = *cv_;
    if (!c.masterActive) return true;
    if (c.masterEmpty) return false;
    const Value* r = store_->Row(slot);
    for (size_t i = 0; i < c.detailCols.size(); ++i)
        if (dsdetail::CompareValues(r[c.detailCols[i]], c.masterKey[i], false) != 0) return false;
    return true;
}

bool DataSet::matchesExpression(uint32_t slot) const {
    const auto& c = *cv_;
    if (c.filter.IsEmpty()) return true;
    if (c.filterBroken || !c.filterBound) return false;
    return c.filter.Matches(SlotRecord(*store_, slot));
}

bool DataSet::matchesCallback(uint32_t slot) const {
    if (!OnFilterRecord) return true;
    auto* self = const_cast<DataSet*>(this);
    auto& c = *cv_;
    int saved = c.overrideSlot;
    c.overrideSlot = int(slot);
    bool accept = true;
    try {
        StateGuard g(self->state_, dsFilter);
        self->OnFilterRecord(*self, accept);
    } catch (...) {
        c.overrideSlot = saved;
        throw;
    }
    c.overrideSlot = saved;
    return accept;
}

bool DataSet::acceptsFilter(uint32_t slot) const {
    if (!filtered_) return true;
    return matchesExpression(slot) && matchesCallback(slot);
}

void DataSet::sync() const {
    auto& c = *cv_;
    if (!store_ || c.syncing || state_ == dsInactive) return;
    Store& s = *store_;
    auto* self = const_cast<DataSet*>(this);
    bool structChanged = c.structGen != s.structGen;
    if (structChanged) {
        c.structGen = s.structGen;
        self->checkFields();
        if (!c.filter.IsEmpty() && c.filterStruct != s.structGen) {
            try {
                self->compileFilter();
            } catch (const DataSetError&) {
                c.filterBroken = true;
            }
        }
    }

    // The master's current key decides the range of a detail view.
    bool masterActive = master_ && master_->Active() && !masterFields_.isEmpty();
    bool masterChanged = masterActive != c.masterActive;
    std::vector<Value> key;
    bool masterEmpty = false;
    if (masterActive) {
        QStringList mf = dsdetail::SplitFieldList(masterFields_);
        QStringList df = detailFields_.isEmpty() ? mf : dsdetail::SplitFieldList(detailFields_);
        if (structChanged || c.detailCols.size() != size_t(mf.size())) {
            c.detailCols.clear();
            for (int i = 0; i < mf.size() && i < df.size(); ++i) c.detailCols.push_back(s.FieldIndex(df[i]));
            masterChanged = true;
        }
        master_->sync();
        if (master_->currentRow() == nullptr) {
            masterEmpty = true;
        } else {
            for (int i = 0; i < int(c.detailCols.size()); ++i) {
                Field* mfField = master_->FindField(mf[i]);
                int col = c.detailCols[size_t(i)];
                if (!mfField || col < 0) {
                    masterEmpty = true;
                    break;
                }
                const FieldDef& d = s.fields[size_t(col)];
                try {
                    key.push_back(dsdetail::VariantToValue(d.DataType, 0, d.Name, mfField->Value()));
                } catch (const DataSetError&) {
                    masterEmpty = true;
                    break;
                }
            }
        }
        if (masterEmpty != c.masterEmpty || key != c.masterKey) masterChanged = true;
    }
    if (!structChanged && !masterChanged && c.gen == s.gen) return;

    c.syncing = true;
    try {
        c.masterActive = masterActive;
        c.masterEmpty = masterEmpty;
        c.masterKey = std::move(key);
        resolveIndex();
        const std::vector<uint32_t>& base = c.ix ? c.ix->order : s.live;
        bool filtering = filtered_ && (!c.filter.IsEmpty() || OnFilterRecord);
        c.useOwn = masterActive || filtering;
        if (c.useOwn) {
            c.own.clear();
            auto first = base.begin(), last = base.end();
            // A detail whose index begins with the link fields takes its range
            // from the index instead of looking at every row.
            size_t k = c.detailCols.size();
            if (masterActive && c.ix && k > 0 && c.ix->cols.size() >= k &&
                std::equal(c.detailCols.begin(), c.detailCols.end(), c.ix->cols.begin())) {
                if (c.masterEmpty) {
                    first = last;
                } else {
                    const StoreIndex& ix = *c.ix;
                    auto cmp = [&](uint32_t slot) {
                        const Value* r = s.Row(slot);
                        for (size_t i = 0; i < k; ++i) {
                            int d = dsdetail::CompareValues(r[ix.cols[i]], c.masterKey[i], ix.caseInsensitive);
                            if (d) return ix.desc[i] ? -d : d;
                        }
                        return 0;
                    };
                    first =
                        std::partition_point(base.begin(), base.end(), [&](uint32_t slot) { return cmp(slot) < 0; });
                    last = std::partition_point(first, base.end(), [&](uint32_t slot) { return cmp(slot) <= 0; });
                }
            }
            for (auto it = first; it != last; ++it)
                if (acceptsRange(*it) && acceptsFilter(*it)) c.own.push_back(*it);
        } else {
            c.own.clear();
        }
        c.gen = s.gen;
    } catch (...) {
        c.syncing = false;
        throw;
    }
    c.syncing = false;

    // Keep the current record when it is still in the view; otherwise the
    // record now at its place (the next one) becomes current.
    const auto& v = view();
    c.calcValid = false;
    if (v.empty()) {
        c.pos = -1;
        c.curSlot = UINT32_MAX;
        c.curId = 0;
        c.bof = c.eof = true;
        return;
    }
    if (masterChanged) {
        c.pos = 0;
        c.curSlot = v[0];
        c.curId = s.meta[v[0]].id;
        c.bof = true;
        c.eof = false;
        return;
    }
    int found = -1;
    if (c.curSlot != UINT32_MAX && c.curSlot < s.meta.size() && s.meta[c.curSlot].live &&
        s.meta[c.curSlot].id == c.curId) {
        size_t p = s.LowerBound(c.ix, v, s.Row(c.curSlot), c.curId);
        if (p < v.size() && v[p] == c.curSlot) found = int(p);
    }
    if (found >= 0) {
        c.pos = found;
    } else {
        c.pos = std::clamp(c.pos, 0, int(v.size()) - 1);
        c.curSlot = v[size_t(c.pos)];
        c.curId = s.meta[c.curSlot].id;
        c.bof = c.eof = false;
    }
}

// ---------------------------------------------------------------- notification

void DataSet::notify(DataEvent event) {
    if (disableCount_ > 0) {
        pendingChange_ = true;
        return;
    }
    auto copy = listeners_;
    for (auto& l : copy) l.second(*this, event);
}

void DataSet::notifyDetails() {
    QList<QPointer<DataSet>> ds = details_;
    for (auto& d : ds) {
        if (!d) continue;
        d->notify(deDataSetChange);
        d->notifyDetails();
    }
}

int DataSet::AddDataListener(DataListener listener) {
    int id = nextListenerId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void DataSet::RemoveDataListener(int id) {
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [id](const auto& l) { return l.first == id; }),
        listeners_.end());
}

void DataSet::DisableControls() { ++disableCount_; }

void DataSet::EnableControls() {
    if (disableCount_ > 0 && --disableCount_ == 0 && pendingChange_) {
        pendingChange_ = false;
        notify(deDataSetChange);
    }
}

// ---------------------------------------------------------------- moving

void DataSet::checkBrowseMode() {
    checkActive();
    if (cv_->editMode) {
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void DataSet::moveTo(int pos, bool bof, bool eof) {
    auto& c = *cv_;
    const auto& v = view();
    if (v.empty() || pos < 0) {
        c.pos = -1;
        c.curSlot = UINT32_MAX;
        c.curId = 0;
        c.bof = c.eof = true;
    } else {
        c.pos = std::min(pos, int(v.size()) - 1);
        c.curSlot = v[size_t(c.pos)];
        c.curId = store_->meta[c.curSlot].id;
        c.bof = bof;
        c.eof = eof;
    }
    c.calcValid = false;
}

void DataSet::scrollTo(int pos, bool bof, bool eof) {
    int before = cv_->pos;
    quint64 beforeId = cv_->curId;
    if (BeforeScroll) BeforeScroll(*this);
    moveTo(pos, bof, eof);
    if (AfterScroll) AfterScroll(*this);
    if (cv_->pos != before || cv_->curId != beforeId) notifyDetails();
    notify(deDataSetScroll);
}

void DataSet::First() {
    checkBrowseMode();
    sync();
    scrollTo(0, true, view().empty());
}

void DataSet::Last() {
    checkBrowseMode();
    sync();
    scrollTo(int(view().size()) - 1, view().empty(), true);
}

void DataSet::Next() {
    checkBrowseMode();
    sync();
    auto& c = *cv_;
    if (c.eof) return;
    if (c.pos + 1 < int(view().size()))
        scrollTo(c.pos + 1, false, false);
    else
        c.eof = true;
}

void DataSet::Prior() {
    checkBrowseMode();
    sync();
    auto& c = *cv_;
    if (c.bof) return;
    if (c.pos > 0)
        scrollTo(c.pos - 1, false, false);
    else
        c.bof = true;
}

int DataSet::MoveBy(int count) {
    checkBrowseMode();
    sync();
    auto& c = *cv_;
    int n = int(view().size());
    if (n == 0) return 0;
    int target = std::clamp(c.pos + count, 0, n - 1);
    int moved = target - c.pos;
    bool eof = count > 0 && c.pos + count > n - 1;
    bool bof = count < 0 && c.pos + count < 0;
    if (moved != 0)
        scrollTo(target, bof, eof);
    else {
        if (eof) c.eof = true;
        if (bof) c.bof = true;
    }
    return moved;
}

bool DataSet::Eof() const {
    if (!Active()) return true;
    sync();
    return cv_->eof;
}

bool DataSet::Bof() const {
    if (!Active()) return true;
    sync();
    return cv_->bof;
}

int DataSet::RecordCount() const {
    if (!Active()) return 0;
    sync();
    return int(view().size());
}

int DataSet::RecNo() const {
    if (!Active()) return 0;
    sync();
    return cv_->pos + 1;
}

void DataSet::SetRecNo(int recNo) {
    checkBrowseMode();
    sync();
    int n = int(view().size());
    if (recNo < 1 || recNo > n)
        throw DataSetError(QStringLiteral("Record number %1 is out of range 1 to %2").arg(recNo).arg(n));
    scrollTo(recNo - 1, false, false);
}

DataSet::BookmarkType DataSet::GetBookmark() const {
    checkActive();
    sync();
    const auto& c = *cv_;
    if (c.pos < 0) return 0;
    return (quint64(c.curSlot) << 40) | (c.curId & ((quint64(1) << 40) - 1));
}

bool DataSet::BookmarkValid(BookmarkType bookmark) const {
    if (!Active() || bookmark == 0) return false;
    sync();
    uint32_t slot = uint32_t(bookmark >> 40);
    quint64 id = bookmark & ((quint64(1) << 40) - 1);
    if (slot >= store_->meta.size() || !store_->meta[slot].live ||
        (store_->meta[slot].id & ((quint64(1) << 40) - 1)) != id)
        return false;
    const auto& v = view();
    size_t p = store_->LowerBound(cv_->ix, v, store_->Row(slot), store_->meta[slot].id);
    return p < v.size() && v[p] == slot;
}

void DataSet::GotoBookmark(BookmarkType bookmark) {
    checkBrowseMode();
    if (!BookmarkValid(bookmark)) throw DataSetError(QStringLiteral("Record not found"));
    uint32_t slot = uint32_t(bookmark >> 40);
    const auto& v = view();
    size_t p = store_->LowerBound(cv_->ix, v, store_->Row(slot), store_->meta[slot].id);
    scrollTo(int(p), false, false);
}

void DataSet::WithRecord(int recNo, const std::function<void(DataSet&)>& reader) {
    checkActive();
    sync();
    auto& c = *cv_;
    const auto& v = view();
    if (recNo < 1 || recNo > int(v.size()))
        throw DataSetError(QStringLiteral("Record number %1 is out of range 1 to %2").arg(recNo).arg(v.size()));
    std::vector<Value> savedCalc = c.calc;
    bool savedValid = c.calcValid;
    int savedOverride = c.overrideSlot;
    c.overrideSlot = int(v[size_t(recNo - 1)]);
    c.calcValid = false;
    auto restore = [&] {
        c.overrideSlot = savedOverride;
        c.calc = std::move(savedCalc);
        c.calcValid = savedValid;
    };
    try {
        reader(*this);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// ---------------------------------------------------------------- editing

void DataSet::checkCanModify() const {
    checkActive();
    if (readOnly_) throw DataSetError(QStringLiteral("Cannot modify a read-only dataset"));
}

void DataSet::fillMasterValues() {
    auto& c = *cv_;
    sync();
    if (!c.masterActive || c.masterEmpty) return;
    for (size_t i = 0; i < c.detailCols.size() && i < c.masterKey.size(); ++i)
        if (c.detailCols[i] >= 0) c.buf[size_t(c.detailCols[i])] = c.masterKey[i];
}

void DataSet::Append() {
    checkCanModify();
    checkBrowseMode();
    sync();
    if (BeforeInsert) BeforeInsert(*this);
    auto& c = *cv_;
    c.buf.assign(size_t(store_->nf), Value{});
    c.editMode = 2;
    c.editSlot = UINT32_MAX;
    state_ = dsInsert;
    modified_ = false;
    c.calcValid = false;
    fillMasterValues();
    try {
        if (OnNewRecord) OnNewRecord(*this);
    } catch (...) {
        c.editMode = 0;
        c.buf.clear();
        state_ = dsBrowse;
        modified_ = false;
        throw;
    }
    if (AfterInsert) AfterInsert(*this);
    notify(deUpdateState);
    notifyDetails();
}

void DataSet::Insert() { Append(); }

void DataSet::Edit() {
    checkCanModify();
    if (cv_->editMode) return;
    sync();
    if (view().empty()) {
        Append();
        return;
    }
    if (BeforeEdit) BeforeEdit(*this);
    auto& c = *cv_;
    sync();
    if (c.pos < 0) throw DataSetError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    const Value* r = store_->Row(c.curSlot);
    c.buf.assign(r, r + store_->nf);
    c.editSlot = c.curSlot;
    c.editId = c.curId;
    c.editMode = 1;
    state_ = dsEdit;
    modified_ = false;
    if (AfterEdit) AfterEdit(*this);
    notify(deUpdateState);
}

int DataSet::ownPosition(uint32_t slot) const {
    const auto& c = *cv_;
    const Store& s = *store_;
    size_t p = s.LowerBound(c.ix, c.own, s.Row(slot), s.meta[slot].id);
    return p < c.own.size() && c.own[p] == slot ? int(p) : -1;
}

// After this cursor's own change of one row: a filtered or ranged view is
// brought up to date by that row alone instead of being built again.
void DataSet::applyOwnChange(uint32_t slot, int oldPos, bool removed, int placePos) {
    auto& c = *cv_;
    Store& s = *store_;
    c.syncing = true;
    try {
        if (oldPos >= 0) c.own.erase(c.own.begin() + oldPos);
        if (!removed && acceptsRange(slot) && acceptsFilter(slot)) {
            size_t p = s.LowerBound(c.ix, c.own, s.Row(slot), s.meta[slot].id);
            c.own.insert(c.own.begin() + ptrdiff_t(p), slot);
        }
    } catch (...) {
        c.syncing = false;
        c.gen = 0;
        throw;
    }
    c.syncing = false;
    c.gen = s.gen;
    c.calcValid = false;
    int found = removed ? -1 : ownPosition(slot);
    if (c.own.empty()) {
        c.pos = -1;
        c.curSlot = UINT32_MAX;
        c.curId = 0;
        c.bof = c.eof = true;
    } else if (found >= 0) {
        c.pos = found;
        c.curSlot = slot;
        c.curId = s.meta[slot].id;
    } else {
        c.pos = std::clamp(placePos, 0, int(c.own.size()) - 1);
        c.curSlot = c.own[size_t(c.pos)];
        c.curId = s.meta[c.curSlot].id;
    }
}

void DataSet::commitPost() {
    auto& c = *cv_;
    Store& s = *store_;
    for (int i = 0; i < s.nf; ++i)
        if (s.fields[size_t(i)].Required && dsdetail::IsNull(c.buf[size_t(i)]))
            throw DataSetError(QStringLiteral("Field '%1' must have a value").arg(s.fields[size_t(i)].Name));
    sync();
    bool incremental = c.useOwn && c.gen == s.gen && c.structGen == s.structGen;
    int oldPos = -1;
    int placePos = c.pos;
    if (c.editMode == 1 &&
        (c.editSlot >= s.meta.size() || !s.meta[c.editSlot].live || s.meta[c.editSlot].id != c.editId))
        throw DataSetError(QStringLiteral("Record was deleted by another view of the table"));
    if (incremental && c.editMode == 1) oldPos = ownPosition(c.editSlot);
    quint64 genBefore = s.gen;
    std::vector<Value> vals = c.buf;
    uint32_t slot;
    if (c.editMode == 2) {
        slot = s.InsertRow(std::move(vals), true);
    } else {
        slot = c.editSlot;
        s.ModifyRow(slot, std::move(vals));
    }
    c.editMode = 0;
    c.buf.clear();
    state_ = dsBrowse;
    modified_ = false;
    c.curSlot = slot;
    c.curId = s.meta[slot].id;
    c.calcValid = false;
    if (incremental && s.gen == genBefore + 1)
        applyOwnChange(slot, oldPos, false, placePos);
    else
        sync();
    c.bof = c.eof = false;
    if (view().empty()) c.bof = c.eof = true;
}

void DataSet::Post() {
    checkActive();
    if (!cv_->editMode) return;
    if (BeforePost) BeforePost(*this);
    for (;;) {
        try {
            commitPost();
            break;
        } catch (const DataSetError& e) {
            if (!OnPostError) throw;
            DataAction action = daFail;
            OnPostError(*this, e, action);
            if (action == daRetry && cv_->editMode) continue;
            if (action == daAbort) throw DataSetAbort();
            throw;
        }
    }
    store_->Touched(this);
    if (AfterPost) AfterPost(*this);
    notify(deDataSetChange);
    notifyDetails();
}

void DataSet::Cancel() {
    if (!Active() || !cv_->editMode) return;
    if (BeforeCancel) BeforeCancel(*this);
    auto& c = *cv_;
    c.editMode = 0;
    c.buf.clear();
    state_ = dsBrowse;
    modified_ = false;
    c.calcValid = false;
    sync();
    if (AfterCancel) AfterCancel(*this);
    notify(deDataSetChange);
    notifyDetails();
}

void DataSet::Delete() {
    checkCanModify();
    auto& c = *cv_;
    if (c.editMode == 2) {
        Cancel();
        return;
    }
    sync();
    if (c.pos < 0) throw DataSetError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (BeforeDelete) BeforeDelete(*this);
    sync();
    if (c.pos < 0) throw DataSetError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (c.editMode) {
        c.editMode = 0;
        c.buf.clear();
        state_ = dsBrowse;
        modified_ = false;
    }
    uint32_t slot = c.curSlot;
    bool incremental = c.useOwn && c.gen == store_->gen && c.structGen == store_->structGen;
    int oldPos = c.pos;
    quint64 genBefore = store_->gen;
    store_->DeleteRow(slot);
    c.curSlot = UINT32_MAX;
    c.curId = 0;
    if (incremental && store_->gen == genBefore + 1) {
        applyOwnChange(slot, oldPos, true, oldPos);
        if (c.pos >= 0) c.bof = c.eof = false;
    } else {
        sync();
    }
    store_->Touched(this);
    if (AfterDelete) AfterDelete(*this);
    notify(deDataSetChange);
    notifyDetails();
}

void DataSet::EmptyDataSet() {
    checkCanModify();
    if (cv_->editMode) Cancel();
    store_->EmptyRows();
    sync();
    store_->Touched(this);
    notify(deDataSetChange);
    notifyDetails();
}

// ---------------------------------------------------------------- search

namespace {

// The values sought by Locate and Lookup, converted to the types of their fields.
struct KeyMatch {
    std::vector<int> cols;
    std::vector<Value> vals;

    KeyMatch(const Store& s, const char* operation, const QString& keyFields, const QVariantList& values) {
        QStringList names = dsdetail::SplitFieldList(keyFields);
        if (names.isEmpty() || names.size() != values.size())
            throw DataSetError(QStringLiteral("%1 needs one value for each of the fields '%2'")
                                   .arg(QLatin1String(operation), keyFields));
        for (int i = 0; i < names.size(); ++i) {
            int col = s.FieldIndex(names[i]);
            if (col < 0) throw DataSetError(QStringLiteral("Field '%1' not found").arg(names[i]));
            const FieldDef& d = s.fields[size_t(col)];
            cols.push_back(col);
            vals.push_back(dsdetail::VariantToValue(d.DataType, 0, d.Name, values[i]));
        }
    }

    bool Matches(const Value* r, unsigned options) const {
        bool ci = options & loCaseInsensitive;
        bool partial = options & loPartialKey;
        for (size_t k = 0; k < cols.size(); ++k) {
            const Value& a = r[cols[k]];
            const Value& b = vals[k];
            bool ok;
            if (partial && std::holds_alternative<QString>(a) && std::holds_alternative<QString>(b))
                ok =
                    std::get<QString>(a).startsWith(std::get<QString>(b), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
            else
                ok = dsdetail::CompareValues(a, b, ci) == 0;
            if (!ok) return false;
        }
        return true;
    }
};

}  // namespace

bool DataSet::Locate(const QString& keyFields, const QVariantList& values, unsigned options) {
    checkBrowseMode();
    sync();
    KeyMatch key(*store_, "Locate", keyFields, values);
    const auto& v = view();
    for (size_t p = 0; p < v.size(); ++p) {
        if (key.Matches(store_->Row(v[p]), options)) {
            scrollTo(int(p), false, false);
            return true;
        }
    }
    return false;
}

bool DataSet::Locate(const QString& keyField, const QVariant& value, unsigned options) {
    return Locate(keyField, QVariantList{value}, options);
}

QVariant DataSet::Lookup(const QString& keyFields, const QVariantList& values, const QString& resultFields) const {
    checkActive();
    sync();
    KeyMatch key(*store_, "Lookup", keyFields, values);
    std::vector<int> rcols;
    for (const QString& n : dsdetail::SplitFieldList(resultFields)) {
        int col = store_->FieldIndex(n);
        if (col < 0) throw DataSetError(QStringLiteral("Field '%1' not found").arg(n));
        rcols.push_back(col);
    }
    const auto& v = view();
    for (uint32_t slot : v) {
        const Value* r = store_->Row(slot);
        if (!key.Matches(r, 0)) continue;
        if (rcols.size() == 1) return dsdetail::ValueToVariant(store_->fields[size_t(rcols[0])].DataType, r[rcols[0]]);
        QVariantList out;
        for (int col : rcols) out << dsdetail::ValueToVariant(store_->fields[size_t(col)].DataType, r[col]);
        return out;
    }
    return QVariant();
}

// ---------------------------------------------------------------- filters

// A filter, index or master link of this view changed: the view is built
// again, and the current record may be another one.
void DataSet::viewSettingsChanged() {
    cv_->gen = 0;
    if (Active()) {
        sync();
        notify(deDataSetChange);
        notifyDetails();
    }
}

void DataSet::SetFilter(const QString& text) {
    FilterExpression e;
    try {
        e = FilterExpression::Parse(text);
    } catch (const FilterError& err) {
        throw DataSetError(err.Message());
    }
    auto& c = *cv_;
    FilterExpression old = c.filter;
    QString oldText = filterText_;
    c.filter = e;
    filterText_ = text;
    if (Active() && filtered_) {
        try {
            compileFilter();
        } catch (...) {
            c.filter = old;
            filterText_ = oldText;
            try {
                compileFilter();
            } catch (const DataSetError&) {}
            throw;
        }
    } else {
        c.filterBound = false;
    }
    viewSettingsChanged();
}

void DataSet::SetFiltered(bool on) {
    if (on == filtered_) return;
    if (on && Active() && cv_->editMode) checkBrowseMode();
    filtered_ = on;
    if (on && Active()) {
        try {
            compileFilter();
        } catch (...) {
            filtered_ = false;
            throw;
        }
    }
    viewSettingsChanged();
}

void DataSet::SetFilterOptions(unsigned options) {
    filterOptions_ = options;
    cv_->filter.SetCaseInsensitive(options & foCaseInsensitive);
    viewSettingsChanged();
}

bool DataSet::findFrom(int start, int step) {
    checkBrowseMode();
    auto& c = *cv_;
    if (!c.filterBound || c.filterStruct != store_->structGen) compileFilter();
    sync();
    const auto& v = view();
    found_ = false;
    for (int p = start; p >= 0 && p < int(v.size()); p += step) {
        if (matchesExpression(v[size_t(p)]) && matchesCallback(v[size_t(p)])) {
            scrollTo(p, false, false);
            found_ = true;
            return true;
        }
    }
    return false;
}

bool DataSet::FindFirst() {
    checkActive();
    return findFrom(0, 1);
}

bool DataSet::FindLast() {
    checkActive();
    sync();
    return findFrom(int(view().size()) - 1, -1);
}

bool DataSet::FindNext() {
    checkActive();
    sync();
    return findFrom(cv_->pos + 1, 1);
}

bool DataSet::FindPrior() {
    checkActive();
    sync();
    return findFrom(cv_->pos - 1, -1);
}

// ---------------------------------------------------------------- indexes

void DataSet::SetIndexName(const QString& name) {
    if (Active()) {
        checkBrowseMode();
        if (!name.isEmpty() && !store_->FindIndex(name)) {
            auto it = std::find_if(pendingIndexDefs_.begin(), pendingIndexDefs_.end(),
                                   [&](const IndexDef& d) { return d.Name.compare(name, Qt::CaseInsensitive) == 0; });
            if (it == pendingIndexDefs_.end()) throw DataSetError(QStringLiteral("Index '%1' not found").arg(name));
            store_->AddIndex(*it);
        }
    }
    indexName_ = name;
    indexFieldNames_.clear();
    viewSettingsChanged();
}

void DataSet::SetIndexFieldNames(const QString& fields) {
    QString norm = dsdetail::SplitFieldList(fields).join(u';');
    if (Active()) {
        checkBrowseMode();
        if (!norm.isEmpty()) {
            QString hidden = HiddenIndexPrefix + norm.toLower();
            if (!store_->FindIndex(hidden)) {
                IndexDef d;
                d.Name = hidden;
                d.Fields = norm;
                store_->AddIndex(d);
            }
        }
    } else if (!norm.isEmpty()) {
        IndexDef d;
        d.Name = HiddenIndexPrefix + norm.toLower();
        d.Fields = norm;
        pendingIndexDefs_.push_back(d);
    }
    indexFieldNames_ = norm;
    indexName_.clear();
    viewSettingsChanged();
}

// ---------------------------------------------------------------- master-detail

void DataSet::SetMasterSource(DataSet* master) {
    if (master == this) throw DataSetError(QStringLiteral("A table cannot be its own master"));
    for (DataSet* m = master; m; m = m->master_.data())
        if (m == this) throw DataSetError(QStringLiteral("Circular master-detail link"));
    if (master_) master_->details_.removeAll(QPointer<DataSet>(this));
    master_ = master;
    if (master) master->details_.append(QPointer<DataSet>(this));
    viewSettingsChanged();
}

void DataSet::SetMasterFields(const QString& fields) {
    masterFields_ = fields;
    cv_->detailCols.clear();
    viewSettingsChanged();
}

void DataSet::SetDetailFields(const QString& fields) {
    detailFields_ = fields;
    cv_->detailCols.clear();
    viewSettingsChanged();
}

// ---------------------------------------------------------------- change log

int DataSet::ChangeCount() const { return store_ ? store_->changeCount : 0; }

void DataSet::MergeChangeLog() {
    checkActive();
    store_->Merge();
    sync();
    store_->Touched(this);
}

void DataSet::CancelUpdates() {
    checkActive();
    if (cv_->editMode) Cancel();
    store_->CancelUpdates();
    sync();
    store_->Touched(this);
    notify(deDataSetChange);
    notifyDetails();
}

DataSet::UpdateStatusType DataSet::UpdateStatus() const {
    checkActive();
    sync();
    const auto& c = *cv_;
    if (c.editMode == 2) return usInserted;
    if (c.pos < 0) return usUnmodified;
    switch (store_->meta[c.curSlot].log) {
    case dsdetail::logInserted:
        return usInserted;
    case dsdetail::logModified:
        return usModified;
    default:
        return usUnmodified;
    }
}

}  // namespace platform
