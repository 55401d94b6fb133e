// The view of a cursor and keeping it in step with the shared rows: clones,
// filters, indexes, master-detail ranges and notification of controls.
#include "platform/dataset/dscursor.h"

#include <algorithm>

namespace platform {

using dsdetail::HiddenIndexPrefix;
using dsdetail::StateGuard;
using dsdetail::Store;
using dsdetail::StoreIndex;
using dsdetail::Value;

namespace {

// A filter evaluated on one row of the store.
class SlotRecord : public FilterRecord {
public:
    // Borrows the store and the row pointer without copying either, so an instance must not be
    // kept beyond the match it is built for.
    SlotRecord(const Store& s, uint32_t slot) : s_(s), row_(s.Row(slot)) {}
    // The index is a position in the store's field list, which is the order in which
    // compileFilter() hands the names to Bind().
    QVariant FieldValue(int index) const override {
        return dsdetail::ValueToVariant(s_.fields[size_t(index)].DataType, row_[index]);
    }

private:
    const Store& s_;
    const Value* row_;
};

}  // namespace

// ---------------------------------------------------------------- store notification

void Store::Touched(DataSet* origin) {
    std::vector<QPointer<DataSet>> all;
    // Handlers run by notify() may close or destroy cursors, so the loop below walks a copy of
    // weak pointers. A cursor destroyed on the way reads as null and is skipped.
    for (DataSet* c : cursors) all.emplace_back(c);
    for (auto& c : all) {
        if (!c || c.data() == origin) continue;
        c->notify(deDataSetChange);
        c->notifyDetails();
    }
}

// ---------------------------------------------------------------- clones

void DataSet::CloneCursor(DataSet& source, bool reset, bool keepSettings) {
    // The clone joins the source's store, so both work on the same rows, each with a view of its
    // own. With reset the clone's settings are cleared, with keepSettings alone it keeps its own,
    // and with neither it takes the source's; reset wins when both are set.
    checkThread();
    if (&source == this) throw DataSetError(QStringLiteral("A cursor cannot be cloned from itself"));
    source.checkActive();
    // The source is brought up to date first, so that the slot and id read below name its current
    // record as of now.
    source.sync();
    if (Active() && cv_->editMode) Cancel();
    // This reference keeps the store alive across detach(), which matters when the clone was
    // already a cursor on the same store.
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
    // The index name may be one this store does not have. It is then built from a pending
    // definition of that name, compared without case; with no such definition resolveIndex() finds
    // nothing and the rows come in live order.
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
            // A filter that does not fit the fields does not stop the cloning: matchesExpression()
            // then refuses every row and the view is empty.
            cv_->filterBroken = true;
        }
    }
    sync();
    // Only a clone with the source's settings can expect to find the source's record in its view,
    // so the others start on the first one.
    if (reset || keepSettings) {
        moveTo(view().empty() ? -1 : 0, true, view().empty());
    } else {
        auto& c = *cv_;
        c.curSlot = srcSlot;
        c.curId = srcId;
        // sync() returns early when gen equals the store's. Zeroing it makes the view be built
        // again and the copied slot and id be looked up in it.
        c.gen = 0;
        sync();
        // Copied only after sync(), which may set both flags itself.
        c.bof = source.cv_->bof;
        c.eof = source.cv_->eof;
    }
    notify(deDataSetChange);
    notifyDetails();
}

// ---------------------------------------------------------------- the view

const std::vector<uint32_t>& DataSet::view() const {
    // The reference points into this cursor's own list or into the shared index or store, so
    // callers must not hold it across a sync() or a change of rows.
    const auto& c = *cv_;
    if (c.useOwn) return c.own;
    if (c.ix) return c.ix->order;
    return store_->live;
}

// A list of index fields wins over an index name. Its index is found under the hidden prefix and
// the lower-case list, so "City;Name" looks for the prefix followed by "city;name", just as
// SetIndexFieldNames() builds it.
void DataSet::resolveIndex() const {
    auto& c = *cv_;
    c.ix = nullptr;
    if (!store_) return;
    if (!indexFieldNames_.isEmpty())
        c.ix = store_->FindIndex(HiddenIndexPrefix + indexFieldNames_.toLower());
    else if (!indexName_.isEmpty())
        c.ix = store_->FindIndex(indexName_);
}

// Binds the expression to the store's columns by name. Both flags are cleared first and
// filterBound is set only at the end, so a failed bind leaves a state in which matchesExpression()
// refuses every row.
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
    // sync() compares this with the store's structure generation to tell whether the column
    // positions must be bound again.
    c.filterStruct = store_->structGen;
}

// Tells whether a row belongs to the master's current record. Without an active link every row
// does; with a master that gives no usable key none does, and masterKey, which may then be
// incomplete, is not looked at.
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
    // Tested before the flags, so a dataset filtered by its handler alone needs no bound
    // expression.
    if (c.filter.IsEmpty()) return true;
    if (c.filterBroken || !c.filterBound) return false;
    return c.filter.Matches(SlotRecord(*store_, slot));
}

bool DataSet::matchesCallback(uint32_t slot) const {
    if (!OnFilterRecord) return true;
    auto* self = const_cast<DataSet*>(this);
    auto& c = *cv_;
    int saved = c.overrideSlot;
    // The row under test is named here while the handler runs. The former value is put back on
    // both ways out, so a nested call returns to its caller's row and an exception leaves no stale
    // override.
    c.overrideSlot = int(slot);
    // A handler that does not touch the flag lets the row through.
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
    // The expression goes first, so the handler is called only for rows that have already passed
    // it.
    return matchesExpression(slot) && matchesCallback(slot);
}

// Compares the store's structure, the master's key and the store's generation with what the view
// was built from, rebuilds the view when one of them differs, and then finds the current record
// again. It is const because reads call for it too; the state it changes lives behind cv_.
void DataSet::sync() const {
    auto& c = *cv_;
    // While the rows are being filtered a handler can come back here through this dataset; the
    // flag makes that inner call return at once instead of rebuilding a half-built list.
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
                // The error is kept as a flag and not thrown: a field dropped through another
                // cursor must not make a mere read of this one fail.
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
        // Without detail fields the link uses columns with the master's field names.
        QStringList df = detailFields_.isEmpty() ? mf : dsdetail::SplitFieldList(detailFields_);
        if (structChanged || c.detailCols.size() != size_t(mf.size())) {
            c.detailCols.clear();
            for (int i = 0; i < mf.size() && i < df.size(); ++i) c.detailCols.push_back(s.FieldIndex(df[i]));
            masterChanged = true;
        }
        // The master may itself be a detail, so the chain is brought up to date from the top down.
        // The recursion ends because SetMasterSource() refuses circular links.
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
                    // The master's value is converted to the detail column's type so that it can
                    // be compared with the stored rows. A value that cannot be converted matches
                    // nothing, and the detail is empty.
                    key.push_back(dsdetail::VariantToValue(d.DataType, 0, d.Name, mfField->Value()));
                } catch (const DataSetError&) {
                    masterEmpty = true;
                    break;
                }
            }
        }
        if (masterEmpty != c.masterEmpty || key != c.masterKey) masterChanged = true;
    }
    // The usual way out: nothing the view depends on has moved, so the list and the position
    // stand.
    if (!structChanged && !masterChanged && c.gen == s.gen) return;

    c.syncing = true;
    try {
        c.masterActive = masterActive;
        c.masterEmpty = masterEmpty;
        c.masterKey = std::move(key);
        resolveIndex();
        const std::vector<uint32_t>& base = c.ix ? c.ix->order : s.live;
        // Being filtered with neither an expression nor a handler hides nothing, so the shared
        // order can be used without a copy.
        bool filtering = filtered_ && (!c.filter.IsEmpty() || OnFilterRecord);
        c.useOwn = masterActive || filtering;
        if (c.useOwn) {
            c.own.clear();
            auto first = base.begin(), last = base.end();
            // A detail whose index begins with the link fields takes its range
            // from the index instead of looking at every row.
            size_t k = c.detailCols.size();
            // The link columns must be the first index columns in the same order: link column 2
            // can use an index on columns 2 and 5, but not one on 5 and 2, where equal keys are
            // scattered.
            if (masterActive && c.ix && k > 0 && c.ix->cols.size() >= k &&
                std::equal(c.detailCols.begin(), c.detailCols.end(), c.ix->cols.begin())) {
                if (c.masterEmpty) {
                    first = last;
                } else {
                    const StoreIndex& ix = *c.ix;
                    // Negative before the range, zero inside it, positive after it, in index
                    // order. Descending columns flip the sign: for keys 9, 7, 7, 3 and master key
                    // 7, the 9 gives a negative result and the 3 a positive one, so the two
                    // searches enclose both 7s.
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
            // The range from the index is still checked row by row, because a case-insensitive
            // index also encloses keys that differ from the master's only in case, and
            // acceptsRange() compares exactly.
            for (auto it = first; it != last; ++it)
                if (acceptsRange(*it) && acceptsFilter(*it)) c.own.push_back(*it);
        } else {
            c.own.clear();
        }
        // Taken over only once the list is complete, so an exception from a handler leaves the old
        // generation in place.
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
        // An empty view has this one form: position -1, no slot, id 0, and both ends reached.
        c.pos = -1;
        c.curSlot = UINT32_MAX;
        c.curId = 0;
        c.bof = c.eof = true;
        return;
    }
    // Another master record means another set of rows, so the old position has no meaning and the
    // first row becomes current.
    if (masterChanged) {
        c.pos = 0;
        c.curSlot = v[0];
        c.curId = s.meta[v[0]].id;
        c.bof = true;
        c.eof = false;
        return;
    }
    int found = -1;
    // The slot number alone does not prove that it is still the same record, so it must be in
    // range, live and carry the remembered id.
    if (c.curSlot != UINT32_MAX && c.curSlot < s.meta.size() && s.meta[c.curSlot].live &&
        s.meta[c.curSlot].id == c.curId) {
        // Searched by the row's present values, so a record whose key was edited is found at its
        // new place. The comparison of slots is needed because a row hidden by the filter still
        // yields an insertion point.
        size_t p = s.LowerBound(c.ix, v, s.Row(c.curSlot), c.curId);
        if (p < v.size() && v[p] == c.curSlot) found = int(p);
    }
    if (found >= 0) {
        c.pos = found;
    } else {
        // With the record at position 2 of five gone, the next one has moved to 2 and becomes
        // current; if position 4 was the last and went, the clamp gives 3. A position of -1 from
        // an empty view becomes 0.
        c.pos = std::clamp(c.pos, 0, int(v.size()) - 1);
        c.curSlot = v[size_t(c.pos)];
        c.curId = s.meta[c.curSlot].id;
        c.bof = c.eof = false;
    }
}

// ---------------------------------------------------------------- notification

void DataSet::notify(DataEvent event) {
    // However many events arrive while controls are disabled, and of whatever kind, they come out
    // as a single deDataSetChange from EnableControls().
    if (disableCount_ > 0) {
        pendingChange_ = true;
        return;
    }
    // Listeners are called from a copy, so one may add or remove listeners, itself included,
    // without upsetting the loop. One removed during the round may still get this event.
    auto copy = listeners_;
    for (auto& l : copy) l.second(*this, event);
}

// Goes down the whole tree of details. The list is copied and its pointers are weak, because a
// handler may relink or destroy a detail.
void DataSet::notifyDetails() {
    QList<QPointer<DataSet>> ds = details_;
    for (auto& d : ds) {
        if (!d) continue;
        d->notify(deDataSetChange);
        d->notifyDetails();
    }
}

int DataSet::AddDataListener(DataListener listener) {
    checkThread();
    int id = nextListenerId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void DataSet::RemoveDataListener(int id) {
    checkThread();
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [id](const auto& l) { return l.first == id; }),
        listeners_.end());
}

void DataSet::DisableControls() {
    checkThread();
    ++disableCount_;
}

// Calls nest: only the one that brings the count to zero sends the pending change, and a surplus
// call does nothing.
void DataSet::EnableControls() {
    checkThread();
    if (disableCount_ > 0 && --disableCount_ == 0 && pendingChange_) {
        pendingChange_ = false;
        notify(deDataSetChange);
    }
}

// ---------------------------------------------------------------- filters

// A filter, index or master link of this view changed: the view is built
// again, and the current record may be another one.
void DataSet::viewSettingsChanged() {
    // Forces the rebuild in sync(), as the store's generation has not moved when only the settings
    // of this view changed.
    cv_->gen = 0;
    if (Active()) {
        sync();
        notify(deDataSetChange);
        notifyDetails();
    }
}

// The text is parsed before anything is touched, so a syntax error leaves the old filter working.
void DataSet::SetFilter(const QString& text) {
    checkThread();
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
            // The new expression parsed but does not fit the fields. The old text and expression
            // come back and are bound again before the error goes on to the caller.
            c.filter = old;
            filterText_ = oldText;
            try {
                compileFilter();
            } catch (const DataSetError&) {}
            throw;
        }
    } else {
        // Nothing to bind against yet, or no need to; SetFiltered() binds the expression when
        // filtering is switched on for an open dataset.
        c.filterBound = false;
    }
    viewSettingsChanged();
}

void DataSet::SetFiltered(bool on) {
    checkThread();
    if (on == filtered_) return;
    if (on && Active() && cv_->editMode) checkBrowseMode();
    filtered_ = on;
    if (on && Active()) {
        try {
            compileFilter();
        } catch (...) {
            // The flag goes back, so a filter that cannot be bound leaves the view unfiltered as
            // it was.
            filtered_ = false;
            throw;
        }
    }
    viewSettingsChanged();
}

void DataSet::SetFilterOptions(unsigned options) {
    checkThread();
    filterOptions_ = options;
    cv_->filter.SetCaseInsensitive(options & foCaseInsensitive);
    viewSettingsChanged();
}

// ---------------------------------------------------------------- indexes

void DataSet::SetIndexName(const QString& name) {
    // On an open dataset a missing index is built from its pending definition, and an unknown name
    // throws before the current order is changed. On a closed one the name is stored unchecked.
    checkThread();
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
    // Must be cleared, since resolveIndex() prefers the field list to the name.
    indexFieldNames_.clear();
    viewSettingsChanged();
}

// Builds a hidden index for the list unless the store already has one. The name is in lower case,
// so "City" and "city" share one index. On a closed dataset the definition waits among the pending
// ones.
void DataSet::SetIndexFieldNames(const QString& fields) {
    checkThread();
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
    checkThread();
    if (master) master->checkThread();
    if (master == this) throw DataSetError(QStringLiteral("A table cannot be its own master"));
    // Walks up from the new master; meeting this dataset there would make sync() and
    // notifyDetails() recurse without end. The check precedes any change, so a refused link leaves
    // the old one intact.
    for (DataSet* m = master; m; m = m->master_.data())
        if (m == this) throw DataSetError(QStringLiteral("Circular master-detail link"));
    // The link is kept at both ends: master_ serves sync(), and the master's list serves
    // notifyDetails(). Removing first keeps a single entry when the same master is set again.
    if (master_) master_->details_.removeAll(QPointer<DataSet>(this));
    master_ = master;
    if (master) master->details_.append(QPointer<DataSet>(this));
    viewSettingsChanged();
}

void DataSet::SetMasterFields(const QString& fields) {
    checkThread();
    masterFields_ = fields;
    // sync() resolves the columns again when their number differs, which would miss a change from
    // one field to another single field. An empty list makes it do so.
    cv_->detailCols.clear();
    viewSettingsChanged();
}

void DataSet::SetDetailFields(const QString& fields) {
    checkThread();
    detailFields_ = fields;
    cv_->detailCols.clear();
    viewSettingsChanged();
}

}  // namespace platform
