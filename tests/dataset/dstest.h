// Small tables shared by the dataset tests.
#pragma once

#include "platform/dataset/dataset.h"
#include "tests/dataset/orderlines.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dstest {

inline void AddLine(platform::DataSet& t, const QString& order, int nr, double len, double qty) {
    t.Append();
    t.FieldByName("OrderNr").SetAsString(order);
    t.FieldByName("Nr").SetAsInteger(nr);
    t.FieldByName("Len").SetAsFloat(len);
    t.FieldByName("Qty").SetAsFloat(qty);
    t.Post();
}

// The texts of one field over the whole view, from the first record.
inline QStringList Column(platform::DataSet& t, const QString& field) {
    QStringList out;
    for (t.First(); !t.Eof(); t.Next()) out << t.FieldByName(field).AsString();
    return out;
}

}  // namespace dstest
