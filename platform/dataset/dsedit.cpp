// Editing: append, edit, post, cancel and delete with their events, and the
// change log.
#include "platform/dataset/dscursor.h"

#include <algorithm>

namespace platform {

using dsdetail::Store;
using dsdetail::StoreIndex;
using dsdetail::Value;

// ---------------------------------------------------------------- editing

void DataSet::checkCanModify() const {
    checkActive();
    if (readOnly_) throw DataSetError(QStringLiteral("Cannot modify a read-only dataset"));
}

// Gives a new record the key values of the current master record, so c.buf must already hold one
// value per store column. The loop stops at the shorter list and skips a detail column below 0.
// With detailCols {2, 0} and masterKey {7, 'A'}, buf[2] becomes 7 and buf[0] becomes 'A'.
void DataSet::fillMasterValues() {
    auto& c = *cv_;
    sync();
    if (!c.masterActive || c.masterEmpty) return;
    for (size_t i = 0; i < c.detailCols.size() && i < c.masterKey.size(); ++i)
        if (c.detailCols[i] >= 0) c.buf[size_t(c.detailCols[i])] = c.masterKey[i];
}

void DataSet::Append() {
    checkThread();
    checkCanModify();
    checkBrowseMode();
    sync();
    // Runs while the dataset is still browsing, so an exception from the handler leaves no
    // half-begun insert.
    if (BeforeInsert) BeforeInsert(*this);
    auto& c = *cv_;
    c.buf.assign(size_t(store_->nf), Value{});
    c.editMode = 2;
    c.editSlot = UINT32_MAX;
    state_ = dsInsert;
    modified_ = false;
    c.calcValid = false;
    fillMasterValues();
    // The handler comes after fillMasterValues, so it sees the master values and may replace them.
    // If it throws, the insert is taken back here before the exception goes on; the store has not
    // been touched yet.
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

void DataSet::Insert() {
    checkThread();
    // No insert position is kept: commitPost finds the place of the row once it is stored.
    Append();
}

void DataSet::Edit() {
    checkThread();
    checkCanModify();
    // A second call during an edit or insert keeps the buffer and what was typed into it.
    if (cv_->editMode) return;
    sync();
    if (view().empty()) {
        Append();
        return;
    }
    if (BeforeEdit) BeforeEdit(*this);
    auto& c = *cv_;
    // The BeforeEdit handler may have moved the cursor or changed the table, so position and row
    // are taken only after another sync.
    sync();
    if (c.pos < 0) throw DataSetError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    const Value* r = store_->Row(c.curSlot);
    // Changes go to this copy and the stored row stays as it is until commitPost, which is why
    // Cancel only has to drop the buffer.
    c.buf.assign(r, r + store_->nf);
    // Slot and id are kept together so that commitPost can tell whether the slot still holds the
    // same record.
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
    // The place is looked up from the values now in the store, so the position before a change
    // must be asked for before ModifyRow. The result is -1 when the slot found there is another
    // one.
    size_t p = s.LowerBound(c.ix, c.own, s.Row(slot), s.meta[slot].id);
    return p < c.own.size() && c.own[p] == slot ? int(p) : -1;
}

// After this cursor's own change of one row: a filtered or ranged view is
// brought up to date by that row alone instead of being built again.
void DataSet::applyOwnChange(uint32_t slot, int oldPos, bool removed, int placePos) {
    auto& c = *cv_;
    Store& s = *store_;
    // A filter callback that reads a field gets to sync() through cellValue while c.own is only
    // partly updated; the flag marks that time.
    c.syncing = true;
    try {
        // The old entry goes first: left in place with its new values it could break the order
        // that LowerBound relies on.
        if (oldPos >= 0) c.own.erase(c.own.begin() + oldPos);
        if (!removed && acceptsRange(slot) && acceptsFilter(slot)) {
            size_t p = s.LowerBound(c.ix, c.own, s.Row(slot), s.meta[slot].id);
            c.own.insert(c.own.begin() + ptrdiff_t(p), slot);
        }
    } catch (...) {
        c.syncing = false;
        // The view may lack the row now, so its stamp is reset to keep it from passing as current.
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
        // The row has left the view, so the cursor takes what now stands at its place. Deleting
        // position 4 of five rows gives clamp(4, 0, 3) = 3, the new last row; deleting position 1
        // stays at 1, the row that followed.
        c.pos = std::clamp(placePos, 0, int(c.own.size()) - 1);
        c.curSlot = c.own[size_t(c.pos)];
        c.curId = s.meta[c.curSlot].id;
    }
}

void DataSet::commitPost() {
    auto& c = *cv_;
    Store& s = *store_;
    // The checks that throw come before any change to the store, so the edit mode and buffer
    // survive and Post can try again.
    for (int i = 0; i < s.nf; ++i)
        if (s.fields[size_t(i)].Required && dsdetail::IsNull(c.buf[size_t(i)]))
            throw DataSetError(QStringLiteral("Field '%1' must have a value").arg(s.fields[size_t(i)].Name));
    sync();
    // Updating by one row is possible only if the cursor's own list matched the store just before
    // the change.
    bool incremental = c.useOwn && c.gen == s.gen && c.structGen == s.structGen;
    int oldPos = -1;
    int placePos = c.pos;
    if (c.editMode == 1 &&
        (c.editSlot >= s.meta.size() || !s.meta[c.editSlot].live || s.meta[c.editSlot].id != c.editId))
        throw DataSetError(QStringLiteral("Record was deleted by another view of the table"));
    if (incremental && c.editMode == 1) oldPos = ownPosition(c.editSlot);
    quint64 genBefore = s.gen;
    // A copy is handed over, so c.buf is still whole for a retry if the store throws.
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
    // One step of the generation, say 12 to 13, means that nothing but this row changed. With a
    // larger step the view is left to sync().
    if (incremental && s.gen == genBefore + 1)
        applyOwnChange(slot, oldPos, false, placePos);
    else
        sync();
    c.bof = c.eof = false;
    if (view().empty()) c.bof = c.eof = true;
}

void DataSet::Post() {
    checkThread();
    checkActive();
    if (!cv_->editMode) return;
    if (BeforePost) BeforePost(*this);
    // Only errors from commitPost reach OnPostError; one thrown by BeforePost goes straight to the
    // caller. A retry needs the edit mode to be still on, daAbort turns the error into
    // DataSetAbort, and other answers pass the original error on.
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
    checkThread();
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
    checkThread();
    checkCanModify();
    auto& c = *cv_;
    // A record not yet posted has no row in the store, so dropping the buffer is enough and the
    // delete events do not fire.
    if (c.editMode == 2) {
        Cancel();
        return;
    }
    sync();
    if (c.pos < 0) throw DataSetError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (BeforeDelete) BeforeDelete(*this);
    // BeforeDelete may have moved the cursor or removed rows, so the position is checked again.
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
        // The old position serves twice: as the entry to erase and as the place where the cursor
        // should stand afterwards.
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
    checkThread();
    checkCanModify();
    // A pending edit ends first, since the row it refers to is about to go.
    if (cv_->editMode) Cancel();
    store_->EmptyRows();
    sync();
    store_->Touched(this);
    notify(deDataSetChange);
    notifyDetails();
}

// ---------------------------------------------------------------- change log

int DataSet::ChangeCount() const {
    checkThread();
    return store_ ? store_->changeCount : 0;
}

void DataSet::MergeChangeLog() {
    checkThread();
    checkActive();
    store_->Merge();
    sync();
    store_->Touched(this);
}

void DataSet::CancelUpdates() {
    checkThread();
    checkActive();
    if (cv_->editMode) Cancel();
    store_->CancelUpdates();
    sync();
    store_->Touched(this);
    notify(deDataSetChange);
    notifyDetails();
}

DataSet::UpdateStatusType DataSet::UpdateStatus() const {
    checkThread();
    checkActive();
    sync();
    const auto& c = *cv_;
    // A record being inserted has no slot to look up, so the answer comes from the mode, even when
    // the view is empty.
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
