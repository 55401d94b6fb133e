// A table and its cursor: errors, index definitions, opening and closing,
// loading and saving files.
#include "platform/dataset/dscursor.h"

#include "platform/text/atomicfile.h"
#include "platform/text/paths.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace platform {

using dsdetail::HiddenIndexPrefix;
using dsdetail::Store;
using dsdetail::StoreIndex;
using dsdetail::Value;

namespace {

// The current directory is read at each call, so a relative name given before a directory change
// resolves elsewhere afterwards.
QString ResolveDataFile(const QString& name) { return ResolvePath(name, QDir::currentPath()); }

// Picks the first of object name, file name and "(unnamed)" that is not empty. It must read
// nothing that calls checkThread(), because it runs on the wrong thread and would otherwise fail
// while building the message for that failure.
QString WrongThreadText(const DataSet& t) {
    QString name = t.objectName();
    if (name.isEmpty()) name = t.FileName();
    if (name.isEmpty()) name = QStringLiteral("(unnamed)");
    return QStringLiteral(
               "Table %1 is used from a thread other than the one that made it; a table and its "
               "cursors belong to one thread")
        .arg(name);
}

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
    owner_->checkThread();
    // Definitions are found, replaced and deleted by name, so a blank one is refused before
    // anything changes.
    if (def.Name.trimmed().isEmpty()) throw DataSetError(QStringLiteral("An index needs a name"));
    // The shared rows come first: if building the index throws, the collected list below still
    // holds what it held before.
    if (owner_->store_) owner_->store_->AddIndex(def);
    // The list is kept up to date on an open table too, because CreateDataSet() and LoadFromXml()
    // build the indexes of the next table from it.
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
// With a store its indexes are listed and the collected list is ignored, so an index added through
// one clone shows up in the others. Definitions whose name starts with HiddenIndexPrefix are left
// out. The result is a copy, so changing it does not change the table.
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

int IndexDefs::Count() const {
    owner_->checkThread();
    return int(VisibleDefs(owner_->pendingIndexDefs_, owner_->store_.get()).size());
}

IndexDef IndexDefs::operator[](int index) const {
    owner_->checkThread();
    auto v = VisibleDefs(owner_->pendingIndexDefs_, owner_->store_.get());
    // The negative test comes first, since -1 cast to size_t would be a huge number.
    if (index < 0 || size_t(index) >= v.size())
        throw DataSetError(QStringLiteral("Index position %1 is out of range").arg(index));
    return v[size_t(index)];
}

int IndexDefs::IndexOf(const QString& name) const {
    owner_->checkThread();
    auto v = VisibleDefs(owner_->pendingIndexDefs_, owner_->store_.get());
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// When the name is not found, def is left as the caller had it.
bool IndexDefs::Find(const QString& name, IndexDef* def) const {
    owner_->checkThread();
    auto v = VisibleDefs(owner_->pendingIndexDefs_, owner_->store_.get());
    for (const auto& d : v)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0) {
            if (def) *def = d;
            return true;
        }
    return false;
}

void IndexDefs::Delete(const QString& name) {
    owner_->checkThread();
    if (owner_->store_) {
        owner_->store_->DeleteIndex(name);
        owner_->store_->Touched(nullptr);
    }
    // The name has to leave the collected list as well, or the index would come back with the next
    // create or load.
    auto& p = owner_->pendingIndexDefs_;
    p.erase(std::remove_if(p.begin(), p.end(),
                           [&](const IndexDef& d) { return d.Name.compare(name, Qt::CaseInsensitive) == 0; }),
            p.end());
}

// Works from the visible names, so hidden indexes of an open table stay.
void IndexDefs::Clear() {
    owner_->checkThread();
    QStringList names;
    for (const auto& d : VisibleDefs(owner_->pendingIndexDefs_, owner_->store_.get())) names << d.Name;
    for (const QString& n : names) Delete(n);
}

// ---------------------------------------------------------------- data set: life

DataSet::DataSet(QObject* parent) : QObject(parent), cv_(std::make_unique<dsdetail::CursorView>()) {}

DataSet::~DataSet() {
    // Freeing a cursor changes the table's list of cursors and may write its
    // file; from another thread that cannot be refused with an exception.
    if (store_ && store_->thread != std::this_thread::get_id()) qFatal("%s", qPrintable(WrongThreadText(*this)));
    listeners_.clear();  // the controls may be gone already
    // A destructor must not throw, but Close() can, from a failed write or from a handler that
    // calls Abort(). Either way the cleanup below still runs.
    try {
        Close();
    } catch (const std::exception& e) {
        qWarning("Table %s could not be written when it closed: %s", qPrintable(fileName_), e.what());
    }
    SetMasterSource(nullptr);
    // Does nothing after a normal Close(). After one that threw, it takes this cursor off the
    // store's list, which would otherwise keep an entry for a destroyed object.
    detach();
}

// The cursor must have no store when this is called: assigning store_ does not take it off an
// earlier store's list, which is the work of detach().
void DataSet::attach(std::shared_ptr<Store> store, bool asOwner) {
    store_ = std::move(store);
    store_->cursors.push_back(this);
    if (asOwner) store_->owner = this;
    auto& c = *cv_;
    // The compiled filter is carried over the reset of the view; everything else in the view
    // returns to its defaults.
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
    // The last cursor to leave writes the file for an owner that closed earlier. If the owner
    // closed at generation 7 and gen is still 7, nothing is written; at 8, with changes in the
    // log, the rows are saved.
    if (v.empty() && !store_->fileName.isEmpty() && store_->changeCount > 0 && store_->gen != store_->fileGen) {
        QString error;
        QString path = ResolveDataFile(store_->fileName);
        // A failure is logged and not thrown, because the destructor calls detach() outside its
        // try block.
        if (!WriteFileAtomic(path, dsdetail::WriteDatapacket(*store_), &error))
            qWarning("Table %s could not be written: %s", qPrintable(path), qPrintable(error));
    }
    store_.reset();
    cv_->ix = nullptr;
    cv_->own.clear();
    cv_->buf.clear();
    cv_->editMode = 0;
}

void DataSet::wrongThread() const { throw DataSetError(WrongThreadText(*this)); }

bool DataSet::Active() const {
    checkThread();
    return store_ != nullptr && state_ != dsInactive;
}

void DataSet::checkActive() const {
    if (!Active()) throw DataSetError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Also null once the owner has closed with a file name, since Close() clears it.
DataSet* DataSet::OwnerDataSet() const {
    checkThread();
    return store_ ? store_->owner.data() : nullptr;
}

int DataSet::CursorCount() const {
    checkThread();
    return store_ ? int(store_->cursors.size()) : 0;
}

void DataSet::CreateDataSet() {
    checkThread();
    if (fieldDefs_.Count() == 0) throw DataSetError(QStringLiteral("Cannot create a table without field definitions"));
    if (Active()) Cancel();
    // The new store is completed before the old one is let go, so a bad index definition, or an
    // Abort() in BeforeOpen, leaves the cursor on its old rows. A pending edit is already
    // cancelled by then.
    auto s = std::make_shared<Store>();
    s->SetFields(fieldDefs_.Items());
    for (const IndexDef& d : pendingIndexDefs_) s->AddIndex(d);
    if (BeforeOpen) BeforeOpen(*this);
    detach();
    attach(std::move(s), true);
    // This cursor is no longer a clone, so a later Open() must not go back to the former source.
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
    checkThread();
    if (Active()) return;
    // A file name wins over a clone source: a clone that has its own file name loads that file and
    // does not rejoin the shared rows.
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
    checkThread();
    checkBrowseMode();
    cv_->gen = 0;
    sync();
    notify(deDataSetChange);
    notifyDetails();
}

void DataSet::Close() {
    checkThread();
    if (!Active()) return;
    if (BeforeClose) BeforeClose(*this);
    // A pending edit is discarded, not posted, so it does not reach the file. BeforeClose is the
    // last chance to post it.
    if (cv_->editMode) Cancel();
    // If the write throws, the cursor is still attached and active, and the caller can try again
    // with the rows intact.
    if (!fileName_.isEmpty() && store_->changeCount > 0) SaveToFile(fileName_);
    // Leaves the file name with the store, so that clones still open can save later changes
    // through detach(). This has to come before the detach() below: with fileGen equal to gen,
    // that call does not write the file a second time when this is the last cursor.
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
    checkThread();
    auto fresh = std::make_shared<Store>();
    // Parsing goes into a separate store, so unreadable data throws while the present rows, edits
    // and indexes are untouched.
    dsdetail::ReadDatapacket(data, *fresh);
    // The index definitions belong to the table, not to the file.
    std::vector<IndexDef> defs;
    // On a name clash the store's definition wins. With "ByName" in the store and "BYNAME" and
    // "ByDate" collected, the new rows get "ByName" and "ByDate".
    if (store_)
        for (const auto& ix : store_->indexes) defs.push_back(ix->def);
    for (const IndexDef& d : pendingIndexDefs_) {
        bool have = std::any_of(defs.begin(), defs.end(),
                                [&](const IndexDef& e) { return e.Name.compare(d.Name, Qt::CaseInsensitive) == 0; });
        if (!have) defs.push_back(d);
    }
    // Still on the separate store: rows that break a unique index throw here, before any edit is
    // cancelled.
    for (const IndexDef& d : defs) fresh->AddIndex(d);

    // Every cursor on the rows drops its pending edit: its buffer has the old
    // fields and its record is gone.
    if (cv_->editMode) Cancel();
    if (store_) {
        // Works on a copy of guarded pointers, because handlers run by Cancel() may close or free
        // cursors and so change the list.
        std::vector<QPointer<DataSet>> all(store_->cursors.begin(), store_->cursors.end());
        for (auto& other : all)
            if (other && other->cv_->editMode) other->Cancel();
    }
    // Tested again because a handler run by Cancel() may have closed this cursor in the meantime.
    if (store_) {
        // The contents are moved into the existing store object. Pointing store_ at the new one
        // would leave the clones on the old rows.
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
        // Both counters go on from their old values and are not taken from the loaded store, where
        // a number could repeat one that a cursor has already seen.
        ++s.gen;
        ++s.structGen;
        if (state_ == dsInactive) state_ = dsBrowse;
    } else {
        // Runs before attaching, so an Abort() here leaves the cursor closed. A reload of rows
        // already held skips this event but does raise AfterOpen below.
        if (BeforeOpen) BeforeOpen(*this);
        attach(fresh, true);
        cloneSource_ = nullptr;
    }
    fieldDefs_.Clear();
    for (const FieldDef& d : store_->fields) {
        FieldDef& n = fieldDefs_.Add(d.Name, d.DataType, d.Size, d.Required);
        // Add() turns a string size of 0 into DefaultStringSize. A loaded field of size 0 would
        // become 20 here, so the stored size is put back.
        n.Size = d.Size;
    }
    rebuildFields();
    cv_->filterStruct = 0;
    // Has to follow rebuildFields(), as the filter text refers to fields by name and their columns
    // may have moved.
    if (filtered_) compileFilter();
    cv_->gen = 0;
    sync();
    // With three records in the view this is moveTo(0, true, false); with none it is moveTo(-1,
    // true, true), both at the start and at the end.
    moveTo(view().empty() ? -1 : 0, true, view().empty());
    if (AfterOpen) AfterOpen(*this);
    notify(deDataSetChange);
    store_->Touched(this);
    notifyDetails();
}

// The name given is used for this load and not kept: Close() saves under FileName(), which stays
// as it was.
void DataSet::LoadFromFile(const QString& fileName) {
    checkThread();
    QString name = fileName.isEmpty() ? fileName_ : fileName;
    if (name.isEmpty()) throw DataSetError(QStringLiteral("No file name given to load the table from"));
    QString path = ResolveDataFile(name);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DataSetError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, f.errorString()));
    QByteArray data = f.readAll();
    // readAll() reports no failure itself and may return part of the file, so the error is checked
    // before the data can replace any rows.
    if (f.error() != QFileDevice::NoError)
        throw DataSetError(QStringLiteral("Cannot read file \"%1\": %2").arg(path, f.errorString()));
    // Adds the path to parse and index errors. DataSetAbort is not a DataSetError and passes
    // through unchanged, so it stays silent.
    try {
        LoadFromXml(data);
    } catch (const DataSetError& e) {
        throw DataSetError(QStringLiteral("File \"%1\": %2").arg(path, e.Message()));
    }
}

QByteArray DataSet::SaveToXml(PacketContent content) const {
    checkThread();
    checkActive();
    return dsdetail::WriteDatapacket(*store_, content);
}

void DataSet::SaveToFile(const QString& fileName, PacketContent content) const {
    checkThread();
    QString name = fileName.isEmpty() ? fileName_ : fileName;
    if (name.isEmpty()) throw DataSetError(QStringLiteral("No file name given to save the table to"));
    // The whole text is built first, so a closed table throws before the file is touched.
    QByteArray data = SaveToXml(content);
    QString path = ResolveDataFile(name);
    QString error;
    if (!WriteFileAtomic(path, data, &error))
        throw DataSetError(error.isEmpty() ? QStringLiteral("Cannot write file \"%1\"").arg(path) : error);
}

}  // namespace platform
