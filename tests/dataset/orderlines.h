// The order-line table definition shared by the dataset tests and benchmark.
#pragma once

#include "platform/dataset/dataset.h"

namespace dstest {

// Order lines as the line keeps them.
inline void DefineOrderLines(platform::DataSet& t, bool uniqueIndex = true) {
    using namespace platform;
    t.FieldDefs().Add("DTime", ftString, 18);
    t.FieldDefs().Add("OrderNr", ftString, 20);
    t.FieldDefs().Add("Nr", ftSmallint);
    t.FieldDefs().Add("Len", ftFloat);
    t.FieldDefs().Add("Qty", ftFloat);
    t.FieldDefs().Add("Done", ftFloat);
    t.FieldDefs().Add("UserNic", ftString, 10);
    if (uniqueIndex) t.IndexDefs().Add("main", "OrderNr;Nr", platform::ixPrimary | platform::ixUnique);
}

}  // namespace dstest
