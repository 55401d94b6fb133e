// The shared rows of a table: slots, indexes and the change log.
#include "platform/dataset/dsstore.h"

#include <algorithm>

namespace platform::dsdetail {

// Keeps rows in numbered slots of one flat cell array, while the natural order and the indexes
// refer to them by slot number. Inserts, edits and deletes find positions by binary search and
// update cells, sorted vectors and change log together. The log holds original values in slots of
// their own, which CancelUpdates puts back and Merge releases. Fields must be set before rows are
// added, since they give the slot width. Row changes raise gen; changes of fields or indexes raise
// structGen as well.
void Store::SetFields(const std::vector<FieldDef>& defs) {
    fields = defs;
    nf = int(fields.size());
    cells.clear();
    meta.clear();
    freeSlots.clear();
    live.clear();
    deleted.clear();
    changeCount = 0;
    for (auto& ix : indexes) ix->order.clear();
    ++gen;
    ++structGen;
}

int Store::FieldIndex(const QString& name) const {
    for (int i = 0; i < nf; ++i)
        if (fields[size_t(i)].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

uint32_t Store::AllocSlot() {
    // Growing the arrays can reallocate both cells and meta, so pointers from Row and references
    // into meta must be fetched again after this call.
    uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = uint32_t(meta.size());
        meta.emplace_back();
        cells.resize(cells.size() + size_t(nf));
    }
    meta[slot] = RowMeta{};
    return slot;
}

void Store::FreeSlot(uint32_t slot) {
    Value* r = Row(slot);
    // Leaves the slot all null, so AllocSlot need not clear reused cells. Callers have to drop the
    // slot from live, deleted and the index orders themselves.
    for (int i = 0; i < nf; ++i) r[i] = Value{};
    meta[slot] = RowMeta{};
    freeSlots.push_back(slot);
}

int Store::CompareKey(const StoreIndex& ix, const Value* a, const Value* b) const {
    for (size_t k = 0; k < ix.cols.size(); ++k) {
        int c = CompareValues(a[ix.cols[k]], b[ix.cols[k]], ix.caseInsensitive);
        if (c) return ix.desc[k] ? -c : c;
    }
    return 0;
}

int Store::Compare(const StoreIndex& ix, const Value* a, quint64 idA, const Value* b, quint64 idB) const {
    int c = CompareKey(ix, a, b);
    // Equal keys sort by ascending id even under a descending index, so rows 5 and 9 with the same
    // key keep that order.
    if (c || !idA || !idB) return c;
    return idA < idB ? -1 : (idA > idB ? 1 : 0);
}

size_t Store::LowerBound(const StoreIndex* ix, const std::vector<uint32_t>& v, const Value* vals, quint64 id) const {
    if (!ix) {
        auto it =
            std::lower_bound(v.begin(), v.end(), id, [this](uint32_t s, quint64 key) { return meta[s].id < key; });
        return size_t(it - v.begin());
    }
    // The lambda captures the searched row; 0u only fills the parameter std::lower_bound requires.
    // With the row's id the result is its exact position among equal keys.
    auto it = std::lower_bound(v.begin(), v.end(), 0u,
                               [&](uint32_t s, uint32_t) { return Compare(*ix, Row(s), meta[s].id, vals, id) < 0; });
    return size_t(it - v.begin());
}

void Store::CheckUnique(const Value* vals, uint32_t self) const {
    for (const auto& ix : indexes) {
        if (!ix->unique) continue;
        const auto& o = ix->order;
        // Leaving out the ids lands on the first row with an equal key, and the loop then walks
        // the whole run. Two empty keys count as equal.
        auto it = std::lower_bound(o.begin(), o.end(), 0u,
                                   [&](uint32_t s, uint32_t) { return CompareKey(*ix, Row(s), vals) < 0; });
        for (; it != o.end() && CompareKey(*ix, Row(*it), vals) == 0; ++it) {
            // A row being edited is still in the index under its old values and must not collide
            // with itself.
            if (*it == self) continue;
            QStringList parts;
            for (int c : ix->cols) {
                QString t = ValueToText(fields[size_t(c)].DataType, vals[c]);
                parts << fields[size_t(c)].Name + QStringLiteral(" = ") +
                             (IsNull(vals[c]) ? QStringLiteral("(empty)") : t);
            }
            throw DataSetError(QStringLiteral("Key violation. Index '%1' already has a record with %2")
                                   .arg(ix->def.Name, parts.join(QStringLiteral(", "))));
        }
    }
}

uint32_t Store::InsertRow(std::vector<Value>&& vals, bool logged) {
    // Runs before anything changes, so a key violation leaves the store as it was.
    CheckUnique(vals.data(), UINT32_MAX);
    uint32_t slot = AllocSlot();
    Value* r = Row(slot);
    for (int i = 0; i < nf; ++i) r[i] = std::move(vals[size_t(i)]);
    RowMeta& m = meta[slot];
    m.id = nextId++;
    m.live = true;
    m.log = logged ? logInserted : logNone;
    // Ids only grow, so appending keeps live sorted by id, as LowerBound requires.
    live.push_back(slot);
    for (auto& ix : indexes) {
        size_t p = LowerBound(ix.get(), ix->order, r, m.id);
        ix->order.insert(ix->order.begin() + ptrdiff_t(p), slot);
    }
    if (logged) ++changeCount;
    ++gen;
    return slot;
}

void Store::ModifyRow(uint32_t slot, std::vector<Value>&& vals) {
    CheckUnique(vals.data(), slot);
    quint64 id = meta[slot].id;
    for (auto& ix : indexes) {
        // The entry must be removed while the slot still holds its old values; once they are
        // overwritten, the search could miss it.
        size_t p = LowerBound(ix.get(), ix->order, Row(slot), id);
        if (p < ix->order.size() && ix->order[p] == slot) ix->order.erase(ix->order.begin() + ptrdiff_t(p));
    }
    // The first edit after a merge saves the originals: for values A, B, then C the log keeps A.
    // An inserted row has no earlier state to save.
    if (meta[slot].log == logNone) {
        uint32_t o = AllocSlot();  // may move the cells
        Value* src = Row(slot);
        Value* dst = Row(o);
        for (int i = 0; i < nf; ++i) dst[i] = src[i];
        // The copy keeps the row's id, so it can return to the same place if the row is deleted
        // and then restored.
        meta[o].id = id;
        meta[slot].orig = int32_t(o);
        meta[slot].log = logModified;
    }
    Value* r = Row(slot);
    for (int i = 0; i < nf; ++i) r[i] = std::move(vals[size_t(i)]);
    for (auto& ix : indexes) {
        size_t p = LowerBound(ix.get(), ix->order, r, id);
        ix->order.insert(ix->order.begin() + ptrdiff_t(p), slot);
    }
    ++changeCount;
    ++gen;
}

void Store::DeleteRow(uint32_t slot) {
    quint64 id = meta[slot].id;
    for (auto& ix : indexes) {
        size_t p = LowerBound(ix.get(), ix->order, Row(slot), id);
        if (p < ix->order.size() && ix->order[p] == slot) ix->order.erase(ix->order.begin() + ptrdiff_t(p));
    }
    size_t p = LowerBound(nullptr, live, nullptr, id);
    if (p < live.size() && live[p] == slot) live.erase(live.begin() + ptrdiff_t(p));
    RowMeta m = meta[slot];
    // An inserted row leaves no entry in the log. A modified row leaves its saved original, so a
    // row changed from A to B logs A and frees the slot with B. Otherwise the row itself becomes
    // the log entry and keeps its slot.
    if (m.log == logInserted) {
        FreeSlot(slot);
    } else if (m.log == logModified) {
        deleted.push_back(uint32_t(m.orig));
        FreeSlot(slot);
    } else {
        meta[slot].live = false;
        deleted.push_back(slot);
    }
    ++changeCount;
    ++gen;
}

void Store::EmptyRows() {
    // DeleteRow erases from live, so the loop has to run over a copy.
    std::vector<uint32_t> all = live;
    for (uint32_t s : all) DeleteRow(s);
}

StoreIndex* Store::FindIndex(const QString& name) const {
    for (const auto& ix : indexes)
        if (ix->def.Name.compare(name, Qt::CaseInsensitive) == 0) return ix.get();
    return nullptr;
}

void Store::BuildIndex(StoreIndex& ix) const {
    ix.order = live;
    std::sort(ix.order.begin(), ix.order.end(),
              [&](uint32_t a, uint32_t b) { return Compare(ix, Row(a), meta[a].id, Row(b), meta[b].id) < 0; });
    if (ix.unique) {
        // Sorting has put equal keys side by side, so comparing neighbours finds any duplicate.
        for (size_t i = 1; i < ix.order.size(); ++i) {
            if (CompareKey(ix, Row(ix.order[i - 1]), Row(ix.order[i])) == 0) {
                QStringList parts;
                for (int c : ix.cols)
                    parts << fields[size_t(c)].Name + QStringLiteral(" = ") +
                                 ValueToText(fields[size_t(c)].DataType, Row(ix.order[i])[c]);
                throw DataSetError(QStringLiteral("Key violation. Index '%1' finds more than one record with %2")
                                       .arg(ix.def.Name, parts.join(QStringLiteral(", "))));
            }
        }
    }
}

void Store::AddIndex(const IndexDef& def) {
    if (def.Name.trimmed().isEmpty()) throw DataSetError(QStringLiteral("An index needs a name"));
    auto ix = std::make_unique<StoreIndex>();
    ix->def = def;
    QStringList names = SplitFieldList(def.Fields);
    if (names.isEmpty()) throw DataSetError(QStringLiteral("Index '%1' has no fields").arg(def.Name));
    QStringList descNames = SplitFieldList(def.DescFields);
    for (const QString& n : descNames)
        if (!names.contains(n, Qt::CaseInsensitive))
            throw DataSetError(
                QStringLiteral("Index '%1': descending field '%2' is not one of its fields").arg(def.Name, n));
    for (const QString& n : names) {
        int c = FieldIndex(n);
        if (c < 0) throw DataSetError(QStringLiteral("Field '%1' not found").arg(n));
        ix->cols.push_back(c);
        // ixDescending turns every column around, DescFields just the named ones: fields A;B with
        // B descending give false, true.
        ix->desc.push_back((def.Options & ixDescending) || descNames.contains(n, Qt::CaseInsensitive));
    }
    ix->caseInsensitive = (def.Options & ixCaseInsensitive) != 0;
    ix->unique = (def.Options & (ixUnique | ixPrimary)) != 0;
    // Built before the list is touched, so if duplicates make it throw, an existing index of that
    // name stays in use.
    BuildIndex(*ix);
    for (auto& old : indexes) {
        if (old->def.Name.compare(def.Name, Qt::CaseInsensitive) == 0) {
            // Destroys the replaced index, so pointers to it obtained from FindIndex become
            // invalid.
            old = std::move(ix);
            ++structGen;
            ++gen;
            return;
        }
    }
    indexes.push_back(std::move(ix));
    ++structGen;
    ++gen;
}

void Store::DeleteIndex(const QString& name) {
    auto it = std::find_if(indexes.begin(), indexes.end(),
                           [&](const auto& ix) { return ix->def.Name.compare(name, Qt::CaseInsensitive) == 0; });
    if (it == indexes.end()) return;
    indexes.erase(it);
    ++structGen;
    ++gen;
}

void Store::Merge() {
    // Logged slots are released and the present values become the new base. Live rows keep their
    // slots and keys, so the indexes stay as they are.
    for (uint32_t s : deleted) FreeSlot(s);
    deleted.clear();
    for (uint32_t s : live) {
        RowMeta& m = meta[s];
        if (m.orig >= 0) FreeSlot(uint32_t(m.orig));
        meta[s].orig = -1;
        meta[s].log = logNone;
    }
    changeCount = 0;
    ++gen;
}

void Store::CancelUpdates() {
    // Back to the state of the last merge: new rows go, modified rows get
    // their original values, deleted rows come back where they were.
    std::vector<uint32_t> keep;
    keep.reserve(live.size() + deleted.size());
    for (uint32_t s : live) {
        RowMeta m = meta[s];
        if (m.log == logInserted) {
            FreeSlot(s);
            continue;
        }
        if (m.log == logModified) {
            Value* r = Row(s);
            Value* o = Row(uint32_t(m.orig));
            for (int i = 0; i < nf; ++i) r[i] = std::move(o[i]);
            FreeSlot(uint32_t(m.orig));
            meta[s].orig = -1;
            meta[s].log = logNone;
        }
        keep.push_back(s);
    }
    // Such a slot is either a row deleted unmodified or the saved original of a modified one. Both
    // carry the old values and id.
    for (uint32_t s : deleted) {
        meta[s].live = true;
        meta[s].log = logNone;
        keep.push_back(s);
    }
    deleted.clear();
    // Restored rows were appended last. With rows 1, 2, 3, deleting 2 and inserting 4 makes keep
    // 1, 3, 2, which sorts back to 1, 2, 3.
    std::sort(keep.begin(), keep.end(), [&](uint32_t a, uint32_t b) { return meta[a].id < meta[b].id; });
    live = std::move(keep);
    for (auto& ix : indexes) {
        ix->order = live;
        std::sort(ix->order.begin(), ix->order.end(),
                  [&](uint32_t a, uint32_t b) { return Compare(*ix, Row(a), meta[a].id, Row(b), meta[b].id) < 0; });
    }
    changeCount = 0;
    ++gen;
}

}  // namespace platform::dsdetail
