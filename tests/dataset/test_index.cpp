// Indexes: order, compound keys, descending fields, case, unique keys.
#include "dstest.h"

using namespace platform;
using dstest::AddLine;
using dstest::Column;

namespace {

// Posts one record per name in list order, and nothing for an empty list. The table must be active
// and have a Name field.
void Names(DataSet& t, const QStringList& names) {
    for (const QString& n : names) {
        t.Append();
        t.FieldByName("Name").SetAsString(n);
        t.Post();
    }
}

}  // namespace

TEST(DataSetIndex, WithoutIndexRowsKeepTheirOrderOfAdding) {
    DataSet t;
    t.FieldDefs().Add("Name", ftString, 10);
    t.CreateDataSet();
    // These names are in no sorted order, with or without regard to case, so any sorting would
    // show.
    Names(t, {"b", "C", "a"});
    EXPECT_EQ(Column(t, "Name"), QStringList({"b", "C", "a"}));
}

// Arguments for IndexDefs().Add: key fields separated by semicolons, option bits, and the fields
// that run descending. The expected Name column follows from them.
struct OrderCase {
    QString fields;
    unsigned options;
    QString desc;
    QStringList expected;
};

class IndexOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(IndexOrder, SortsTheView) {
    const OrderCase& c = GetParam();
    DataSet t;
    t.FieldDefs().Add("Name", ftString, 10);
    t.FieldDefs().Add("N", ftInteger);
    t.CreateDataSet();
    int n = 0;
    for (const char* s : {"b", "C", "a", "B"}) {
        t.Append();
        t.FieldByName("Name").SetAsString(s);
        // N alternates from 1, so b and a get 1 while C and B get 0.
        t.FieldByName("N").SetAsInteger(++n % 2);
        t.Post();
    }
    // The rows are already posted, so adding the index has to sort existing records.
    t.IndexDefs().Add("ix", c.fields, c.options, c.desc);
    t.SetIndexName("ix");
    EXPECT_EQ(Column(t, "Name"), c.expected);
}

// Without options capitals sort before small letters. When case is ignored, b and B are equal and
// stay in their order of adding, b first, even when the index is descending. In the compound cases
// N forms the groups {C, B} and {b, a}: descending Name gives C, B, b, a, and descending N puts
// the group with 1 first, giving a, b, B, C.
INSTANTIATE_TEST_SUITE_P(Cases, IndexOrder,
                         ::testing::Values(OrderCase{"Name", 0, "", {"B", "C", "a", "b"}},
                                           OrderCase{"Name", ixCaseInsensitive, "", {"a", "b", "B", "C"}},
                                           OrderCase{
                                               "Name", ixCaseInsensitive | ixDescending, "", {"C", "b", "B", "a"}},
                                           OrderCase{"N;Name", ixCaseInsensitive, "Name", {"C", "B", "b", "a"}},
                                           OrderCase{"N;Name", ixCaseInsensitive, "N", {"a", "b", "B", "C"}}));

TEST(DataSetIndex, CurrentIndexByNameAndBack) {
    DataSet t;
    t.FieldDefs().Add("Name", ftString, 10);
    t.IndexDefs().Add("byName", "Name");
    t.CreateDataSet();
    Names(t, {"b", "a"});
    // Index names are found without regard to case.
    t.SetIndexName("BYNAME");
    EXPECT_EQ(Column(t, "Name"), QStringList({"a", "b"}));
    // An empty name drops the index and brings back the order of adding.
    t.SetIndexName("");
    EXPECT_EQ(Column(t, "Name"), QStringList({"b", "a"}));
    EXPECT_THROW(t.SetIndexName("none"), DataSetError);
    t.SetIndexFieldNames("Name");
    EXPECT_EQ(Column(t, "Name"), QStringList({"a", "b"}));
    // Ordering by field names adds no definition that a caller could see; only byName is counted.
    EXPECT_EQ(t.IndexDefs().Count(), 1);
}

TEST(DataSetIndex, KeyViolationIsRefusedWithAClearMessage) {
    DataSet t;
    dstest::DefineOrderLines(t);
    t.CreateDataSet();
    AddLine(t, "000001", 1, 2500, 4);
    AddLine(t, "000001", 2, 1000, 2);
    t.Append();
    t.FieldByName("OrderNr").SetAsString("000001");
    t.FieldByName("Nr").SetAsInteger(2);
    try {
        t.Post();
        FAIL() << "duplicate key posted";
    } catch (const DataSetError& e) {
        EXPECT_TRUE(e.Message().startsWith("Key violation.")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("main"));
        EXPECT_TRUE(e.Message().contains("Nr = 2"));
    }
    // A refused Post leaves the record pending in insert state, so the caller must correct or
    // cancel it.
    EXPECT_EQ(t.State(), dsInsert);
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 2);

    // Changing a record onto another's key is refused too, and the record stays.
    t.First();
    // The cursor is on Nr 1, and changing it to 2 collides with the second line of the same order.
    t.Edit();
    t.FieldByName("Nr").SetAsInteger(2);
    EXPECT_THROW(t.Post(), DataSetError);
    t.Cancel();
    EXPECT_EQ(Column(t, "Nr"), QStringList({"1", "2"}));
}

TEST(DataSetIndex, CaseInsensitiveUniqueKey) {
    DataSet t;
    t.FieldDefs().Add("MachineNr", ftString, 10);
    // With case ignored, m1 and M1 are one key, so the second Post breaks the unique rule.
    t.IndexDefs().Add("pk", "MachineNr", ixPrimary | ixUnique | ixCaseInsensitive);
    t.CreateDataSet();
    Names(t, {});
    t.Append();
    t.FieldByName("MachineNr").SetAsString("m1");
    t.Post();
    t.Append();
    t.FieldByName("MachineNr").SetAsString("M1");
    EXPECT_THROW(t.Post(), DataSetError);
}

TEST(DataSetIndex, UniqueIndexOverExistingDuplicatesIsRefused) {
    DataSet t;
    t.FieldDefs().Add("Name", ftString, 10);
    t.CreateDataSet();
    Names(t, {"a", "a"});
    // Uniqueness is checked against the rows already present when the index is added, not just at
    // later posts.
    EXPECT_THROW(t.IndexDefs().Add("u", "Name", ixUnique), DataSetError);
    EXPECT_THROW(t.IndexDefs().Add("x", "Missing"), DataSetError);
}

TEST(DataSetIndex, RedefiningAnIndexReordersEveryCursorOnIt) {
    DataSet t;
    t.FieldDefs().Add("Name", ftString, 10);
    t.CreateDataSet();
    Names(t, {"b", "c", "a"});
    t.IndexDefs().Add("sx", "Name");
    t.SetIndexName("sx");
    EXPECT_EQ(Column(t, "Name"), QStringList({"a", "b", "c"}));
    IndexDef def;
    ASSERT_TRUE(t.IndexDefs().Find("sx", &def));
    // Changing this local definition has no effect on the table until it is handed to Add.
    def.DescFields = "Name";
    // Adding under a name already in use replaces the definition. The cursor is not told to select
    // sx again, yet its order turns round.
    t.IndexDefs().Add(def);
    EXPECT_EQ(Column(t, "Name"), QStringList({"c", "b", "a"}));
}
