// Moving the cursor and searching: records, bookmarks, Locate, Lookup and
// the Find functions.
#include "platform/dataset/dscursor.h"

#include <algorithm>

namespace platform {

using dsdetail::Store;
using dsdetail::StoreIndex;
using dsdetail::Value;

// ---------------------------------------------------------------- moving

void DataSet::checkBrowseMode() {
    checkActive();
    // Closes an open edit before the cursor moves: a changed record is posted, an unchanged one
    // cancelled. Callers sync afterwards, so that they read the view after the edit has ended.
    if (cv_->editMode) {
        if (modified_)
            Post();
        else
            Cancel();
    }
}

// Sets position, slot, id and the end flags together, so they describe the same record. An empty
// view or a negative position gives the no-record state: position -1, id 0, and both flags set
// whatever the caller passed. A position past the end is cut to the last record. Calculated values
// belong to the record left behind and are marked invalid.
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

// Wraps moveTo in the scroll events. Details are notified when the position or the record id
// differs, since another record can stand at the same position; the general scroll notice goes out
// even without a change.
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
    checkThread();
    checkBrowseMode();
    sync();
    scrollTo(0, true, view().empty());
}

void DataSet::Last() {
    checkThread();
    checkBrowseMode();
    sync();
    scrollTo(int(view().size()) - 1, view().empty(), true);
}

// Eof becomes true on the attempt to go past the last record, not on reaching it, and without
// scroll events. With 3 records, two calls from the first reach the third, and the next call
// leaves the cursor there and sets eof.
void DataSet::Next() {
    checkThread();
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
    checkThread();
    checkBrowseMode();
    sync();
    auto& c = *cv_;
    if (c.bof) return;
    if (c.pos > 0)
        scrollTo(c.pos - 1, false, false);
    else
        c.bof = true;
}

// Returns the signed distance really moved. With 10 records and position 7, MoveBy(5) goes to 9,
// returns 2 and sets eof because 12 lies past the end; MoveBy(2) reaches the same record without
// eof.
int DataSet::MoveBy(int count) {
    checkThread();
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
    checkThread();
    if (!Active()) return true;
    sync();
    return cv_->eof;
}

bool DataSet::Bof() const {
    checkThread();
    if (!Active()) return true;
    sync();
    return cv_->bof;
}

int DataSet::RecordCount() const {
    checkThread();
    if (!Active()) return 0;
    sync();
    return int(view().size());
}

// Counts from 1; the position -1 of the no-record state gives 0.
int DataSet::RecNo() const {
    checkThread();
    if (!Active()) return 0;
    sync();
    return cv_->pos + 1;
}

void DataSet::SetRecNo(int recNo) {
    checkThread();
    checkBrowseMode();
    sync();
    int n = int(view().size());
    if (recNo < 1 || recNo > n)
        throw DataSetError(QStringLiteral("Record number %1 is out of range 1 to %2").arg(recNo).arg(n));
    scrollTo(recNo - 1, false, false);
}

// Packs the slot above bit 40 and the low 40 bits of the record id below it, so slot 3 with id 5
// gives 3 * 2^40 + 5. 0 stands for no record.
DataSet::BookmarkType DataSet::GetBookmark() const {
    checkThread();
    checkActive();
    sync();
    const auto& c = *cv_;
    if (c.pos < 0) return 0;
    return (quint64(c.curSlot) << 40) | (c.curId & ((quint64(1) << 40) - 1));
}

// The slot must be in range and live before its id is compared; the id tells whether the slot
// still holds the same record. The record must also be in the current view, so the slot found by
// LowerBound is checked against it.
bool DataSet::BookmarkValid(BookmarkType bookmark) const {
    checkThread();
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
    checkThread();
    checkBrowseMode();
    if (!BookmarkValid(bookmark)) throw DataSetError(QStringLiteral("Record not found"));
    uint32_t slot = uint32_t(bookmark >> 40);
    const auto& v = view();
    size_t p = store_->LowerBound(cv_->ix, v, store_->Row(slot), store_->meta[slot].id);
    scrollTo(int(p), false, false);
}

// Lets reader see record recNo through overrideSlot while the cursor stays put and no scroll
// events fire. The earlier override and calculated values come back on a throw as well, so calls
// may nest.
void DataSet::WithRecord(int recNo, const std::function<void(DataSet&)>& reader) {
    checkThread();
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

// ---------------------------------------------------------------- search

namespace {

// The values sought by Locate and Lookup, converted to the types of their fields.
struct KeyMatch {
    std::vector<int> cols;
    std::vector<Value> vals;

    // Resolves names and converts values once, so the scan over the rows compares Value with
    // Value. cols and vals run in parallel.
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
            // A partial key applies where both sides hold text, so 'AB' finds 'ABC'; other kinds
            // must still be equal.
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

// Scans the view in its order and stops at the first match. A failed search leaves the cursor
// where it was, but an open edit has been closed by then.
bool DataSet::Locate(const QString& keyFields, const QVariantList& values, unsigned options) {
    checkThread();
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
    checkThread();
    return Locate(keyField, QVariantList{value}, options);
}

// Reads without moving the cursor or ending an edit, and matches with no options set. One result
// field gives its bare value, several give a list, and no match gives an invalid QVariant. Result
// names are resolved before the scan, so an unknown one throws even without a match.
QVariant DataSet::Lookup(const QString& keyFields, const QVariantList& values, const QString& resultFields) const {
    checkThread();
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

// Tests the filter expression and callback on rows of the view from start in direction step. The
// filter is compiled again if it is unbound or the structure has changed since. A start outside
// the view finds nothing, as when FindNext is called on the last record.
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
    checkThread();
    checkActive();
    return findFrom(0, 1);
}

bool DataSet::FindLast() {
    checkThread();
    checkActive();
    sync();
    return findFrom(int(view().size()) - 1, -1);
}

bool DataSet::FindNext() {
    checkThread();
    checkActive();
    sync();
    return findFrom(cv_->pos + 1, 1);
}

bool DataSet::FindPrior() {
    checkThread();
    checkActive();
    sync();
    return findFrom(cv_->pos - 1, -1);
}

}  // namespace platform
