/*
 * Runs the data set helper functions against small in-memory tables and the XML and text files
 * they write: saving, sorting, searching, sums, quoting, filter conditions, deletion, export and
 * column insertion. The fixture points the program directory at a temporary folder and redirects
 * the error display into a list. Most tests build rows with MakeOrders, call a helper, then read
 * the result back through a cloned cursor or a freshly loaded file. Program directory, error
 * display and write hook are global, so they have to be put back after each test.
 */
#include "vcomp/data/vDataSet.h"

#include "platform/text/atomicfile.h"
#include "platform/text/paths.h"
#include "platform/text/text.h"

#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using platform::DataSet;
using platform::DataSetError;

// gtest looks for a printer in the namespace of the printed type. QString lives in the global one,
// so this function has to stay outside the unnamed namespace below.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A program directory of its own with an "xml" folder, restored afterwards.
class DataSetHelpers : public ::testing::Test {
protected:
    // Relative file names resolve against the program directory, so it is redirected before any
    // table is saved. The "xml" folder is made in advance because the tests save and export into
    // it.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        oldProgramDir_ = platform::ProgramDir();
        platform::SetProgramDir(dir_.path());
        QDir(dir_.path()).mkpath("xml");
        oldShow_ = ShowDataSetError;
        // The handler captures this fixture, so it must be replaced before the fixture is
        // destroyed. TearDown does that.
        ShowDataSetError = [this](const QString& m) { shown_ << m; };
    }
    void TearDown() override {
        platform::SetProgramDir(oldProgramDir_);
        ShowDataSetError = oldShow_;
        // Also clears the hook when a test ends between setting and removing it. Otherwise later
        // atomic writes would go on failing.
        platform::SetAtomicWriteHook(nullptr);
    }

    QString Path(const QString& rel) const { return dir_.path() + "/" + rel; }

    // Fields OrderNr (string 20), Name (string 20), Qty (integer), one row per
    // entry "OrderNr|Name|Qty".
    static void MakeOrders(DataSet& ds, const QStringList& rows) {
        ds.FieldDefs().Add("OrderNr", platform::ftString, 20);
        ds.FieldDefs().Add("Name", platform::ftString, 20);
        ds.FieldDefs().Add("Qty", platform::ftInteger);
        ds.CreateDataSet();
        for (const QString& r : rows) {
            const QStringList p = r.split('|');
            ds.Append();
            for (int i = 0; i < p.size(); ++i) ds.Fields(i).SetAsString(p[i]);
            ds.Post();
        }
    }

    // Walks a clone, so the cursor of ds stays where it is. The clone gets the index name
    // explicitly, because the sort tests read their row order through this function.
    static QStringList Column(DataSet& ds, const QString& field) {
        QStringList out;
        DataSet view;
        view.CloneCursor(ds, true);
        view.SetIndexName(ds.IndexName());
        for (view.First(); !view.Eof(); view.Next()) out << view.FieldByName(field).AsString();
        return out;
    }

    static QStringList Lines(const QString& path) {
        QStringList lines;
        EXPECT_TRUE(platform::ReadTextLines(path, &lines)) << path.toStdString();
        return lines;
    }

    QTemporaryDir dir_;
    QString oldProgramDir_;
    std::function<void(const QString&)> oldShow_;
    QStringList shown_;
};

// ---- Saving

TEST_F(DataSetHelpers, SaveDataSetTakesRelativeNamesUnderTheProgramDirectory) {
    struct Case {
        QString name;      // as set on the table
        QString expected;  // full path afterwards, relative to the test's program dir
    } cases[] = {
        {"xml\\users.xml", "xml/users.xml"},
        {"xml/plain.xml", "xml/plain.xml"},
        // A drive letter does not make a name absolute here.
        {"C:\\data\\t.xml", "C:/data/t.xml"},
    };
    // The path is taken relative to the test folder, so this makes a directory literally called
    // "C:" there for the third case to write into.
    QDir(dir_.path()).mkpath("C:/data");
    for (const Case& c : cases) {
        DataSet ds;
        MakeOrders(ds, {"1|a|1"});
        ds.SetFileName(c.name);
        SaveDataSet(&ds);
        // Saving also replaces the table's file name by the full path, so later saves no longer
        // depend on the program directory.
        EXPECT_EQ(ds.FileName(), Path(c.expected)) << c.name.toStdString();
        EXPECT_TRUE(QFile::exists(Path(c.expected))) << c.name.toStdString();
        EXPECT_EQ(ds.ChangeCount(), 0);
    }
    // An absolute name stays as it is.
    DataSet ds;
    MakeOrders(ds, {"1|a|1"});
    const QString abs = Path("abs.xml");
    ds.SetFileName(abs);
    SaveDataSet(&ds);
    EXPECT_EQ(ds.FileName(), abs);
    DataSet back;
    back.LoadFromFile(abs);
    EXPECT_EQ(Column(back, "Name"), QStringList({"a"}));
}

TEST_F(DataSetHelpers, SaveDataSetWritesNothingWithoutChanges) {
    SaveDataSet(nullptr);
    DataSet ds;
    MakeOrders(ds, {"1|a|1"});
    // Merging brings the change count to zero, which is what makes the save below do nothing. The
    // file name is still in its short form afterwards, so the check for changes comes before the
    // name is expanded.
    ds.MergeChangeLog();
    ds.SetFileName("xml\\none.xml");
    SaveDataSet(&ds);
    EXPECT_FALSE(QFile::exists(Path("xml/none.xml")));
    EXPECT_EQ(ds.FileName(), "xml\\none.xml");

    DataSet memory;  // no file name: the merge stays in memory
    MakeOrders(memory, {"1|a|1"});
    SaveDataSet(&memory);
    EXPECT_EQ(memory.ChangeCount(), 0);
}

TEST_F(DataSetHelpers, FailedSaveKeepsTheOldFileAndTheChanges) {
    DataSet ds;
    MakeOrders(ds, {"1|old|1"});
    ds.SetFileName("xml\\orders.xml");
    SaveDataSet(&ds);
    const QByteArray before = testfiles::ReadBytes(Path("xml/orders.xml"));

    ds.First();
    ds.Edit();
    ds.FieldByName("Name").SetAsString("new");
    ds.Post();
    // Makes the atomic write report failure, as a full disk might. The save has to throw, leave
    // the earlier file byte for byte and keep the change log.
    platform::SetAtomicWriteHook([](const QString&, const QString&) { return false; });
    EXPECT_THROW(SaveDataSet(&ds), DataSetError);
    platform::SetAtomicWriteHook(nullptr);
    EXPECT_EQ(testfiles::ReadBytes(Path("xml/orders.xml")), before);
    // The changes were not merged away: the next save still writes them.
    EXPECT_GT(ds.ChangeCount(), 0);
    SaveDataSet(&ds);
    DataSet back;
    back.LoadFromFile(Path("xml/orders.xml"));
    EXPECT_EQ(Column(back, "Name"), QStringList({"new"}));
}

TEST_F(DataSetHelpers, SaveDataSetWritesTheMergedRowsAndThenMerges) {
    DataSet ds;
    MakeOrders(ds, {"1|a|1", "2|b|2", "3|c|3"});
    ds.SetFileName("xml\\merged.xml");
    SaveDataSet(&ds);
    // One deletion, one edit and one new row follow, so that each kind of change has to show up in
    // the saved file.
    ASSERT_TRUE(ds.Locate("OrderNr", QString("2")));
    ds.Delete();
    ASSERT_TRUE(ds.Locate("OrderNr", QString("3")));
    ds.Edit();
    ds.FieldByName("Name").SetAsString("c2");
    ds.Post();
    ds.Append();
    ds.FieldByName("OrderNr").SetAsString("4");
    ds.Post();
    SaveDataSet(&ds);
    EXPECT_EQ(ds.ChangeCount(), 0);
    const QByteArray file = testfiles::ReadBytes(Path("xml/merged.xml"));
    // The file must match what the table gives after the merge. A file written with its change log
    // would differ from that.
    EXPECT_EQ(file, ds.SaveToXml());
    EXPECT_FALSE(file.contains("RowState"));
    EXPECT_EQ(QDir(Path("xml")).entryList(QDir::Files), QStringList({"merged.xml"}));  // no temporary file left
    DataSet back;
    back.LoadFromFile(Path("xml/merged.xml"));
    EXPECT_EQ(Column(back, "OrderNr"), QStringList({"1", "3", "4"}));
    // Row 2 is gone, row 3 carries its edited name, and row 4 has an empty name because none was
    // set before it was posted.
    EXPECT_EQ(Column(back, "Name"), QStringList({"a", "c2", ""}));
}

TEST_F(DataSetHelpers, SaveRootDataSetSavesTheTableThatOwnsTheRows) {
    EXPECT_FALSE(SaveRootDataSet(nullptr));
    DataSet owner;
    MakeOrders(owner, {"1|a|1"});
    owner.SetFileName("xml\\root.xml");
    // The file name is set on the owner alone. Starting from a clone of a clone, the helper has to
    // follow the chain up to it.
    DataSet view, viewOfView;
    view.CloneCursor(owner, true);
    viewOfView.CloneCursor(view, true);
    EXPECT_TRUE(SaveRootDataSet(&viewOfView));
    EXPECT_TRUE(QFile::exists(Path("xml/root.xml")));
    EXPECT_EQ(owner.FileName(), Path("xml/root.xml"));
    EXPECT_FALSE(SaveRootDataSet(&viewOfView));  // nothing left to save
}

// ---- Sorting

TEST_F(DataSetHelpers, SortDataSetIndexNamesAndDirections) {
    // The steps share one table, and each depends on the indexes left by earlier ones. Sorting by
    // the field list an index already holds turns its direction round: Name goes up, then down,
    // then up. Characters that do not fit an index name become underscores, so "Qty, Name" gives
    // sxQty__Name, and "Name desc" gets an index apart from "Name".
    struct Step {
        QString fields, leading;
        QString index, indexFields, desc;
        QStringList names;  // Name column in the resulting order
    } steps[] = {
        {"Name", "", "sxName", "Name", "", {"a", "B", "c"}},
        {"Name", "", "sxName", "Name", "Name", {"c", "B", "a"}},
        {"Name", "", "sxName", "Name", "", {"a", "B", "c"}},
        {"Name desc", "", "sxName_desc", "Name", "Name", {"c", "B", "a"}},
        {"-Name", "", "sx_Name", "Name", "Name", {"c", "B", "a"}},
        {"Qty, Name", "", "sxQty__Name", "Qty; Name", "", {"c", "a", "B"}},
        // sxName still held just Name: reversed once more, now after Qty.
        {"Name", "Qty", "sxName", "Qty;Name", "Name", {"c", "B", "a"}},
        // With leading fields the list never equals the whole index: ascending.
        {"Name", "Qty", "sxName", "Qty;Name", "", {"c", "a", "B"}},
        {"Name", "Qty", "sxName", "Qty;Name", "", {"c", "a", "B"}},
    };
    DataSet ds;
    MakeOrders(ds, {"1|B|2", "2|c|1", "3|a|2"});
    for (const Step& s : steps) {
        SortDataSet(ds, s.fields, s.leading);
        platform::IndexDef def;
        ASSERT_TRUE(ds.IndexDefs().Find(s.index, &def)) << s.index.toStdString();
        EXPECT_EQ(ds.IndexName(), s.index);
        EXPECT_EQ(def.Fields, s.indexFields) << s.fields.toStdString();
        EXPECT_EQ(def.DescFields, s.desc) << s.fields.toStdString();
        // Ignoring case is what puts B between a and c. By plain character codes the capital would
        // come first.
        EXPECT_TRUE(def.Options & platform::ixCaseInsensitive);
        EXPECT_EQ(Column(ds, "Name"), s.names) << s.fields.toStdString();
    }
    EXPECT_TRUE(shown_.isEmpty());
}

TEST_F(DataSetHelpers, SortDataSetShowsEngineErrorsAndKeepsTheIndex) {
    DataSet ds;
    MakeOrders(ds, {"1|B|2", "2|c|1"});
    SortDataSet(ds, "Name", "");
    // A failed sort does not throw. The message goes to ShowDataSetError, and the table stays on
    // the index of the sort before, with its rows in the same order.
    SortDataSet(ds, "Nosuch", "");
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_TRUE(shown_[0].contains("Nosuch")) << shown_[0].toStdString();
    EXPECT_EQ(ds.IndexName(), "sxName");
    EXPECT_EQ(Column(ds, "Name"), QStringList({"B", "c"}));
}

// ---- Filters and searching

TEST_F(DataSetHelpers, FilterFindFirstSetsTheFilterOnlyWhenGiven) {
    DataSet ds;
    MakeOrders(ds, {"1|a|1", "2|b|5", "3|c|7"});
    // Of the quantities 1, 5 and 7, the first above 4 belongs to b. The result tells whether any
    // record passes the filter.
    EXPECT_TRUE(FilterFindFirst(ds, "Qty > 4"));
    EXPECT_TRUE(ds.Filtered());
    EXPECT_EQ(ds.FieldByName("Name").AsString(), "b");
    EXPECT_FALSE(FilterFindFirst(ds, "Qty > 100"));
    // An empty text switches off the filter left by the call before, so all three records are
    // back.
    EXPECT_TRUE(FilterFindFirst(ds, ""));
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(ds.RecordCount(), 3);
    // A filter that cannot be parsed throws to the caller. It is not passed to the error display
    // as a failed sort is.
    EXPECT_THROW(FilterFindFirst(ds, "Qty >"), DataSetError);
}

// The value is compared as a whole: '12' finds order 12 and not 120, and '1' finds just the first
// row. Blanks around the field and the value are dropped, and quotes around the value may be
// missing. A condition without a field name counts as found, whatever its value is.
TEST_F(DataSetHelpers, LocateFieldValueConditions) {
    DataSet ds;
    MakeOrders(ds, {"1|first|1", "12|O'Brien|2", "120|a 'b' c|3", "7|  pad|4"});
    struct Case {
        QString cond;
        bool found;
        QString name;  // record the cursor stands on
    } cases[] = {
        {"OrderNr='12'", true, "O'Brien"},
        {"OrderNr=12", true, "O'Brien"},
        {" OrderNr = '12' ", true, "O'Brien"},
        {"OrderNr='1'", true, "first"},
        {"=", true, "first"},
        {"='whatever'", true, "first"},
        {"OrderNr='99'", false, ""},
        // Doubled quotes, as QuoteStr writes them, are one quote again.
        {"Name=" + QuoteStr("O'Brien"), true, "O'Brien"},
        {"Name=" + QuoteStr("a 'b' c"), true, "a 'b' c"},
        {"Name='o''brien'", false, ""},    // exact, case counts
        {"OrderNr='12", true, "O'Brien"},  // no closing quote: to the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocateFieldValue(ds, c.cond), c.found) << c.cond.toStdString();
        // The cursor is checked for hits alone, so nothing is promised about its place after a
        // miss.
        if (c.found) {
            EXPECT_EQ(ds.FieldByName("Name").AsString(), c.name) << c.cond.toStdString();
        }
    }
    EXPECT_THROW(LocateFieldValue(ds, "Nosuch='1'"), DataSetError);
}

// ---- Maxima and sums

TEST_F(DataSetHelpers, MaxIntFieldCountsNonIntegersAsVeryLow) {
    DataSet ds;
    MakeOrders(ds, {"7|a|1", "x|b|1", "12|c|2", "3|d|2"});
    EXPECT_EQ(MaxIntField(ds, "", "OrderNr", 0), 12);
    EXPECT_EQ(MaxIntField(ds, "Qty = 2", "OrderNr", 0), 12);
    EXPECT_EQ(MaxIntField(ds, "Qty = 1", "OrderNr", 0), 7);
    EXPECT_EQ(MaxIntField(ds, "Qty = 1", "OrderNr", 50), 50);
    EXPECT_EQ(MaxIntField(ds, "Qty = 9", "OrderNr", -5), -5);  // no record: the start
    // The text x counts as -2147483647, one above the lowest int, so it still beats that start.
    // The lowest value is written as a subtraction because its digits alone do not fit an int.
    EXPECT_EQ(MaxIntField(ds, "Name = 'b'", "OrderNr", -2147483647 - 1), -2147483647);
}

// Texts are padded on the left with blanks and then compared as texts. At width 15 "100" beats
// "9", because its first digit meets a blank. At width 0 nothing is padded and "9" wins. A1 loses
// to 100 for its length, but beats 99 because a letter sorts after a digit.
TEST_F(DataSetHelpers, MaxRightAlignedComparesPaddedTexts) {
    DataSet ds;
    MakeOrders(ds, {"9|a|1", "100|b|1", "10|c|1", "A1|d|2"});
    struct Case {
        QString filter;
        int width;
        QString start, result;
    } cases[] = {
        {"Qty = 1", 15, "0", "100"},   {"Qty = 1", 0, "0", "9"},  // no padding: plain text order
        {"Qty = 1", 2, "0", "100"},                               // " 9" < "10" < "100"
        {"Qty = 1", 15, "200", "200"},                            // nothing beats the start
        {"", 15, "", "100"},           {"Qty = 2", 15, "99", "A1"},
    };
    for (const Case& c : cases) {
        // A value no case expects, so a call that leaves the result unset is noticed, also when
        // the start wins.
        QString result = "unset";
        MaxRightAligned(ds, c.filter, "OrderNr", result, c.width, c.start);
        EXPECT_EQ(result, c.result) << c.filter.toStdString() << " width " << c.width;
    }
}

TEST_F(DataSetHelpers, SumProductAndCloneCount) {
    DataSet ds;
    MakeOrders(ds, {"2.5|a|4", "x|b|3", "1|c|2"});
    // A text that is no number counts as zero: 2.5 * 4 + 0 * 3 + 1 * 2 gives 12.
    EXPECT_DOUBLE_EQ(SumProduct(ds, "", "OrderNr", "Qty"), 2.5 * 4 + 0 * 3 + 1 * 2);
    EXPECT_DOUBLE_EQ(SumProduct(ds, "Qty < 4", "OrderNr", "Qty"), 2.0);
    EXPECT_DOUBLE_EQ(SumProduct(ds, "Qty > 9", "OrderNr", "Qty"), 0.0);

    DataSet view;
    // The filter is trimmed before it is set on the view. Quantities 4 and 3 pass it, so the count
    // is two.
    EXPECT_EQ(CloneCount(view, ds, "  Qty >= 3  "), 2);
    EXPECT_EQ(view.Filter(), "Qty >= 3");
    // The source is still filtered by "Qty > 9" here, which selects nothing. A count of three
    // shows that the clone does not take over that filter.
    EXPECT_EQ(CloneCount(view, ds, ""), 3);
    EXPECT_FALSE(view.Filtered());
    EXPECT_TRUE(ds.Filtered());  // the source keeps the filter SumProduct left
}

// ---- Quoting

TEST(DataSetQuoting, QuoteStrAndFilterTerm) {
    EXPECT_EQ(QuoteStr(""), "''");
    EXPECT_EQ(QuoteStr("12"), "'12'");
    EXPECT_EQ(QuoteStr("O'Brien"), "'O''Brien'");
    // Each of the two quotes is doubled and one more goes on either side, which makes six.
    EXPECT_EQ(QuoteStr("''"), "''''''");
    // The first part already contains the operator. The helper appends the quoted value and adds
    // nothing between them.
    EXPECT_EQ(FilterTerm("OrderNr=", "12"), "OrderNr='12'");
}

// A comma, a quote, a tab or a line break puts the text in quotes, with inner quotes doubled. A
// blank alone does not. Tabs count although the comma is the usual separator, because the exports
// below can separate columns by tabs.
TEST(DataSetQuoting, CsvQuoteKeepsEveryTextInsideItsColumn) {
    struct Case {
        QString in, out;
    } cases[] = {
        {"15", "15"},
        {"", ""},
        {"1,5", "\"1,5\""},
        {"a b", "a b"},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"a\tb", "\"a\tb\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"one\nline", "\"one\nline\""},
    };
    for (const Case& c : cases) EXPECT_EQ(CsvQuote(c.in), c.out) << c.in.toStdString();
}

// A row without any quote comes back unchanged. Otherwise it is split at the separator and written
// anew, and an item keeps its quotes where it needs them: "a","b" becomes a,b while "1,5",2 stays
// as it is. With a comma as separator, an item with a blank inside is quoted too, even if it was
// bare before.
TEST(DataSetQuoting, CsvUnquote) {
    struct Case {
        QString in, sep, out;
    } cases[] = {
        {"a,b c", ",", "a,b c"},  // no quote: unchanged
        {"\"a\"\tb", "\t", "a\tb"},
        {"\"x,y\"\t\"q\"\"\"", "\t", "x,y\tq"},
        {"\"1,5\",2", ",", "\"1,5\",2"},
        {"\"a\",\"b\"", ",", "a,b"},
        {"\"a b\",c", ",", "\"a b\",c"},
        {"\"say \"\"hi\"\"\",x", ",", "\"say \"\"hi\"\"\",x"},
        {"\"\"", ",", "\"\""},
        {"a,\"b\",", ",", "a,b,"},
        {"\"open", ",", "open"},
        // Blanks inside an item do not split it: a record row keeps its columns.
        {"20240101 101010.00,12,\"a,b\"", ",", "\"20240101 101010.00\",12,\"a,b\""},
        {"x, y ,\"z\"", ",", "x,y,z"},
        {"\"a\" b,c", ",", "\"a b\",c"},
    };
    for (const Case& c : cases) EXPECT_EQ(CsvUnquote(c.in, c.sep), c.out) << c.in.toStdString();
    // What CsvQuote writes reads back as the same items.
    const QString row = CsvQuote("a,b") + "," + CsvQuote("say \"x\"") + "," + CsvQuote("plain");
    // The first two items need their quotes, for a comma and for inner quotes, and so keep them.
    EXPECT_EQ(CsvUnquote(row, ","), "\"a,b\",\"say \"\"x\"\"\",plain");
}

// ---- Conditions from separate fields and values

TEST(DataSetConditions, FilterConditionQuotesEveryValue) {
    struct Case {
        TFilterPairs pairs;
        QString out;
    } cases[] = {
        {{{"OrderNr", "12"}}, "OrderNr = '12'"},
        {{{"OrderNr", "12"}, {"Nr", "3"}}, "OrderNr = '12' and Nr = '3'"},
        {{{"Name", "x' or 'a'='a"}}, "Name = 'x'' or ''a''=''a'"},
        {{{"Name", "AB*"}}, "(Name >= 'AB*' and Name <= 'AB*')"},
        {{{"Name", "AB", true}}, "Name = 'AB*'"},
        {{{"Field Name", "1"}}, "[Field Name] = '1'"},
        {{{"and", "1"}}, "[and] = '1'"},
        {{{"Name", ""}}, "Name = ''"},
    };
    for (const Case& c : cases) EXPECT_EQ(FilterCondition(c.pairs), c.out);
    // An empty list would give a condition without any limit, so it throws. So does an empty
    // prefix, which would match every text, and a field name with a closing bracket, which would
    // end its own brackets early.
    EXPECT_THROW(FilterCondition({}), DataSetError);
    EXPECT_THROW(FilterCondition({{"", "1"}}), DataSetError);
    EXPECT_THROW(FilterCondition({{"a]b", "1"}}), DataSetError);
    EXPECT_THROW(FilterCondition({{"Name", "", true}}), DataSetError);
    EXPECT_EQ(FilterCondition({{"Qty", "-2.5", false, true}}), "Qty = -2.5");
    // Numbers go into the condition without quotes, so just an optional minus, digits and one
    // point pass. "1 or 1=1" would otherwise change the meaning of the filter.
    for (const char* notNumber : {"", "-", "1 or 1=1", "1.2.3", "'1'", "1e5"})
        EXPECT_THROW(FilterCondition({{"Qty", notNumber, false, true}}), DataSetError) << notNumber;
}

// Reads the narrow form of field, equals sign and value, joined by "and", and turns it into pairs.
// Everything else is refused, including "or", "not", brackets round a term and other comparisons.
// A lone star is refused too, since its prefix would be empty. The accepted texts are checked by
// writing them out again, where [Nr] loses brackets it does not need and AND becomes lower case.
TEST(DataSetConditions, ParseFilterPairsAcceptsOnlyFieldEqualsValue) {
    struct Case {
        QString in;
        bool ok;
        QString condition;  // FilterCondition of the pairs read
    } cases[] = {
        {"OrderNr='000123'", true, "OrderNr = '000123'"},
        {" OrderNr = 'A''B' AND [Nr] = 3 ", true, "OrderNr = 'A''B' and Nr = 3"},
        {"RollNr='R1*'", true, "RollNr = 'R1*'"},
        {"Qty = -2.5", true, "Qty = -2.5"},
        {"Qty = .5", true, "Qty = .5"},
        {"", false, ""},
        {"   ", false, ""},
        {"OrderNr='1' or OrderNr='2'", false, ""},
        {"not OrderNr='1'", false, ""},
        {"(OrderNr='1')", false, ""},
        {"OrderNr<>'1'", false, ""},
        {"OrderNr>'1'", false, ""},
        {"OrderNr='*'", false, ""},
        {"OrderNr=", false, ""},
        {"OrderNr='1", false, ""},
        {"OrderNr='1' and", false, ""},
        {"OrderNr=abc", false, ""},
        {"OrderNr=\u0663", false, ""},  // a digit, but not one the filter reads
        {"OrderNr='1'andNr='2'", false, ""},
    };
    for (const Case& c : cases) {
        TFilterPairs pairs;
        QString error;
        EXPECT_EQ(ParseFilterPairs(c.in, pairs, &error), c.ok) << c.in.toStdString();
        if (c.ok) {
            EXPECT_EQ(FilterCondition(pairs), c.condition) << c.in.toStdString();
        } else {
            // A refused text leaves no pairs behind, so a caller cannot go on with the part read
            // before the error.
            EXPECT_TRUE(pairs.isEmpty());
            EXPECT_FALSE(error.isEmpty()) << c.in.toStdString();
        }
    }
}

// ---- Deleting

TEST_F(DataSetHelpers, ConditionsReadFromOutsideSelectWhatTheFilterWould) {
    // An unquoted number compares as a number, also with a text field.
    struct Case {
        QString condition;
        QString names;  // of the records it selects
    } cases[] = {
        {"OrderNr=123", "a,c"},
        {"OrderNr='123'", "a"},
        {"OrderNr='12*'", "a,b"},
        {"Qty = 2 and OrderNr = 123", "c"},
    };
    for (const Case& c : cases) {
        // Each case deletes rows and so needs a new table. The raw filter runs first on a clone,
        // and its hits are the measure for the deletion.
        DataSet ds;
        MakeOrders(ds, {"123|a|1", "12x|b|1", "000123|c|2"});
        DataSet raw;
        raw.CloneCursor(ds, true);
        raw.SetFilter(c.condition);
        raw.SetFiltered(true);
        QStringList expected;
        for (raw.First(); !raw.Eof(); raw.Next()) expected << raw.FieldByName("Name").AsString();
        EXPECT_EQ(expected.join(','), c.names) << c.condition.toStdString();

        TFilterPairs pairs;
        ASSERT_TRUE(ParseFilterPairs(c.condition, pairs)) << c.condition.toStdString();
        EXPECT_EQ(DeleteFiltered(ds, pairs), expected.size()) << c.condition.toStdString();
        // The deletion leaves its own filter switched on. Without this line the count would cover
        // the selected rows instead of those that remain.
        ds.SetFiltered(false);
        EXPECT_EQ(ds.RecordCount(), 3 - expected.size()) << c.condition.toStdString();
    }
}

TEST_F(DataSetHelpers, DeleteFilteredRefusesAnEmptyFilter) {
    DataSet ds;
    MakeOrders(ds, {"1|a|1", "2|b|2"});
    // Covers a null string and one of blanks. As a filter either would select the whole table, so
    // all three variants have to throw before a row is lost.
    for (const QString& f : {QString(), QString("  ")}) {
        EXPECT_THROW(DeleteFiltered(ds, f), DataSetError);
        EXPECT_THROW(DeleteFilteredAndSave(ds, f), DataSetError);
        EXPECT_THROW(DeleteFilteredInClone(ds, f), DataSetError);
    }
    EXPECT_THROW(DeleteFiltered(ds, TFilterPairs{}), DataSetError);
    EXPECT_EQ(ds.RecordCount(), 2);
}

// The calls work on one shrinking table. Order 1 takes a and c with it, the literal AB* takes one
// row and spares ABC, and order 2 takes b. The plain variant leaves its filter set and writes no
// file; the saving one writes the table and merges its changes.
TEST_F(DataSetHelpers, DeleteFilteredVariants) {
    DataSet ds;
    MakeOrders(ds, {"1|a|1", "2|b|2", "1|c|3", "3|AB*|4", "3|ABC|5"});
    ds.SetFileName("xml\\del.xml");
    EXPECT_EQ(DeleteFiltered(ds, "OrderNr = '1'"), 2);
    EXPECT_TRUE(ds.Filtered());
    EXPECT_EQ(ds.Filter(), "OrderNr = '1'");
    EXPECT_EQ(DeleteFiltered(ds, "OrderNr = '9'"), 0);
    EXPECT_FALSE(QFile::exists(Path("xml/del.xml")));

    // An outside value with a star or quotes deletes only its own record.
    EXPECT_EQ(DeleteFiltered(ds, TFilterPairs{{"Name", "AB*"}}), 1);
    EXPECT_EQ(DeleteFiltered(ds, TFilterPairs{{"Name", "x' or 'a'<>'"}}), 0);
    ds.SetFiltered(false);
    EXPECT_EQ(Column(ds, "Name"), QStringList({"b", "ABC"}));

    EXPECT_TRUE(DeleteFilteredAndSave(ds, TFilterPairs{{"OrderNr", "2"}}));
    EXPECT_TRUE(QFile::exists(Path("xml/del.xml")));
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_TRUE(DeleteFilteredAndSave(ds, "OrderNr = '9'"));  // always true
}

TEST_F(DataSetHelpers, DeleteFilteredInCloneLeavesTheSourceView) {
    DataSet owner;
    MakeOrders(owner, {"1|a|1", "2|b|2", "1|c|3", "4|d|4"});
    owner.SetFileName("xml\\clone.xml");
    DataSet view;
    view.CloneCursor(owner, true);
    view.SetFilter("Qty >= 2");
    view.SetFiltered(true);
    view.Last();  // on d
    // Order 1 stands for a and c, but the view's filter hides a. Both rows go, so the deletion
    // works on a clone without that filter. The view keeps its own filter and its place on d.
    EXPECT_TRUE(DeleteFilteredInClone(view, "OrderNr = '1'"));
    EXPECT_EQ(view.Filter(), "Qty >= 2");
    EXPECT_TRUE(view.Filtered());
    EXPECT_EQ(view.FieldByName("Name").AsString(), "d");
    EXPECT_EQ(Column(owner, "Name"), QStringList({"b", "d"}));
    EXPECT_TRUE(QFile::exists(Path("xml/clone.xml")));  // the owner was saved
    EXPECT_EQ(owner.ChangeCount(), 0);
    // No row of order 1 is left, and this variant reports that with false, unlike
    // DeleteFilteredAndSave.
    EXPECT_FALSE(DeleteFilteredInClone(view, TFilterPairs{{"OrderNr", "1"}}));
}

// ---- Export

TEST_F(DataSetHelpers, ExportWithAKeyColumnOutsideTheTable) {
    DataSet ds;
    ds.FieldDefs().Add("A", platform::ftString, 20);
    ds.FieldDefs().Add("B", platform::ftString, 20);
    ds.CreateDataSet();
    for (auto [a, b] : {std::pair{"a1", "b1"}, {"a,2", "b\t2"}}) {
        ds.Append();
        ds.FieldByName("A").SetAsString(a);
        ds.FieldByName("B").SetAsString(b);
        ds.Post();
    }
    ds.First();
    EXPECT_TRUE(ExportToCsv(ds, "rtest", "Dtime", "\t", true, "", "", "T"));
    // The key column is followed by a comma even though the other columns are separated by tabs.
    // Values with a comma or a tab are quoted, so each stays in its column.
    EXPECT_EQ(Lines(Path("xml/rtest.txt")), QStringList({"Dtime,A\tB", "T,a1\tb1", "T,\"a,2\"\t\"b\t2\""}));
    // An existing file is appended to without a header; All off: one record.
    ds.First();
    EXPECT_TRUE(ExportToCsv(ds, "rtest", "Dtime", "\t", false, "", "", "U"));
    // The header, two rows from the first export and one from the second.
    EXPECT_EQ(Lines(Path("xml/rtest.txt")).size(), 4);
    EXPECT_EQ(Lines(Path("xml/rtest.txt")).last(), "U,a1\tb1");
    // Past the end: the last record.
    ds.Last();
    ds.Next();
    ASSERT_TRUE(ds.Eof());
    EXPECT_TRUE(ExportToCsv(ds, "rtest", "Dtime", "\t", false, "", "", "V"));
    EXPECT_EQ(Lines(Path("xml/rtest.txt")).last(), "V,\"a,2\"\t\"b\t2\"");
}

TEST_F(DataSetHelpers, ExportFillsEmptyKeyAndExtraFieldsOfTheTable) {
    DataSet ds;
    ds.FieldDefs().Add("DTime", platform::ftString, 18);
    ds.FieldDefs().Add("RollNr", platform::ftString, 20);
    ds.FieldDefs().Add("Empty", platform::ftString, 1);
    ds.CreateDataSet();
    for (auto [t, r] : {std::pair{"", "R1"}, {"20240101 101010.00", "R2"}}) {
        ds.Append();
        ds.FieldByName("DTime").SetAsString(t);
        ds.FieldByName("RollNr").SetAsString(r);
        ds.Post();
    }
    // Clears the change log first, so the count checked after the export would show any value
    // written into the table itself.
    ds.MergeChangeLog();
    // The key value fills DTime just where it is empty: the first row gets it, the second keeps
    // its own time. The Empty column receives 1 in both rows of the file.
    EXPECT_TRUE(ExportFilteredToCsv(ds, "rrolls", "", ",", "1", "Empty", "20240202 020202.00", "DTime"));
    EXPECT_EQ(Lines(Path("xml/rrolls.txt")),
              QStringList({"DTime,RollNr,Empty", "20240202 020202.00,R1,1", "20240101 101010.00,R2,1"}));
    EXPECT_EQ(ds.ChangeCount(), 0);  // the records themselves are not changed

    // An extra column outside the table, a filter that selects nothing.
    EXPECT_FALSE(ExportFilteredToCsv(ds, "rrolls2", "RollNr = 'none'", "\t", "1", "Gone", "", ""));
    EXPECT_EQ(Lines(Path("xml/rrolls2.txt")), QStringList({"DTime\tRollNr\tEmpty\tGone"}));
    EXPECT_TRUE(ExportFilteredToCsv(ds, "rrolls2", "RollNr = 'R2'", "\t", "1", "Gone", "", ""));
    // Empty stays blank this time, since the 1 goes to Gone. That accounts for the two tabs in a
    // row.
    EXPECT_EQ(Lines(Path("xml/rrolls2.txt")).last(), "20240101 101010.00\tR2\t\t1");
}

TEST_F(DataSetHelpers, ExportFileErrorsReachTheCaller) {
    DataSet ds;
    MakeOrders(ds, {"1|a|1"});
    ds.First();
    // Works because the folder is still empty. The plain file made next takes its name, so no
    // folder can be made there for the export.
    QDir(dir_.path()).rmdir("xml");
    QFile blocker(Path("xml"));  // a plain file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(ExportToCsv(ds, "rx", "", ",", true, "", "", ""), DataSetError);
}

// ---- Table layout

TEST_F(DataSetHelpers, InsertColumnRewritesTheWholeStoredTable) {
    DataSet ds;
    MakeOrders(ds, {"1|a|1", "2|b|2", "3|c|3"});
    ds.SetFileName(Path("xml/ordernr.xml"));
    SaveDataSet(&ds);
    // The filter hides two of the three rows while the column is inserted. Rewriting the file from
    // the visible rows would lose them.
    ds.SetFilter("Qty = 2");
    ds.SetFiltered(true);

    InsertColumn(ds, "DTime", 0, 18, platform::ftString);
    EXPECT_EQ(ds.FieldNames(), QStringList({"DTime", "OrderNr", "Name", "Qty"}));
    EXPECT_EQ(ds.FieldByName("DTime").Size(), 18);
    DataSet back;
    back.LoadFromFile(Path("xml/ordernr.xml"));
    EXPECT_EQ(back.FieldNames(), QStringList({"DTime", "OrderNr", "Name", "Qty"}));
    EXPECT_EQ(Column(back, "Name"), QStringList({"a", "b", "c"}));  // filtered-out rows kept
    EXPECT_EQ(Column(back, "Qty"), QStringList({"1", "2", "3"}));
    EXPECT_EQ(Column(back, "DTime"), QStringList({"", "", ""}));
    EXPECT_EQ(back.ChangeCount(), 0);

    // The name is compared without regard to case, so "dtime" counts as the existing DTime and the
    // call changes nothing.
    InsertColumn(ds, "dtime", 2, 18, platform::ftString);  // exists: nothing
    EXPECT_EQ(ds.FieldCount(), 4);
    InsertColumn(ds, "Mid", 2, 5, platform::ftString);
    EXPECT_EQ(ds.FieldNames(), QStringList({"DTime", "OrderNr", "Mid", "Name", "Qty"}));
    // The table has five fields now, at positions 0 to 4. A new column can go in front of an
    // existing one, but position 5 behind the last is refused.
    EXPECT_THROW(InsertColumn(ds, "Late", 5, 5, platform::ftString), DataSetError);
    EXPECT_THROW(InsertColumn(ds, "Neg", -1, 5, platform::ftString), DataSetError);
}

TEST_F(DataSetHelpers, FailedInsertColumnKeepsTheOldFileAndTable) {
    DataSet ds;
    MakeOrders(ds, {"1|a|1", "2|b|2"});
    ds.SetFileName(Path("xml/rolls.xml"));
    SaveDataSet(&ds);
    const QByteArray before = testfiles::ReadBytes(Path("xml/rolls.xml"));
    // ReadBytes gives this text for a file that does not exist. Without the check, two missing
    // files would compare as equal below.
    ASSERT_NE(before, "<missing>");

    platform::SetAtomicWriteHook([](const QString&, const QString&) { return false; });
    EXPECT_THROW(InsertColumn(ds, "DTime", 0, 18, platform::ftString), DataSetError);
    platform::SetAtomicWriteHook(nullptr);
    EXPECT_EQ(testfiles::ReadBytes(Path("xml/rolls.xml")), before);
    // The table in memory has to stay as it was too, or it would no longer fit the file on disk.
    EXPECT_EQ(ds.FieldNames(), QStringList({"OrderNr", "Name", "Qty"}));
    EXPECT_EQ(Column(ds, "Name"), QStringList({"a", "b"}));
}

TEST_F(DataSetHelpers, ViloDataSetRefreshReloadsItsFile) {
    TViloDataSet ds;
    MakeOrders(ds, {"1|a|1"});
    ds.SetFileName(Path("xml/refresh.xml"));
    SaveDataSet(&ds);
    {
        // A second table changes the file behind the back of ds, which goes on showing its one row
        // until Refresh() loads the file again.
        DataSet other;
        other.LoadFromFile(Path("xml/refresh.xml"));
        other.Append();
        other.FieldByName("Name").SetAsString("b");
        other.Post();
        other.SetFileName(Path("xml/refresh.xml"));
        SaveDataSet(&other);
    }
    EXPECT_EQ(ds.RecordCount(), 1);
    ds.Refresh();
    EXPECT_EQ(ds.RecordCount(), 2);
    TViloDataSet none;
    MakeOrders(none, {"1|a|1"});
    none.Refresh();  // no file: nothing
    EXPECT_EQ(none.RecordCount(), 1);
}

}  // namespace
