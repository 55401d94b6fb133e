// A table saved with its unmerged change log, and a table saved as merged.
#include "dstest.h"

#include "tests/common/testfiles.h"

#include <QTemporaryDir>

using namespace platform;

namespace {

// Rows Nr "1" to "5" with Qty 10, 20, ... 50, merged: the state to return to.
void FillFive(DataSet& t) {
    t.FieldDefs().Add("Nr", ftString, 10);
    t.FieldDefs().Add("Qty", ftInteger);
    t.CreateDataSet();
    for (int i = 1; i <= 5; ++i) {
        t.Append();
        t.FieldByName("Nr").SetAsString(QString::number(i));
        t.FieldByName("Qty").SetAsInteger(10 * i);
        t.Post();
    }
    // With the log emptied here, CancelUpdates returns to these five rows and not to an empty
    // table.
    t.MergeChangeLog();
}

// Steps separated by blanks: "d3" deletes the row Nr 3, "e3" sets its Qty to
// 99, "a6" appends the row Nr 6.
void Apply(DataSet& t, const QString& steps) {
    // The first character of a step is the action and the rest is the row number, so "e3" splits
    // into e and 3.
    for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
        const QString nr = step.mid(1);
        if (step[0] == u'a') {
            t.Append();
            t.FieldByName("Nr").SetAsString(nr);
            // New rows follow the pattern of FillFive: a6 gets Qty 60.
            t.FieldByName("Qty").SetAsInteger(nr.toInt() * 10);
            t.Post();
            continue;
        }
        // A missing row fails the test and leaves Apply at once, but the calling test carries on
        // with the steps done so far.
        ASSERT_TRUE(t.Locate("Nr", nr)) << step.toStdString();
        // Any letter other than a and d ends up in the edit branch.
        if (step[0] == u'd') {
            t.Delete();
        } else {
            t.Edit();
            t.FieldByName("Qty").SetAsInteger(99);
            t.Post();
        }
    }
}

// Walks the view in its current order and leaves the cursor at the end, so callers must not count
// on the position afterwards.
QStringList Rows(DataSet& t) {
    QStringList out;
    for (t.First(); !t.Eof(); t.Next()) out << t.FieldByName("Nr").AsString() + ":" + t.FieldByName("Qty").AsString();
    return out;
}

const QStringList Original = {"1:10", "2:20", "3:30", "4:40", "5:50"};

struct LogCase {
    const char* steps;
};
// GoogleTest finds this overload by argument type and shows the steps in its output instead of a
// pointer.
void PrintTo(const LogCase& c, std::ostream* os) { *os << '"' << c.steps << '"'; }

class SavedChangeLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(SavedChangeLog, ReloadedAndUndoneGivesTheOriginalOrder) {
    DataSet t;
    FillFive(t);
    Apply(t, GetParam().steps);
    const QStringList changed = Rows(t);

    DataSet back;
    // The saved text has to carry both the changed rows and what is needed to undo them, since
    // back has no other source.
    back.LoadFromXml(t.SaveToXml());
    EXPECT_EQ(Rows(back), changed);
    // The undo works from the reloaded log alone. For "a6 d3" the rows 1, 2, 4, 5, 6 must become 1
    // to 5 again, with 3 back in its old place.
    back.CancelUpdates();
    EXPECT_EQ(Rows(back), Original);

    // Saved and loaded a second time the log is the same.
    DataSet twice;
    DataSet reloaded;
    reloaded.LoadFromXml(t.SaveToXml());
    twice.LoadFromXml(reloaded.SaveToXml());
    // Comparing the whole text also catches changes in log order or row position that the visible
    // rows would not show.
    EXPECT_EQ(twice.SaveToXml(), t.SaveToXml());
}

// The cases delete at the start, middle and end, in both orders, and empty the table. Others
// change one row twice, such as "a6 d6" and "e2 d2", where the log has to keep both steps apart.
INSTANTIATE_TEST_SUITE_P(Cases, SavedChangeLog,
                         ::testing::Values(LogCase{"d1"}, LogCase{"d3"}, LogCase{"d5"}, LogCase{"d2 d4"},
                                           LogCase{"d4 d2"}, LogCase{"d1 d2 d3 d4 d5"}, LogCase{"a6 d6"},
                                           LogCase{"a6 d3"}, LogCase{"a6 d5 a7"}, LogCase{"e2"}, LogCase{"e2 d2"},
                                           LogCase{"e1 d3 e5"}, LogCase{"d3 e4 a6 e6 d1"}));

TEST(SavedChangeLog, ADeletedRowIsWrittenInItsPlace) {
    DataSet t;
    FillFive(t);
    Apply(t, "d3");
    const QByteArray xml = t.SaveToXml();
    const qsizetype deleted = xml.indexOf("RowState=\"2\"");
    ASSERT_GE(deleted, 0);
    // The positions in the text show the order: row 2 comes before the deleted row 3, and row 4
    // after it.
    EXPECT_LT(xml.indexOf("Nr=\"2\""), deleted);
    EXPECT_GT(xml.indexOf("Nr=\"4\""), deleted);
    EXPECT_TRUE(xml.contains("CHANGE_LOG=\"3 0 2\""));
}

TEST(MergedPacket, IsTheTableAsMergingLeavesItAndTheLogStays) {
    // The empty string is a table without changes, and the last case leaves no rows at all.
    const char* const cases[] = {"", "d1", "e2 d2", "a6 d3 e4", "d1 d2 d3 d4 d5"};
    for (const char* steps : cases) {
        SCOPED_TRACE(steps);
        DataSet t;
        FillFive(t);
        Apply(t, steps);
        // Taken before the merged save, to show that saving this way does not merge the table
        // itself.
        const int changes = t.ChangeCount();
        const QByteArray merged = t.SaveToXml(pcMerged);
        EXPECT_EQ(t.ChangeCount(), changes);
        EXPECT_FALSE(merged.contains("RowState"));
        EXPECT_FALSE(merged.contains("CHANGE_LOG"));

        DataSet copy;
        // The merge is done on a loaded copy, so t keeps its log and the two texts can be compared
        // byte for byte.
        copy.LoadFromXml(t.SaveToXml());
        copy.MergeChangeLog();
        EXPECT_EQ(merged, copy.SaveToXml());
    }
}

TEST(MergedPacket, SaveToFileWritesItThroughTheTemporaryFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("t.xml");
    DataSet t;
    FillFive(t);
    Apply(t, "d2 e3");
    t.SaveToFile(path, pcMerged);
    EXPECT_EQ(testfiles::ReadBytes(path), t.SaveToXml(pcMerged));
    // Only the target may be left in the directory once the save is done.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"t.xml"}));
    DataSet back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.ChangeCount(), 0);
    // Row 2 was deleted and row 3 edited, and the merged file holds just that result with an empty
    // log.
    EXPECT_EQ(Rows(back), QStringList({"1:10", "3:99", "4:40", "5:50"}));
    EXPECT_EQ(t.ChangeCount(), 2);
}

}  // namespace
