// Internals of the cursor, shared by the sources of DataSet: the state each
// cursor keeps beside the shared store (its view, position, edit buffer,
// filter and master range), and the check that a table is used from the
// thread that made it.
#pragma once

#include "platform/dataset/dataset.h"
#include "platform/dataset/dsfilter.h"
#include "platform/dataset/dsstore.h"

#include <cstdint>
#include <thread>
#include <vector>

namespace platform::dsdetail {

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

// Index names a cursor makes for IndexFieldNames begin with this; they are
// not listed among the index definitions.
inline const QString HiddenIndexPrefix = QStringLiteral("\x01");

struct StateGuard {
    DataSetState& ref;
    DataSetState saved;
    StateGuard(DataSetState& r, DataSetState now) : ref(r), saved(r) { ref = now; }
    ~StateGuard() { ref = saved; }
};

}  // namespace platform::dsdetail

namespace platform {

inline void DataSet::checkThread() const {
    if (store_ && store_->thread != std::this_thread::get_id()) wrongThread();
}

}  // namespace platform
