// Filters, searching, clone cursors, master-detail links, calculated and
// lookup fields.
#include "dstest.h"

#include <memory>

using namespace platform;
using dstest::AddLine;
using dstest::Column;

namespace {

// Four lines in three orders, with lengths 2500, 1000, 300 and 50 and quantities 4, 2, 10 and 1.
// Done is left null. The rows are added in key order, and the tests below count on these numbers.
void FillLines(DataSet& t) {
    dstest::DefineOrderLines(t);
    t.CreateDataSet();
    AddLine(t, "000001", 1, 2500, 4);
    AddLine(t, "000001", 2, 1000, 2);
    AddLine(t, "000002", 1, 300, 10);
    AddLine(t, "abc", 1, 50, 1);
}

}  // namespace

TEST(DataSetFilter, FilteredViewAndRecordCount) {
    DataSet t;
    FillLines(t);
    // Setting the expression alone hides nothing; it takes effect when SetFiltered switches it on.
    t.SetFilter("OrderNr='000001' and Nr=2");
    EXPECT_EQ(t.RecordCount(), 4);  // not filtered yet
    t.SetFiltered(true);
    EXPECT_EQ(t.RecordCount(), 1);
    // Switching the filter on has already put the cursor on the one matching record, without a
    // call to First.
    EXPECT_EQ(t.FieldByName("Len").AsString(), "1000");
    // While filtering is on, a new expression applies at once: 2500 and 1000 pass, 300 and 50 do
    // not.
    t.SetFilter("Len > 500");
    EXPECT_EQ(Column(t, "Len"), QStringList({"2500", "1000"}));
    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 4);
}

TEST(DataSetFilter, CaseInsensitiveOption) {
    DataSet t;
    FillLines(t);
    t.SetFilter("OrderNr='ABC'");
    t.SetFiltered(true);
    EXPECT_EQ(t.RecordCount(), 0);
    // The option alone changes the result of the active filter, so abc now matches without setting
    // the expression again.
    t.SetFilterOptions(foCaseInsensitive);
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST(DataSetFilter, BadFilterThrowsAndKeepsTheOldOne) {
    DataSet t;
    FillLines(t);
    t.SetFilter("Nr=1");
    t.SetFiltered(true);
    // The first expression cannot be parsed and the second names an unknown field. Both are
    // refused before the working filter is replaced, so its three rows stay in view.
    EXPECT_THROW(t.SetFilter("Nr=("), DataSetError);
    EXPECT_THROW(t.SetFilter("Missing=1"), DataSetError);
    EXPECT_EQ(t.Filter(), "Nr=1");
    EXPECT_EQ(t.RecordCount(), 3);
}

TEST(DataSetFilter, PostedRecordLeavingTheFilterLeavesTheView) {
    DataSet t;
    FillLines(t);
    // Done is null in all four rows, and a null passes this comparison.
    t.SetFilter("Done < 1");
    t.SetFiltered(true);
    ASSERT_EQ(t.RecordCount(), 4);
    t.First();
    // There is no call to Next: each posted record leaves the view and the cursor comes to stand
    // on the one after it. Calling Next as well would skip rows.
    while (!t.Eof()) {
        t.Edit();
        t.FieldByName("Done").SetAsFloat(1);
        t.Post();
    }
    EXPECT_EQ(t.RecordCount(), 0);
}

TEST(DataSetFilter, RecordCallbackFilters) {
    DataSet t;
    FillLines(t);
    // The callback reads the record under test through the data set it is given, and answers by
    // setting accept.
    t.OnFilterRecord = [](DataSet& d, bool& accept) { accept = d.FieldByName("Qty").AsFloat() >= 4; };
    t.SetFiltered(true);
    EXPECT_EQ(Column(t, "Qty"), QStringList({"4", "10"}));
    // Quantities 4 and 10 pass the callback, but 10 belongs to order 000002, so only 4 passes
    // both.
    t.SetFilter("OrderNr='000001'");  // both must accept
    EXPECT_EQ(Column(t, "Qty"), QStringList({"4"}));
}

TEST(DataSetFilter, FindFirstAndNextDoNotFilterTheView) {
    DataSet t;
    FillLines(t);
    // SetFiltered is never called; the expression serves only as the search condition for
    // FindFirst and FindNext.
    t.SetFilter("Nr=1");
    ASSERT_TRUE(t.FindFirst());
    EXPECT_EQ(t.FieldByName("OrderNr").AsString(), "000001");
    ASSERT_TRUE(t.FindNext());
    EXPECT_EQ(t.FieldByName("OrderNr").AsString(), "000002");
    ASSERT_TRUE(t.FindNext());
    // The search has run out after the three lines with Nr 1. The failed call leaves the cursor on
    // the last match.
    EXPECT_FALSE(t.FindNext());
    EXPECT_EQ(t.FieldByName("OrderNr").AsString(), "abc");
    EXPECT_EQ(t.RecordCount(), 4);
    t.SetFilter("OrderNr='none'");
    EXPECT_FALSE(t.FindFirst());
}

TEST(DataSetSearch, LocateAndLookup) {
    DataSet t;
    FillLines(t);
    // The values are matched to the field names by position.
    EXPECT_TRUE(t.Locate("OrderNr;Nr", {QString("000001"), 2}));
    EXPECT_EQ(t.FieldByName("Len").AsFloat(), 1000.0);
    EXPECT_FALSE(t.Locate("OrderNr", QString("ABC")));
    // Text is compared with case unless the option is given, which is why the same search failed
    // just before.
    EXPECT_TRUE(t.Locate("OrderNr", QString("ABC"), loCaseInsensitive));
    // With a partial key the value need only be the start of the field, as 0000 is of 000001.
    EXPECT_TRUE(t.Locate("OrderNr", QString("0000"), loPartialKey));
    // Moves away from the row looked up next, so that a change of position would be noticed.
    t.Last();
    EXPECT_EQ(t.Lookup("OrderNr;Nr", {QString("000002"), 1}, "Qty").toDouble(), 10.0);
    EXPECT_EQ(t.FieldByName("OrderNr").AsString(), "abc");  // Lookup does not move
    // No match is reported as an invalid QVariant, not as an exception.
    EXPECT_FALSE(t.Lookup("OrderNr", {QString("x")}, "Qty").isValid());
}

TEST(DataSetClone, SharesRowsAndKnowsItsSource) {
    DataSet owner;
    FillLines(owner);
    DataSet view;
    view.CloneCursor(owner, true);
    EXPECT_EQ(view.CloneSource(), &owner);
    EXPECT_EQ(view.OwnerDataSet(), &owner);
    EXPECT_EQ(view.RecordCount(), 4);
    // The count includes the owner itself, so one clone makes two.
    EXPECT_EQ(owner.CursorCount(), 2);

    // A change through either cursor is a change of the one table.
    view.Last();
    view.Edit();
    view.FieldByName("Done").SetAsFloat(1);
    view.Post();
    // The owner has its own position and must find the record before it can read the change made
    // through the view.
    EXPECT_TRUE(owner.Locate("OrderNr", QString("abc")));
    EXPECT_EQ(owner.FieldByName("Done").AsString(), "1");
    EXPECT_EQ(owner.ChangeCount(), view.ChangeCount());

    // The unique index of the table holds for posts through the clone.
    view.Append();
    view.FieldByName("OrderNr").SetAsString("000001");
    view.FieldByName("Nr").SetAsInteger(1);
    EXPECT_THROW(view.Post(), DataSetError);
    // Drops the refused insert, which would otherwise still be pending when the filter is set.
    view.Cancel();

    // Each cursor has its own position, filter and index.
    view.SetFilter("OrderNr='000001'");
    view.SetFiltered(true);
    view.SetIndexFieldNames("Len");
    // The view shows the lines of one order by rising length, while the owner still sees all four
    // rows.
    EXPECT_EQ(Column(view, "Len"), QStringList({"1000", "2500"}));
    EXPECT_EQ(owner.RecordCount(), 4);
}

TEST(DataSetClone, OutlivesTheCursorItWasClonedFrom) {
    auto owner = std::make_unique<DataSet>();
    FillLines(*owner);
    DataSet view;
    view.CloneCursor(*owner, true);
    // The rows belong to the cursors together, so they live on with the view. Its source becomes
    // null instead of pointing at a destroyed object.
    owner.reset();
    EXPECT_EQ(view.CloneSource(), nullptr);
    EXPECT_EQ(view.RecordCount(), 4);
    AddLine(view, "000003", 1, 1, 1);
    EXPECT_EQ(view.RecordCount(), 5);
    EXPECT_EQ(Column(view, "OrderNr").last(), "000003");  // still ordered by the shared index
}

TEST(DataSetClone, SettingsCopiedKeptOrReset) {
    DataSet owner;
    FillLines(owner);
    owner.SetFilter("Nr=1");
    owner.SetFiltered(true);
    owner.Last();

    DataSet copy;
    // With both flags false the clone takes over the filter and the position of the source: three
    // rows have Nr 1, and abc is the last.
    copy.CloneCursor(owner, false, false);
    EXPECT_TRUE(copy.Filtered());
    EXPECT_EQ(copy.RecordCount(), 3);
    EXPECT_EQ(copy.FieldByName("OrderNr").AsString(), "abc");  // same record as the source

    DataSet kept;
    kept.SetFilter("Nr=2");
    kept.SetFiltered(true);
    // The last flag makes the clone keep the settings it already had. Its own filter Nr=2 matches
    // one row, where the owner's would give three.
    kept.CloneCursor(owner, false, true);
    EXPECT_EQ(kept.RecordCount(), 1);

    DataSet fresh;
    fresh.SetFilter("Nr=2");
    fresh.SetFiltered(true);
    // A reset drops the clone's earlier filter and puts it on the first record, although the owner
    // stands on its last.
    fresh.CloneCursor(owner, true);
    EXPECT_FALSE(fresh.Filtered());
    EXPECT_EQ(fresh.RecordCount(), 4);
    EXPECT_TRUE(fresh.Bof());
}

TEST(DataSetClone, DeleteThroughOneCursorMovesTheOther) {
    DataSet owner;
    FillLines(owner);
    DataSet view;
    view.CloneCursor(owner, true);
    view.Next();  // on 000001/2
    owner.First();
    owner.Next();
    owner.Delete();
    // The record under the view was deleted by the other cursor, so the view moves to the one that
    // followed it.
    EXPECT_EQ(view.FieldByName("OrderNr").AsString(), "000002");
    EXPECT_EQ(view.RecordCount(), 3);
}

TEST(DataSetMasterDetail, DetailFollowsItsMaster) {
    DataSet orders;
    orders.FieldDefs().Add("OrderNr", ftString, 20);
    orders.FieldDefs().Add("CustomerNr", ftString, 20);
    orders.CreateDataSet();
    // Order 000009 has no lines, which gives the test a master with an empty detail.
    for (const char* n : {"000001", "000002", "000009"}) {
        orders.Append();
        orders.FieldByName("OrderNr").SetAsString(n);
        orders.Post();
    }
    DataSet lines;
    FillLines(lines);
    DataSet detail;
    detail.CloneCursor(lines, true);
    detail.SetIndexName("main");
    // The link is made on a clone, so lines itself stays unrestricted and can show the whole table
    // at the end.
    detail.SetMasterSource(&orders);
    detail.SetMasterFields("OrderNr");

    int changes = 0;
    // Added after the link is complete, so that setting it up is not counted.
    detail.AddDataListener([&](DataSet&, DataEvent e) {
        if (e == deDataSetChange) ++changes;
    });

    orders.First();
    EXPECT_EQ(Column(detail, "Nr"), QStringList({"1", "2"}));
    // Only the master is moved; the detail has to follow without being told.
    orders.Next();
    EXPECT_GT(changes, 0);
    EXPECT_EQ(Column(detail, "Len"), QStringList({"300"}));
    orders.Next();
    EXPECT_EQ(detail.RecordCount(), 0);
    EXPECT_TRUE(detail.Eof());

    // A new detail record takes the master's key.
    detail.Append();
    detail.FieldByName("Nr").SetAsInteger(1);
    detail.Post();
    EXPECT_EQ(detail.FieldByName("OrderNr").AsString(), "000009");
    EXPECT_EQ(detail.RecordCount(), 1);
    // The record was posted through the clone but is stored in the shared table, which grows from
    // four rows to five.
    EXPECT_EQ(lines.RecordCount(), 5);
}

TEST(DataSetMasterDetail, SelfLinkIsRefused) {
    DataSet a, b;
    EXPECT_THROW(a.SetMasterSource(&a), DataSetError);
    b.SetMasterSource(&a);
    // Since b already follows a, this link would close a ring in which each waits for the other,
    // so longer loops are refused like the direct one.
    EXPECT_THROW(a.SetMasterSource(&b), DataSetError);
}

TEST(DataSetCalcFields, CalculatedAndLookupFields) {
    DataSet customers;
    customers.FieldDefs().Add("CustomerNr", ftString, 20);
    customers.FieldDefs().Add("Name", ftString, 20);
    customers.CreateDataSet();
    customers.Append();
    customers.FieldByName("CustomerNr").SetAsString("C1");
    customers.FieldByName("Name").SetAsString("Firm Oy");
    customers.Post();

    DataSet orders;
    orders.FieldDefs().Add("OrderNr", ftString, 20);
    orders.FieldDefs().Add("CustomerNr", ftString, 20);
    orders.FieldDefs().Add("Total_m", ftFloat);
    // The CustomerNr of an order is searched in the CustomerNr of customers, and the Name found
    // there becomes the value.
    orders.AddLookupField("Customer", ftString, 30, "CustomerNr", &customers, "CustomerNr", "Name");
    // The reference is taken before the table is created and is still used afterwards.
    Field& half = orders.AddCalcField("Half", ftFloat);
    int calcs = 0;
    orders.OnCalcFields = [&](DataSet& d) {
        ++calcs;
        d.FieldByName("Half").SetAsFloat(d.FieldByName("Total_m").AsFloat() / 2);
    };
    orders.CreateDataSet();
    // Three stored fields, one lookup field and one calculated field.
    EXPECT_EQ(orders.FieldCount(), 5);
    EXPECT_EQ(orders.FieldByName("Customer").Kind(), fkLookup);
    orders.Append();
    orders.FieldByName("OrderNr").SetAsString("1");
    orders.FieldByName("CustomerNr").SetAsString("C1");
    orders.FieldByName("Total_m").SetAsFloat(12);
    // The value is already computed while the record is being entered, before Post: 12 / 2 = 6.
    EXPECT_EQ(half.AsFloat(), 6.0);
    orders.Post();
    EXPECT_EQ(orders.FieldByName("Customer").AsString(), "Firm Oy");
    // A calculated field can be written from within OnCalcFields, as the handler above does, but
    // not from outside.
    EXPECT_THROW(half.SetAsFloat(1), DataSetError);

    customers.Edit();
    customers.FieldByName("Name").SetAsString("Other");
    customers.Post();
    // Nothing in the order itself changes. The edit and post only make the lookup read the new
    // customer name.
    orders.Edit();
    orders.Post();  // posting again computes the fields again
    EXPECT_EQ(orders.FieldByName("Customer").AsString(), "Other");
    EXPECT_GT(calcs, 0);

    // Calculated fields are not stored.
    EXPECT_FALSE(orders.SaveToXml().contains("Half"));
}

TEST(DataSetChangeLog, CountMergeAndCancel) {
    DataSet t;
    FillLines(t);
    // Each newly added row counts as one change until the log is merged.
    EXPECT_EQ(t.ChangeCount(), 4);
    t.MergeChangeLog();
    EXPECT_EQ(t.ChangeCount(), 0);
    t.First();
    t.Edit();
    t.FieldByName("Done").SetAsFloat(3);
    t.Post();
    EXPECT_EQ(t.UpdateStatus(), DataSet::usModified);
    t.Last();
    t.Delete();
    AddLine(t, "000005", 1, 1, 1);
    // One edited row, one deleted row and one added row since the merge.
    EXPECT_EQ(t.ChangeCount(), 3);
    t.CancelUpdates();
    EXPECT_EQ(t.ChangeCount(), 0);
    // Undoing removes 000005 and brings abc back to its old place at the end.
    EXPECT_EQ(Column(t, "OrderNr"), QStringList({"000001", "000001", "000002", "abc"}));
    t.First();
    EXPECT_TRUE(t.FieldByName("Done").IsNull());
}

TEST(DataSetFilter, OwnChangesKeepAFilteredViewInOrder) {
    DataSet t;
    FillLines(t);
    t.SetIndexName("main");
    t.SetFilter("Qty < 100");
    t.SetFiltered(true);
    DataSet other;
    other.CloneCursor(t, false, false);  // same filter and index

    ASSERT_TRUE(t.Locate("OrderNr;Nr", {QString("000001"), 1}));
    t.Edit();
    // The key of the current record changes from 000001 to 000003, so its place in the index
    // changes when it is posted.
    t.FieldByName("OrderNr").SetAsString("000003");  // moves behind 000002
    t.Post();
    EXPECT_EQ(t.FieldByName("OrderNr").AsString(), "000003");
    // The cursor stays with the record. The order is now 000001, 000002, 000003, abc, which makes
    // it the third.
    EXPECT_EQ(t.RecNo(), 3);
    AddLine(t, "000000", 1, 1, 1);    // in the filter: first
    AddLine(t, "000004", 1, 1, 500);  // outside the filter
    // Of the two added lines only the one with quantity 1 passes Qty < 100, so four rows become
    // five.
    EXPECT_EQ(t.RecordCount(), 5);
    const QStringList expected({"000000", "000001", "000002", "000003", "abc"});
    EXPECT_EQ(Column(t, "OrderNr"), expected);
    // The second cursor has made no call of its own since it was cloned, yet it must show the same
    // rows in the same order.
    EXPECT_EQ(Column(other, "OrderNr"), expected);
    t.First();
    t.Next();
    // Deletes the remaining line of 000001, the second in the view, and the cursor lands on the
    // next row.
    t.Delete();
    EXPECT_EQ(t.FieldByName("OrderNr").AsString(), "000002");
    EXPECT_EQ(Column(t, "OrderNr"), Column(other, "OrderNr"));
}

TEST(DataSetCalcFields, OtherRecordsReadWithoutMoving) {
    DataSet t;
    dstest::DefineOrderLines(t);
    t.AddCalcField("Metres", ftFloat);
    t.OnCalcFields = [](DataSet& d) {
        d.FieldByName("Metres").SetAsFloat(d.FieldByName("Len").AsFloat() * d.FieldByName("Qty").AsFloat() / 1000);
    };
    t.CreateDataSet();
    AddLine(t, "000001", 1, 2500, 4);
    AddLine(t, "000001", 2, 1000, 2);
    t.First();
    QStringList seen;
    // Record numbers start at 1, and the last one is equal to RecordCount.
    for (int r = 1; r <= t.RecordCount(); ++r)
        t.WithRecord(r, [&](DataSet& d) {
            seen << d.FieldByName("Nr").AsString() + ":" + d.FieldByName("Metres").AsString();
            // The record lent to the callback can be read but not written.
            EXPECT_THROW(d.FieldByName("Len").SetAsFloat(1), DataSetError);
        });
    EXPECT_EQ(seen, QStringList({"1:10", "2:2"}));
    EXPECT_EQ(t.RecNo(), 1);
    // The calculated value must again be that of the current record, although record 2 was the
    // last one computed.
    EXPECT_EQ(t.FieldByName("Metres").AsString(), "10");
    // The table has two records, so number 3 is out of range and is refused.
    EXPECT_THROW(t.WithRecord(3, [](DataSet&) {}), DataSetError);
}

// The parameter is the name of the index the detail uses.
class DetailIndex : public ::testing::TestWithParam<const char*> {};

TEST_P(DetailIndex, RangeIsTheSameWithAnyIndex) {
    DataSet orders;
    orders.FieldDefs().Add("OrderNr", ftString, 20);
    orders.CreateDataSet();
    // The orders abc and ABC differ only in case, and zzz has no lines.
    for (const char* n : {"000001", "000002", "abc", "ABC", "zzz"}) {
        orders.Append();
        orders.FieldByName("OrderNr").SetAsString(n);
        orders.Post();
    }
    DataSet lines;
    FillLines(lines);
    AddLine(lines, "ABC", 1, 7, 7);
    lines.IndexDefs().Add("desc", "OrderNr;Nr", ixDescending);
    // In this index abc and ABC are equal keys and stand together, but the link must still tell
    // them apart.
    lines.IndexDefs().Add("ci", "OrderNr", ixCaseInsensitive);
    DataSet detail;
    detail.CloneCursor(lines, true);
    detail.SetIndexName(GetParam());
    detail.SetMasterSource(&orders);
    detail.SetMasterFields("OrderNr");
    QStringList counts;
    for (orders.First(); !orders.Eof(); orders.Next()) {
        QStringList lens = Column(detail, "Len");
        // The order of the lines depends on the index, so they are sorted as text before
        // comparing: only which rows are found may count.
        lens.sort();
        counts << lens.join('+');
    }
    EXPECT_EQ(counts, QStringList({"1000+2500", "300", "50", "7", ""}));
}

// The empty name tests the link without any index, where the matching rows are not guaranteed to
// stand together.
INSTANTIATE_TEST_SUITE_P(Indexes, DetailIndex, ::testing::Values("", "main", "desc", "ci"));
