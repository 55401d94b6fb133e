// Small tables shared by the dataset tests.
#pragma once

#include "platform/dataset/dataset.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
