// The client-dataset engine: in-memory tables with field definitions, cursors,
// indexes, filters, clone cursors over shared rows, master-detail links,
// calculated and lookup fields, a change log, and XML datapacket files.
//
// A DataSet is one cursor. The rows, the field definitions, the indexes and
// the change log live in a store that every clone of the cursor shares; the
// store lives as long as any cursor on it does. Each cursor has its own
// position, state, edit buffer, filter, current index, master link and
// calculated/lookup fields.
//
// Files are XML datapackets (UTF-8) whatever the file name ends in; the
// engine's binary form is not written. A file is written to a temporary name
// and renamed over the old one.
//
// A table and all its cursors are used from the thread that made the table
// (by CreateDataSet, or by a load into a cursor that had none). Every
// function that reads or changes the table or moves one of its cursors
// checks it: called from any other thread it throws DataSetError, before it
// has touched anything, in every build; a cursor on such a table freed on
// another thread ends the program with that message, as a destructor cannot
// throw. A cursor's own settings (file name, read-only, the settings read by
// the inline accessors below) are not checked. There is no hand-over: a
// thread that needs a table's rows makes its own table (from the file or
// from SaveToXml).
//
// Errors are DataSetError exceptions. Abort() throws DataSetAbort, the silent
// exception an event handler uses to cancel the operation that called it; it
// reaches the caller of that operation, which ignores it.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

namespace platform {

class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString& message);
    QString Message() const { return message_; }

private:
    QString message_;
};

// The silent exception: cancels an operation without a message.
class DataSetAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
[[noreturn]] void Abort();

enum FieldType {
    ftUnknown,
    ftString,      // text of at most Size characters ("string", WIDTH = Size)
    ftWideString,  // the same, stored as "string.uni" (WIDTH = 2 * Size)
    ftSmallint,    // signed 16 bit ("i2")
    ftInteger,     // signed 32 bit ("i4")
    ftWord,        // unsigned 16 bit ("ui2")
    ftLargeint,    // signed 64 bit ("i8")
    ftBoolean,     // ("boolean")
    ftFloat,       // 64-bit float ("r8")
    ftDate,        // calendar date ("date")
    ftTime,        // time of day to the millisecond ("time")
    ftDateTime,    // date and time to the millisecond ("dateTime")
};

QString FieldTypeName(FieldType type);

enum FieldKind { fkData, fkCalculated, fkLookup };

enum DataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter };

enum IndexOption : unsigned {
    ixPrimary = 1,
    ixUnique = 2,
    ixDescending = 4,       // every field descending
    ixCaseInsensitive = 8,  // texts compared without regard to case
};

enum FilterOption : unsigned {
    foCaseInsensitive = 1,
    foNoPartialCompare = 2,  // accepted for compatibility; partial matches follow the filter syntax
};

enum LocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };

// Answer of a post-error handler: raise the error, drop it silently (the
// dataset stays in its edit state), or try the post again.
enum DataAction { daFail, daAbort, daRetry };

// What a datapacket holds: the rows with the unmerged change log (a reload
// has the same changes to undo or merge), or the rows as they are once the
// log is merged.
enum PacketContent { pcWithChangeLog, pcMerged };

// A string field declared without a width gets this width.
constexpr int DefaultStringSize = 20;

struct FieldDef {
    QString Name;
    FieldType DataType = ftUnknown;
    int Size = 0;  // characters, string types only
    bool Required = false;
};

class FieldDefs {
public:
    // Name must be unique without regard to case; a string without a size gets
    // DefaultStringSize.
    FieldDef& Add(const QString& name, FieldType type, int size = 0, bool required = false);
    // Inserts before the definition at position index (0 .. Count()).
    FieldDef& Insert(int index, const QString& name, FieldType type, int size = 0, bool required = false);
    int Count() const { return int(items_.size()); }
    const FieldDef& operator[](int index) const { return items_.at(size_t(index)); }
    FieldDef& operator[](int index) { return items_.at(size_t(index)); }
    // Position of the definition named so (without regard to case), or -1.
    int IndexOf(const QString& name) const;
    const FieldDef* Find(const QString& name) const;
    void Clear() { items_.clear(); }
    const std::vector<FieldDef>& Items() const { return items_; }

private:
    std::vector<FieldDef> items_;
};

struct IndexDef {
    QString Name;
    QString Fields;        // field names separated by ';'
    QString DescFields;    // those of Fields sorted descending, separated by ';'
    unsigned Options = 0;  // IndexOption flags
};

class DataSet;

// The index definitions of a table. They belong to the shared rows, so every
// clone sees the same definitions and every unique index is kept whichever
// cursor posts. Before the table is created they are collected and applied
// when it is created or loaded.
class IndexDefs {
public:
    // Adds the definition, or replaces the one of the same name (without
    // regard to case). On an open table the index is built at once; an
    // unknown field or existing duplicates under a unique index throw.
    void Add(const QString& name, const QString& fields, unsigned options = 0, const QString& descFields = QString());
    void Add(const IndexDef& def);
    int Count() const;
    IndexDef operator[](int index) const;
    int IndexOf(const QString& name) const;
    // Whether there is a definition of that name; def (when given) gets a copy.
    bool Find(const QString& name, IndexDef* def = nullptr) const;
    void Delete(const QString& name);
    void Clear();

private:
    friend class DataSet;
    explicit IndexDefs(DataSet* owner) : owner_(owner) {}
    DataSet* owner_;
};

class Field {
public:
    QString FieldName() const { return name_; }
    FieldType DataType() const { return type_; }
    int Size() const { return size_; }
    FieldKind Kind() const { return kind_; }
    bool Required() const { return required_; }
    // Position in the dataset's field list (0-based).
    int Index() const { return index_; }
    DataSet* GetDataSet() const { return dataSet_; }
    bool Calculated() const { return kind_ == fkCalculated; }
    bool Lookup() const { return kind_ == fkLookup; }

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    QString DisplayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
    void SetDisplayLabel(const QString& text) { displayLabel_ = text; }
    int DisplayWidth() const { return displayWidth_ > 0 ? displayWidth_ : (size_ > 0 ? size_ : 10); }
    void SetDisplayWidth(int width) { displayWidth_ = width; }
    bool Visible() const { return visible_; }
    void SetVisible(bool on) { visible_ = on; }

    bool IsNull() const;
    // Texts: strings as they stand; integers in decimal; floats with up to 15
    // significant digits and '.' as the decimal point; Booleans "True" and
    // "False"; dates yyyy-MM-dd, times HH:mm:ss (.zzz when the milliseconds are
    // not 0), date-times both joined by a blank; null gives "".
    QString AsString() const;
    qint64 AsLargeInt() const;
    int AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QDate AsDate() const;
    // Null is an invalid QVariant; else QString, int, qlonglong, double, bool,
    // QDate, QTime or QDateTime by type.
    QVariant Value() const;

    // Assignment needs the edit or insert state (or, for calculated fields,
    // the calculation). An empty text clears the field. A text that does not
    // read as the field's type throws. Strings longer than the width are cut
    // to the width.
    void SetAsString(const QString& text);
    void SetAsInteger(qint64 value);
    void SetAsFloat(double value);
    void SetAsBoolean(bool value);
    void SetAsDateTime(const QDateTime& value);
    void SetAsDate(const QDate& value);
    void SetValue(const QVariant& value);
    void Clear();

    // Lookup fields: KeyFields of this dataset matched to LookupKeyFields of
    // LookupDataSet; the value is LookupResultField of the first such record.
    QString KeyFields() const { return keyFields_; }
    DataSet* LookupDataSet() const { return lookupDataSet_.data(); }
    QString LookupKeyFields() const { return lookupKeyFields_; }
    QString LookupResultField() const { return lookupResultField_; }

private:
    friend class DataSet;
    Field() = default;
    DataSet* dataSet_ = nullptr;
    QString name_;
    FieldType type_ = ftUnknown;
    int size_ = 0;
    FieldKind kind_ = fkData;
    bool required_ = false;
    int index_ = 0;
    int slot_ = 0;  // data fields: column in the rows; others: slot in the cursor's own values
    bool readOnly_ = false;
    bool visible_ = true;
    int displayWidth_ = 0;
    QString displayLabel_;
    QString keyFields_;
    QPointer<DataSet> lookupDataSet_;
    QString lookupKeyFields_;
    QString lookupResultField_;
};

namespace dsdetail {
struct Store;
struct CursorView;
// One cell. Integers of every width, dates (Julian day), times (milliseconds
// of the day) and date-times (Julian day * 86400000 + milliseconds) are qint64.
using Value = std::variant<std::monostate, qint64, double, QString, bool>;
}  // namespace dsdetail

// Notification to data-aware controls.
enum DataEvent {
    deDataSetChange,  // the rows of the view may have changed (open, post, delete, filter, index, master)
    deDataSetScroll,  // the cursor moved
    deRecordChange,   // a field of the current record changed
    deUpdateState,    // the state changed
};

class DataSet : public QObject {
    Q_OBJECT

public:
    using Event = std::function<void(DataSet&)>;
    using FilterRecordEvent = std::function<void(DataSet&, bool& accept)>;
    using PostErrorEvent = std::function<void(DataSet&, const DataSetError&, DataAction& action)>;
    using DataListener = std::function<void(DataSet&, DataEvent)>;

    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    // --- Definitions and opening
    platform::FieldDefs& FieldDefs() { return fieldDefs_; }
    const platform::FieldDefs& FieldDefs() const { return fieldDefs_; }
    platform::IndexDefs& IndexDefs() { return indexDefs_; }
    const platform::IndexDefs& IndexDefs() const { return indexDefs_; }

    // Fields that are not stored; add them before or after opening.
    Field& AddCalcField(const QString& name, FieldType type, int size = 0);
    Field& AddLookupField(const QString& name, FieldType type, int size, const QString& keyFields,
                          DataSet* lookupDataSet, const QString& lookupKeyFields, const QString& lookupResultField);

    // A new empty table from FieldDefs (and the collected IndexDefs); this
    // cursor leaves any rows it shared before.
    void CreateDataSet();
    // With a file name: loads the file. A clone whose source is open is
    // cloned again (its own settings kept). Otherwise an error: a table
    // without a file is made with CreateDataSet.
    void Open();
    // Shows the shared rows again (pending edits posted first); a subclass
    // may reload its file here.
    virtual void Refresh();
    // A table with a file name and changes writes its file first.
    void Close();
    bool Active() const;
    void SetActive(bool on) { on ? Open() : Close(); }
    DataSetState State() const { return state_; }

    QString FileName() const { return fileName_; }
    void SetFileName(const QString& name) { fileName_ = name; }
    // Replaces the rows of the shared table by the file's (every clone sees
    // them); the index definitions stay. A relative name is taken against the
    // current directory, '\' read as '/'.
    void LoadFromFile(const QString& fileName = QString());
    // Writes the whole table: by default with its unmerged change log; with
    // pcMerged as the table would be once its log is merged, in one pass,
    // the table itself keeping its log. A failed write throws and leaves the
    // old file whole.
    void SaveToFile(const QString& fileName = QString(), PacketContent content = pcWithChangeLog) const;
    // The datapacket text itself (UTF-8), for the file functions above.
    QByteArray SaveToXml(PacketContent content = pcWithChangeLog) const;
    void LoadFromXml(const QByteArray& data);

    // --- Clones
    // This cursor shares Source's rows. Reset: no filter, index, range or
    // master link; KeepSettings: this cursor's own settings stay; neither:
    // Source's settings are copied and the position too. With Reset or
    // KeepSettings the cursor is on the first record.
    void CloneCursor(DataSet& source, bool reset, bool keepSettings = false);
    // The cursor this one was cloned from (null when none or when it is gone).
    DataSet* CloneSource() const { return cloneSource_.data(); }
    // The cursor that created or loaded the shared table (null when it is gone).
    DataSet* OwnerDataSet() const;
    // Number of cursors on the shared table.
    int CursorCount() const;

    // --- Fields
    int FieldCount() const;
    Field& Fields(int index);
    const Field& Fields(int index) const;
    Field* FindField(const QString& name) const;
    // Throws "Field 'X' not found". A Field stays valid while the table has a
    // field of that name (a reload or a new clone source keeps it by name).
    Field& FieldByName(const QString& name) const;
    QStringList FieldNames() const;

    // --- Cursor
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves by count records (negative backwards); the number actually moved.
    int MoveBy(int count);
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    // Records in the view (filter and master range applied).
    int RecordCount() const;
    // 1-based position in the view, 0 when empty.
    int RecNo() const;
    void SetRecNo(int recNo);
    // Identifies the current record across moves and changes of the view.
    using BookmarkType = quint64;
    BookmarkType GetBookmark() const;
    bool BookmarkValid(BookmarkType bookmark) const;
    void GotoBookmark(BookmarkType bookmark);  // throws when the record is not in the view

    // Runs reader with every field (calculated and lookup ones too) showing
    // the record at recNo (1-based in the view) instead of the current one;
    // the cursor does not move and no field may be assigned meanwhile. For
    // controls that show many records at once.
    void WithRecord(int recNo, const std::function<void(DataSet&)>& reader);

    // --- Editing
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void EmptyDataSet();
    bool Modified() const { return modified_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    bool CanModify() const { return Active() && !readOnly_; }

    // --- Search
    // First record (in the view) whose fields equal the values; moves there.
    bool Locate(const QString& keyFields, const QVariantList& values, unsigned options = 0);
    bool Locate(const QString& keyField, const QVariant& value, unsigned options = 0);
    // The result field(s) of the first record that matches, without moving;
    // invalid QVariant when none.
    QVariant Lookup(const QString& keyFields, const QVariantList& values, const QString& resultFields) const;

    // --- Filters
    QString Filter() const { return filterText_; }
    void SetFilter(const QString& text);  // a syntax error throws and the filter stays
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool on);
    unsigned FilterOptions() const { return filterOptions_; }
    void SetFilterOptions(unsigned options);
    // Search by the Filter text whether or not Filtered is on; the view itself
    // is not filtered by them. True when a record was found (the cursor moves
    // there).
    bool FindFirst();
    bool FindNext();
    bool FindPrior();
    bool FindLast();
    bool Found() const { return found_; }

    // --- Indexes
    QString IndexName() const { return indexName_; }
    // Empty: the order in which rows were added. Unknown name throws.
    void SetIndexName(const QString& name);
    // A current index on these fields (';'-separated), made when needed.
    QString IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const QString& fields);

    // --- Master-detail
    // This view shows only the records whose DetailFields equal the master's
    // current MasterFields (both ';'-separated; DetailFields defaults to the
    // master field names). A new record gets the master's values there.
    DataSet* MasterSource() const { return master_.data(); }
    void SetMasterSource(DataSet* master);
    QString MasterFields() const { return masterFields_; }
    void SetMasterFields(const QString& fields);
    QString DetailFields() const { return detailFields_; }
    void SetDetailFields(const QString& fields);

    // --- Change log (shared by all clones)
    int ChangeCount() const;
    void MergeChangeLog();
    void CancelUpdates();
    // Whether the current record was inserted or modified since the last merge.
    enum UpdateStatusType { usUnmodified, usModified, usInserted, usDeleted };
    UpdateStatusType UpdateStatus() const;

    // --- Data-aware controls
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }
    int AddDataListener(DataListener listener);
    void RemoveDataListener(int id);

    // --- Events (a handler may call Abort() to cancel silently)
    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeInsert, AfterInsert, OnNewRecord;
    Event BeforeEdit, AfterEdit;
    Event BeforePost, AfterPost;
    Event BeforeCancel, AfterCancel;
    Event BeforeDelete, AfterDelete;
    Event BeforeScroll, AfterScroll;
    Event OnCalcFields;
    FilterRecordEvent OnFilterRecord;
    PostErrorEvent OnPostError;

private:
    friend class Field;
    friend class platform::IndexDefs;
    friend struct dsdetail::Store;

    inline void checkThread() const;  // in dscursor.h
    [[noreturn]] void wrongThread() const;
    void checkActive() const;
    void checkCanModify() const;
    void checkBrowseMode();
    void attach(std::shared_ptr<dsdetail::Store> store, bool asOwner);
    void detach();
    void rebuildFields();
    void checkFields() const;
    void sync() const;
    void notify(DataEvent event);
    void notifyDetails();
    void viewSettingsChanged();
    void moveTo(int pos, bool bof, bool eof);
    void scrollTo(int pos, bool bof, bool eof);
    bool acceptsRange(uint32_t slot) const;
    bool acceptsFilter(uint32_t slot) const;
    bool matchesExpression(uint32_t slot) const;
    bool matchesCallback(uint32_t slot) const;
    const std::vector<uint32_t>& view() const;
    void resolveIndex() const;
    void compileFilter();
    const dsdetail::Value* currentRow() const;
    dsdetail::Value cellValue(const Field& field) const;
    QVariant fieldValue(const Field& field) const;
    void setCell(Field& field, dsdetail::Value value);
    void ensureCalc() const;
    void fillMasterValues();
    void commitPost();
    int ownPosition(uint32_t slot) const;
    void applyOwnChange(uint32_t slot, int oldPos, bool removed, int placePos);
    bool findFrom(int start, int step);

    std::shared_ptr<dsdetail::Store> store_;
    std::unique_ptr<dsdetail::CursorView> cv_;
    platform::FieldDefs fieldDefs_;
    platform::IndexDefs indexDefs_{this};
    std::vector<IndexDef> pendingIndexDefs_;
    std::vector<std::unique_ptr<Field>> dataFields_;
    std::vector<std::unique_ptr<Field>> ownFields_;  // calculated and lookup fields
    std::vector<Field*> fields_;                     // data fields, then the cursor's own
    QString fileName_;
    QPointer<DataSet> cloneSource_;
    DataSetState state_ = dsInactive;
    bool modified_ = false;
    bool readOnly_ = false;
    bool found_ = false;
    QString filterText_;
    bool filtered_ = false;
    unsigned filterOptions_ = 0;
    QString indexName_;
    QString indexFieldNames_;
    QPointer<DataSet> master_;
    QString masterFields_;
    QString detailFields_;
    QList<QPointer<DataSet>> details_;
    int disableCount_ = 0;
    bool pendingChange_ = false;
    int nextListenerId_ = 1;
    std::vector<std::pair<int, DataListener>> listeners_;
};

}  // namespace platform
