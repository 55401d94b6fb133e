// A table belongs to the thread that made it.
#include "dstest.h"

#include <functional>
#include <future>
#include <thread>

using namespace platform;
using dstest::AddLine;
using dstest::Column;

namespace {

// Runs work on a thread of its own and answers the message of the
// DataSetError it threw ("" when it threw none).
QString ErrorOnAnotherThread(const std::function<void()>& work) {
    // Written by the other thread and read only after join, so no lock is needed.
    QString message;
    std::thread([&] {
        // The exception must be caught inside the thread, because one that leaves a thread
        // function ends the program. Only DataSetError is turned into a message.
        try {
            work();
        } catch (const DataSetError& e) {
            message = e.Message();
        }
    }).join();
    return message;
}

void FillLines(DataSet& t) {
    dstest::DefineOrderLines(t);
    t.CreateDataSet();
    AddLine(t, "000001", 1, 2500, 4);
    AddLine(t, "000001", 2, 1000, 2);
    AddLine(t, "000002", 1, 300, 10);
}

// One case: a label for the test output and the call to try. The call gets both cursors because
// some methods are called on other and take t as their argument.
struct Use {
    const char* what;
    std::function<void(DataSet& t, DataSet& other)> call;
};

void PrintTo(const Use& u, std::ostream* os) { *os << u.what; }

class UseFromAnotherThread : public ::testing::TestWithParam<Use> {};

TEST_P(UseFromAnotherThread, IsRefusedLoudlyAndChangesNothing) {
    DataSet t;
    // The object name is set so that the test can check that the message says which table was
    // misused.
    t.setObjectName("OrderLines");
    FillLines(t);
    t.First();
    // Standing on record 2 makes a move in either direction visible in RecNo afterwards.
    t.Next();
    const QByteArray before = t.SaveToXml();
    DataSet other;  // a cursor that the other thread holds
    // If the call went through, the message would be empty and the two checks below would fail.
    const QString message = ErrorOnAnotherThread([&] { GetParam().call(t, other); });
    EXPECT_TRUE(message.contains("OrderLines")) << message.toStdString();
    EXPECT_TRUE(message.contains("thread")) << message.toStdString();
    // On its own thread the table is as it was, the cursor where it was.
    EXPECT_EQ(t.SaveToXml(), before);
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(t.State(), dsBrowse);
    // A refused CloneCursor must not leave other counted as a cursor of the table.
    EXPECT_EQ(t.CursorCount(), 1);
}

// Reads are listed as well as moves and changes, since even a plain query such as Active is
// refused. Results are cast to void because only the refusal matters.
INSTANTIATE_TEST_SUITE_P(
    EntryPoints, UseFromAnotherThread,
    ::testing::Values(Use{"Active", [](DataSet& t, DataSet&) { (void)t.Active(); }},
                      Use{"RecordCount", [](DataSet& t, DataSet&) { (void)t.RecordCount(); }},
                      Use{"Next", [](DataSet& t, DataSet&) { t.Next(); }},
                      Use{"Locate", [](DataSet& t, DataSet&) { t.Locate("Nr", 2); }},
                      Use{"FieldRead", [](DataSet& t, DataSet&) { (void)t.FieldByName("Len").AsFloat(); }},
                      Use{"Edit", [](DataSet& t, DataSet&) { t.Edit(); }},
                      Use{"Append", [](DataSet& t, DataSet&) { t.Append(); }},
                      Use{"Delete", [](DataSet& t, DataSet&) { t.Delete(); }},
                      Use{"EmptyDataSet", [](DataSet& t, DataSet&) { t.EmptyDataSet(); }},
                      Use{"MergeChangeLog", [](DataSet& t, DataSet&) { t.MergeChangeLog(); }},
                      Use{"CancelUpdates", [](DataSet& t, DataSet&) { t.CancelUpdates(); }},
                      Use{"SetFilter", [](DataSet& t, DataSet&) { t.SetFilter("Nr = 1"); }},
                      Use{"SetIndexFieldNames", [](DataSet& t, DataSet&) { t.SetIndexFieldNames("Len"); }},
                      Use{"IndexDefsAdd", [](DataSet& t, DataSet&) { t.IndexDefs().Add("byLen", "Len"); }},
                      Use{"SaveToXml", [](DataSet& t, DataSet&) { (void)t.SaveToXml(); }},
                      Use{"LoadFromXml", [](DataSet& t, DataSet&) { t.LoadFromXml(t.SaveToXml()); }},
                      Use{"CreateDataSet", [](DataSet& t, DataSet&) { t.CreateDataSet(); }},
                      Use{"Close", [](DataSet& t, DataSet&) { t.Close(); }},
                      Use{"CloneCursor", [](DataSet& t, DataSet& other) { other.CloneCursor(t, true); }},
                      Use{"SetMasterSource", [](DataSet& t, DataSet& other) { other.SetMasterSource(&t); }}));

TEST(UseFromAnotherThread, AFieldKeptFromTheOwnThreadIsRefusedToo) {
    DataSet t;
    FillLines(t);
    t.First();
    // The reference is fetched on the table's own thread, so the refusal has to come from the
    // field access and not from FieldByName.
    Field& len = t.FieldByName("Len");
    EXPECT_TRUE(ErrorOnAnotherThread([&] { (void)len.AsString(); }).contains("thread"));
    EXPECT_TRUE(ErrorOnAnotherThread([&] { len.SetAsFloat(1); }).contains("thread"));
    // The stored length shows that the refused write had no effect.
    EXPECT_EQ(len.AsString(), "2500");
}

TEST(UseFromAnotherThread, ALookupIntoATableOfAnotherThreadIsRefused) {
    DataSet orders;
    orders.FieldDefs().Add("OrderNr", ftString, 20);
    orders.FieldDefs().Add("Customer", ftString, 20);
    orders.CreateDataSet();
    // Here lines belongs to the worker and orders to the test thread. Filling lines is allowed;
    // the refusal comes when the lookup would tie the two together.
    QString message = ErrorOnAnotherThread([&] {
        DataSet lines;
        FillLines(lines);
        lines.AddLookupField("Customer", ftString, 20, "OrderNr", &orders, "OrderNr", "Customer");
    });
    EXPECT_TRUE(message.contains("thread")) << message.toStdString();
}

TEST(UseFromAnotherThread, ATableMadeOnAWorkerIsTheWorkersAlone) {
    // Made, filled and freed on the worker: nothing to refuse.
    EXPECT_EQ(ErrorOnAnotherThread([] {
                  DataSet t;
                  FillLines(t);
                  DataSet view;
                  view.CloneCursor(t, true);
                  // The clone is made on the same thread as its source, so reading through it is
                  // allowed there.
                  EXPECT_EQ(Column(view, "Nr"), QStringList({"1", "2", "1"}));
              }),
              QString());

    // A table the worker made, while the worker holds it, is refused here.
    std::promise<DataSet*> made;
    // Tells the worker that the test has finished with its table.
    std::promise<void> checked;
    std::thread worker([&] {
        DataSet t;
        FillLines(t);
        // Set only after filling, so the test thread never gets a pointer to a half-built table.
        made.set_value(&t);
        // Keeps t alive. If the worker returned now, t would be destroyed while the test still
        // uses the pointer.
        checked.get_future().wait();
    });
    DataSet* t = made.get_future().get();
    EXPECT_THROW(t->First(), DataSetError);
    DataSet view;  // an inactive cursor has no table yet
    // The view was made on this thread, so it is the source that refuses.
    EXPECT_THROW(view.CloneCursor(*t, true), DataSetError);
    EXPECT_FALSE(view.Active());
    // Must come before join, or the worker would wait for the signal and the test for the worker,
    // without end.
    checked.set_value();
    worker.join();
}

using UseFromAnotherThreadDeathTest = ::testing::Test;

TEST_F(UseFromAnotherThreadDeathTest, FreeingACursorOnAnotherThreadEndsTheProgram) {
    // In this style the child process starts the test program afresh instead of continuing from a
    // fork, which matters when threads are involved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, which must end with an error and print a matching
    // message on its error output. The table is named so that the message can be matched in full.
    EXPECT_DEATH(
        {
            auto* t = new DataSet;
            t->setObjectName("Rolls");
            FillLines(*t);
            std::thread([t] { delete t; }).join();
        },
        "Table Rolls is used from a thread other than the one that made it");
}

}  // namespace
