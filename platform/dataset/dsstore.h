// Internals of the client-dataset engine shared by its sources: the value
// representation, the shared row store with its indexes and change log, and
// the datapacket reader and writer.
#pragma once

#include "platform/dataset/dataset.h"
#include "platform/dataset/dsfilter.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <thread>
#include <variant>
#include <vector>

namespace platform::dsdetail {

inline bool IsNull(const Value& v) { return v.index() == 0; }

// Conversions by field type. The text ones throw DataSetError naming the field.
QString ValueToText(FieldType type, const Value& v);
Value TextToValue(FieldType type, int size, const QString& fieldName, const QString& text);
QVariant ValueToVariant(FieldType type, const Value& v);
Value VariantToValue(FieldType type, int size, const QString& fieldName, const QVariant& v);
Value IntegerToValue(FieldType type, int size, const QString& fieldName, qint64 n);
Value FloatToValue(FieldType type, int size, const QString& fieldName, double d);
// Ordering within one column: null first.
int CompareValues(const Value& a, const Value& b, bool caseInsensitive);
bool IsStringType(FieldType type);
bool IsIntegerType(FieldType type);

// Row bookkeeping. A slot holds one row's cells; live rows are in `live`
// (the order rows were added), originals of modified rows and deleted rows
// of the change log are kept in slots of their own until the log is merged.
enum RowLog : uint8_t { logNone = 0, logInserted = 4, logModified = 8 };

struct RowMeta {
    quint64 id = 0;  // 0: free slot
    bool live = false;
    uint8_t log = logNone;
    int32_t orig = -1;  // slot of the original values of a modified row
};

struct StoreIndex {
    IndexDef def;
    std::vector<int> cols;
    std::vector<bool> desc;
    bool caseInsensitive = false;
    bool unique = false;
    std::vector<uint32_t> order;  // live slots in index order
};

struct Store {
    std::vector<FieldDef> fields;
    int nf = 0;
    std::vector<Value> cells;
    std::vector<RowMeta> meta;
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> live;     // natural order, ascending id
    std::vector<uint32_t> deleted;  // change log: deleted originals
    std::vector<std::unique_ptr<StoreIndex>> indexes;
    quint64 nextId = 1;
    quint64 gen = 1;        // any change of rows
    quint64 structGen = 1;  // any change of fields or indexes
    int changeCount = 0;
    std::vector<DataSet*> cursors;
    // The thread that made the table, the only one that may use it.
    const std::thread::id thread = std::this_thread::get_id();
    QPointer<DataSet> owner;
    // The file of an owner that closed while other cursors were still on the
    // table: the last cursor to leave writes the changes made after that.
    QString fileName;
    quint64 fileGen = 0;  // gen when that owner wrote or left the file

    void SetFields(const std::vector<FieldDef>& defs);
    int FieldIndex(const QString& name) const;  // -1 when missing
    Value* Row(uint32_t slot) { return cells.data() + size_t(slot) * size_t(nf); }
    const Value* Row(uint32_t slot) const { return cells.data() + size_t(slot) * size_t(nf); }
    uint32_t AllocSlot();
    void FreeSlot(uint32_t slot);

    // Comparison of two rows under an index (the ids break ties, so the order
    // is total); idA/idB 0 means "no tie-break".
    int Compare(const StoreIndex& ix, const Value* a, quint64 idA, const Value* b, quint64 idB) const;
    int CompareKey(const StoreIndex& ix, const Value* a, const Value* b) const;
    // Position of the row in a vector ordered by ix (nullptr: natural order).
    size_t LowerBound(const StoreIndex* ix, const std::vector<uint32_t>& v, const Value* vals, quint64 id) const;

    // Throws DataSetError "Key violation..." when vals duplicate another live
    // row under a unique index; self is the row being changed (UINT32_MAX: new).
    void CheckUnique(const Value* vals, uint32_t self) const;
    uint32_t InsertRow(std::vector<Value>&& vals, bool logged);
    void ModifyRow(uint32_t slot, std::vector<Value>&& vals);
    void DeleteRow(uint32_t slot);
    void EmptyRows();
    StoreIndex* FindIndex(const QString& name) const;
    // Adds or replaces; builds the order; throws on unknown fields or duplicates.
    void AddIndex(const IndexDef& def);
    void DeleteIndex(const QString& name);
    void BuildIndex(StoreIndex& ix) const;
    void Merge();
    void CancelUpdates();
    void Touched(DataSet* origin);  // after a change of rows: tell the other cursors
};

// Datapacket text. Reading builds a complete new store content (fields, rows,
// change log) or throws DataSetError with the reason; indexes are not part of it.
QByteArray WriteDatapacket(const Store& store, PacketContent content = pcWithChangeLog);
void ReadDatapacket(const QByteArray& data, Store& into);

QStringList SplitFieldList(const QString& fields);

}  // namespace platform::dsdetail
