// Fields: their definitions, the values of the current record, calculated
// and lookup fields.
#include "platform/dataset/dscursor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

using dsdetail::StateGuard;
using dsdetail::Store;
using dsdetail::StoreIndex;
using dsdetail::Value;

// ---------------------------------------------------------------- field definitions

FieldDef& FieldDefs::Add(const QString& name, FieldType type, int size, bool required) {
    return Insert(Count(), name, type, size, required);
}

FieldDef& FieldDefs::Insert(int index, const QString& name, FieldType type, int size, bool required) {
    // All checks come before the insertion, so a refused definition leaves the list as it was.
    // Positions run from 0 to Count(), where Count() appends.
    if (name.trimmed().isEmpty()) throw DataSetError(QStringLiteral("A field needs a name"));
    if (IndexOf(name) >= 0) throw DataSetError(QStringLiteral("Duplicate field name '%1'").arg(name));
    if (type == ftUnknown) throw DataSetError(QStringLiteral("Field '%1' has no type").arg(name));
    if (index < 0 || index > Count())
        throw DataSetError(QStringLiteral("Field position %1 is out of range 0 to %2").arg(index).arg(Count()));
    FieldDef def;
    def.Name = name;
    def.DataType = type;
    // Only string types keep a size: a string given 0 gets DefaultStringSize, and an integer given
    // 20 gets 0.
    def.Size = dsdetail::IsStringType(type) ? (size > 0 ? size : DefaultStringSize) : 0;
    def.Required = required;
    auto it = items_.insert(items_.begin() + index, def);
    // The reference points into items_, so a later Add or Insert can make it invalid.
    return *it;
}

int FieldDefs::IndexOf(const QString& name) const {
    // Case is ignored, so 'Id' and 'ID' are one name; Insert relies on this to refuse duplicates.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

const FieldDef* FieldDefs::Find(const QString& name) const {
    int i = IndexOf(name);
    return i < 0 ? nullptr : &items_[size_t(i)];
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
    // Dates and times are also held as qint64. They are kept out here by type and end in the error
    // below instead of giving out their raw number.
    if (std::holds_alternative<qint64>(v) && !(type_ == ftDate || type_ == ftTime || type_ == ftDateTime))
        return std::get<qint64>(v);
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (std::holds_alternative<double>(v)) return qint64(std::llround(std::get<double>(v)));
    if (std::holds_alternative<bool>(v)) return std::get<bool>(v) ? 1 : 0;
    if (std::holds_alternative<QString>(v)) {
        bool ok = false;
        // Spaces around the number are allowed, but the rest must be a whole number: ' 42 ' gives
        // 42, while '4.2' and an empty text throw.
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
    // A value such as 3000000000 is refused here, because the cast to int would change it.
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
    // What remains is text, which is read by the rules of a float field whatever this field's
    // type; text that converts to null counts as 0.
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
    // Works on the QVariant and not the stored value, because the variant's type tells a date, a
    // time and a full date-time apart.
    QVariant v = Value();
    if (!v.isValid()) return QDateTime();
    if (v.metaType().id() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    // A time alone needs some date; this one is day zero of OLE Automation dates.
    if (v.metaType().id() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
    if (v.metaType().id() == QMetaType::QString) {
        dsdetail::Value d = dsdetail::TextToValue(ftDateTime, 0, name_, v.toString());
        return dsdetail::ValueToVariant(ftDateTime, d).toDateTime();
    }
    throw DataSetError(
        QStringLiteral("Field '%1' of type %2 cannot be read as a date").arg(name_, FieldTypeName(type_)));
}

// A null field gives an invalid QDate, and a time field gives the base date that AsDateTime adds.
QDate Field::AsDate() const { return AsDateTime().date(); }

QVariant Field::Value() const { return dataSet_->fieldValue(*this); }

void Field::SetAsString(const QString& text) {
    // The conversion runs before setCell is entered, so a text it refuses leaves the edit buffer
    // unchanged. The other setters that convert work the same way.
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
// The empty Value is null, so no conversion by type is needed.
void Field::Clear() { dataSet_->setCell(*this, dsdetail::Value{}); }

// ---------------------------------------------------------------- fields of the cursor

void DataSet::rebuildFields() {
    // Field objects are matched to the new columns by name and used again, so references held by
    // callers and settings such as readOnly_ survive a change of structure. If columns A, B become
    // B, C, the object of B stays with slot_ 0 instead of 1, C gets a new object and A's is
    // destroyed when this list goes out of scope.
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
    // Data fields come first and the cursor's own fields follow. For a data field slot_ is the
    // store column, for an own field the place in cv_->calc: with three columns, the own field
    // with slot_ 1 has index_ 4.
    for (auto& f : dataFields_) fields_.push_back(f.get());
    for (auto& f : ownFields_) fields_.push_back(f.get());
    for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->index_ = int(i);
    // The cache must have one entry per own field before ensureCalc or setCell indexes it by
    // slot_.
    cv_->calc.assign(ownFields_.size(), Value{});
    cv_->calcValid = false;
    if (store_) cv_->fieldsGen = store_->structGen;
}

void DataSet::checkFields() const {
    // Fields are rebuilt only when next asked for. Code that uses fields_ or a data field's slot_
    // must come through here first, or it may work with columns of the former structure.
    if (store_ && cv_->fieldsGen != store_->structGen) const_cast<DataSet*>(this)->rebuildFields();
}

int DataSet::FieldCount() const {
    checkThread();
    checkFields();
    return int(fields_.size());
}

Field& DataSet::AddCalcField(const QString& name, FieldType type, int size) {
    checkThread();
    // The search covers data fields as well, so an own field cannot take the name of a column.
    if (FindField(name)) throw DataSetError(QStringLiteral("Duplicate field name '%1'").arg(name));
    std::unique_ptr<Field> f(new Field());
    f->dataSet_ = this;
    f->name_ = name;
    f->type_ = type;
    f->size_ = dsdetail::IsStringType(type) ? (size > 0 ? size : DefaultStringSize) : 0;
    f->kind_ = fkCalculated;
    f->slot_ = int(ownFields_.size());
    // The reference is to the Field on the heap, so it stays good when the pointer moves into
    // ownFields_ and when that list grows.
    Field& ref = *f;
    ownFields_.push_back(std::move(f));
    // Needed at once, since it puts the field into fields_ and makes room for its value in the
    // cache.
    rebuildFields();
    return ref;
}

Field& DataSet::AddLookupField(const QString& name, FieldType type, int size, const QString& keyFields,
                               DataSet* lookupDataSet, const QString& lookupKeyFields,
                               const QString& lookupResultField) {
    checkThread();
    // Checked before the field is made, so a call from the wrong thread adds nothing.
    if (lookupDataSet) lookupDataSet->checkThread();
    Field& f = AddCalcField(name, type, size);
    // The field begins as a calculated one and keeps its slot in the same cache; only the kind
    // makes ensureCalc look the value up.
    f.kind_ = fkLookup;
    f.keyFields_ = keyFields;
    f.lookupDataSet_ = lookupDataSet;
    f.lookupKeyFields_ = lookupKeyFields;
    f.lookupResultField_ = lookupResultField;
    return f;
}

Field& DataSet::Fields(int index) {
    checkThread();
    // The range check below must see the present number of fields, so an outdated list is rebuilt
    // first.
    checkFields();
    if (index < 0 || size_t(index) >= fields_.size())
        throw DataSetError(QStringLiteral("Field index %1 is out of range").arg(index));
    return *fields_[size_t(index)];
}

const Field& DataSet::Fields(int index) const {
    checkThread();
    return const_cast<DataSet*>(this)->Fields(index);
}

Field* DataSet::FindField(const QString& name) const {
    checkThread();
    checkFields();
    for (Field* f : fields_)
        if (f->name_.compare(name, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

Field& DataSet::FieldByName(const QString& name) const {
    checkThread();
    Field* f = FindField(name);
    if (!f) {
        // A named dataset puts its name in front, as in 'Orders: Field 'Total' not found'.
        QString table = objectName().isEmpty() ? QString() : objectName() + QStringLiteral(": ");
        throw DataSetError(table + QStringLiteral("Field '%1' not found").arg(name));
    }
    return *f;
}

QStringList DataSet::FieldNames() const {
    checkThread();
    checkFields();
    QStringList out;
    for (Field* f : fields_) out << f->name_;
    return out;
}

const Value* DataSet::currentRow() const {
    const auto& c = *cv_;
    if (!store_) return nullptr;
    // The order matters: the record under a filter test comes before the edit buffer, so a filter
    // that runs during an edit reads the row it judges. The buffer in turn hides the stored row,
    // which makes unposted values visible. The pointer leads into the store or the buffer and
    // should not be kept across a change; null means there is no record.
    if (c.overrideSlot >= 0) return store_->Row(uint32_t(c.overrideSlot));
    if (c.editMode) return c.buf.data();
    if (c.pos < 0 || c.curSlot == UINT32_MAX) return nullptr;
    return store_->Row(c.curSlot);
}

Value DataSet::cellValue(const Field& field) const {
    checkThread();
    if (!Active()) throw DataSetError(QStringLiteral("Cannot read field '%1' of a closed dataset").arg(field.name_));
    sync();
    if (field.kind_ == fkData) {
        checkFields();
        const Value* r = currentRow();
        return r ? r[field.slot_] : Value{};
    }
    // The cache belongs to the cursor's record, while a filter looks at another one, so calculated
    // and lookup fields read as null in a filter.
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
    // Set before the work starts, because OnCalcFields and lookup keys may read calculated fields
    // and would otherwise come back here without end. Such a read gets what the cache holds so
    // far: own fields are handled in the order they were added, so a lookup can use an earlier one
    // as its key, while a later one is still null.
    c.calcValid = true;
    std::fill(c.calc.begin(), c.calc.end(), Value{});
    if (currentRow() == nullptr) return;
    auto* self = const_cast<DataSet*>(this);
    for (auto& f : ownFields_) {
        if (f->kind_ != fkLookup || !f->lookupDataSet_) continue;
        f->lookupDataSet_->checkThread();  // not one of the lookups that show nothing
        try {
            QVariantList keys;
            for (const QString& k : dsdetail::SplitFieldList(f->keyFields_)) keys << FieldByName(k).Value();
            bool anyNull = std::any_of(keys.begin(), keys.end(), [](const QVariant& v) { return !v.isValid(); });
            // One null among the key values is enough to leave the field null without a search.
            if (anyNull) continue;
            QVariant r = f->lookupDataSet_->Lookup(f->lookupKeyFields_, keys, f->lookupResultField_);
            c.calc[size_t(f->slot_)] = dsdetail::VariantToValue(f->type_, f->size_, f->name_, r);
        } catch (const DataSetError&) {
            // a lookup that cannot be made shows nothing
        }
    }
    // Runs after the lookups, so the handler can read their results or overwrite them. The guard
    // sets the state in which setCell lets calculated fields be written, and puts the former state
    // back even if the handler throws.
    if (OnCalcFields) {
        StateGuard g(self->state_, dsCalcFields);
        self->OnCalcFields(*self);
    }
}

void DataSet::setCell(Field& field, Value value) {
    checkThread();
    checkActive();
    sync();
    auto& c = *cv_;
    if (field.kind_ != fkData) {
        if (state_ != dsCalcFields)
            throw DataSetError(QStringLiteral("Field '%1' is calculated and cannot be modified").arg(field.name_));
        // Goes to the cache alone: the record does not count as modified and nobody is notified.
        c.calc[size_t(field.slot_)] = std::move(value);
        return;
    }
    // The edit buffer belongs to another record than the one being read now, so a write would land
    // in the wrong row.
    if (c.overrideSlot >= 0)
        throw DataSetError(
            QStringLiteral("Field '%1' cannot be modified while another record is read").arg(field.name_));
    if (!c.editMode) throw DataSetError(QStringLiteral("Dataset not in edit or insert mode"));
    if (field.readOnly_) throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(field.name_));
    c.buf[size_t(field.slot_)] = std::move(value);
    modified_ = true;
    // Calculated fields may depend on this value. They are dropped before the notifications, so a
    // listener that reads them has them computed from the new buffer.
    c.calcValid = false;
    notify(deRecordChange);
    notifyDetails();
}

}  // namespace platform
