// Tables stored as XML datapackets.
#include "dstest.h"

#include "platform/text/atomicfile.h"
#include "tests/common/testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

using namespace platform;
using dstest::AddLine;
using dstest::Column;

namespace {

// One table with every field type, one row of values and one of nulls.
void FillAllTypes(DataSet& t) {
    // The order of these definitions is the field order that the round trip compares, index by
    // index.
    t.FieldDefs().Add("Text", ftString, 30);
    t.FieldDefs().Add("Wide", ftWideString, 12);
    t.FieldDefs().Add("Small", ftSmallint);
    // The fourth argument makes this the one required field, and the reloaded table has to report
    // that flag too.
    t.FieldDefs().Add("Int", ftInteger, 0, true);
    t.FieldDefs().Add("Word", ftWord);
    t.FieldDefs().Add("Large", ftLargeint);
    t.FieldDefs().Add("Flag", ftBoolean);
    t.FieldDefs().Add("Real", ftFloat);
    t.FieldDefs().Add("Day", ftDate);
    t.FieldDefs().Add("Clock", ftTime);
    t.FieldDefs().Add("Stamp", ftDateTime);
    // A space is not allowed in an XML attribute name, so this field makes the writer keep the
    // real name apart from the attribute name used in the rows.
    t.FieldDefs().Add("Nick name", ftString, 10);
    t.CreateDataSet();
    t.Append();
    // Ampersand, angle brackets and both kinds of quote have a meaning in XML, so they come back
    // only if they are escaped; the umlauts test the encoding of the file.
    t.FieldByName("Text").SetAsString(QString::fromUtf8("Ääkköset & <\"quotes\"> 'x'"));
    t.FieldByName("Wide").SetAsString(QString::fromUtf8("€uro ñ"));
    // The integers sit at the edges of their types: -32768 is the lowest signed 16-bit value,
    // 2147483647 the highest signed 32-bit one and 65535 the highest unsigned 16-bit one.
    // -9000000000 does not fit in 32 bits at all.
    t.FieldByName("Small").SetAsInteger(-32768);
    t.FieldByName("Int").SetAsInteger(2147483647);
    t.FieldByName("Word").SetAsInteger(65535);
    t.FieldByName("Large").SetAsInteger(-9000000000LL);
    t.FieldByName("Flag").SetAsBoolean(true);
    // In binary floating point this sum is 0.30000000000000004, not 0.3, so it survives only when
    // the writer keeps 17 significant digits.
    t.FieldByName("Real").SetAsFloat(0.1 + 0.2);
    t.FieldByName("Day").SetAsDate(QDate(2024, 2, 29));
    t.FieldByName("Clock").SetAsString("23:59:58.123");
    // Five milliseconds need zero padding: written as 5 instead of 005 they could be read back as
    // another fraction.
    t.FieldByName("Stamp").SetAsDateTime(QDateTime(QDate(1999, 12, 31), QTime(0, 0, 1, 5)));
    t.FieldByName("Nick name").SetAsString("op");
    t.Post();
    t.Append();
    // Int is required, so the row of nulls still gives it a value; the other fields stay unset.
    t.FieldByName("Int").SetAsInteger(0);
    t.Post();
}

// Flattens the table to one "name=value" text per cell, row by row, so that two tables compare as
// plain lists. Nulls get their own mark because AsString alone would not tell them from empty
// text. The walk moves the cursor and leaves it at the end.
QStringList RowTexts(DataSet& t) {
    QStringList out;
    for (t.First(); !t.Eof(); t.Next())
        for (int i = 0; i < t.FieldCount(); ++i)
            out << t.Fields(i).FieldName() + "=" + (t.Fields(i).IsNull() ? "<null>" : t.Fields(i).AsString());
    return out;
}

}  // namespace

TEST(Datapacket, EveryFieldTypeSurvivesAFile) {
    QTemporaryDir dir;
    QString path = dir.filePath("all.xml");
    DataSet t;
    FillAllTypes(t);
    // Appended rows count as changes until they are merged, and a saved file carries unmerged
    // changes along. The change count of 0 expected after loading depends on this call.
    t.MergeChangeLog();
    t.SaveToFile(path);

    DataSet back;
    back.LoadFromFile(path);
    // This has to stop the test on a mismatch, since the loop below uses the field count of one
    // table to index the other.
    ASSERT_EQ(back.FieldCount(), t.FieldCount());
    for (int i = 0; i < t.FieldCount(); ++i) {
        EXPECT_EQ(back.Fields(i).FieldName(), t.Fields(i).FieldName());
        EXPECT_EQ(back.Fields(i).DataType(), t.Fields(i).DataType());
        EXPECT_EQ(back.Fields(i).Size(), t.Fields(i).Size());
        EXPECT_EQ(back.Fields(i).Required(), t.Fields(i).Required());
    }
    EXPECT_EQ(RowTexts(back), RowTexts(t));
    // RowTexts left the cursor past the last row, and Real has its value in the first one.
    back.First();
    EXPECT_EQ(back.FieldByName("Real").AsFloat(), 0.1 + 0.2);  // exactly
    EXPECT_EQ(back.ChangeCount(), 0);
    // Written again, the file is the same.
    EXPECT_EQ(back.SaveToXml(), testfiles::ReadBytes(path));
}

TEST(Datapacket, FileHasTheDatapacketStructure) {
    QTemporaryDir dir;
    QString path = dir.filePath("lines.xml");
    DataSet t;
    dstest::DefineOrderLines(t);
    t.CreateDataSet();
    AddLine(t, "000001", 1, 2500, 4);
    t.MergeChangeLog();
    t.SaveToFile(path);

    // The file is read with a plain XML reader, not with DataSet: a mistake made alike in saving
    // and loading would pass a round trip but shows up here.
    QXmlStreamReader r(testfiles::ReadBytes(path));
    // Works as a stack of the open elements. Each start tag pushes its name and each end tag pops
    // it, so the joined text is the full path, such as DATAPACKET/ROWDATA/ROW. An element without
    // content reports both a start and an end, which keeps the stack balanced.
    QStringList path_;
    QStringList fields;
    int rows = 0;
    QString version;
    while (!r.atEnd()) {
        auto tok = r.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            path_ << r.name().toString();
            QString where = path_.join('/');
            auto a = r.attributes();
            if (where == "DATAPACKET") version = a.value("Version").toString();
            // A missing attribute reads as empty text, so a field without a width ends in a bare
            // colon, as in "Nr:i2:".
            if (where == "DATAPACKET/METADATA/FIELDS/FIELD")
                fields << a.value("attrname").toString() + ":" + a.value("fieldtype").toString() + ":" +
                              a.value("WIDTH").toString();
            if (where == "DATAPACKET/ROWDATA/ROW") {
                ++rows;
                EXPECT_EQ(a.value("OrderNr"), QString("000001"));
                EXPECT_EQ(a.value("Nr"), QString("1"));
                EXPECT_EQ(a.value("Len"), QString("2500"));
                EXPECT_FALSE(a.hasAttribute("Done"));  // null fields are left out
                // The changes were merged before saving, so the row is a plain one and carries no
                // change state.
                EXPECT_FALSE(a.hasAttribute("RowState"));
            }
        } else if (tok == QXmlStreamReader::EndElement) {
            path_.removeLast();
        }
    }
    // The loop also ends when the reader meets malformed XML, so the end of input alone does not
    // prove that the whole file was read.
    ASSERT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_EQ(version, "2.0");
    EXPECT_EQ(fields, QStringList({"DTime:string:18", "OrderNr:string:20",
                                   "Nr:i2:", "Len:r8:", "Qty:r8:", "Done:r8:", "UserNic:string:10"}));
    // Also proves that the row checks inside the loop ran; with no matching element they would be
    // skipped without a failure.
    EXPECT_EQ(rows, 1);
}

// The stored log holds one change of each kind: row 2 of order 000001 modified, row 2 of order
// 000002 inserted and order 000003 deleted. The four original rows lose one and gain one, so four
// are visible while three changes are pending.
TEST(Datapacket, LoadsAnUnmergedChangeLog) {
    DataSet t;
    t.LoadFromFile(QString(VILO_TEST_DATA) + "/orderln_log.xml");
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_EQ(t.ChangeCount(), 3);
    EXPECT_EQ(Column(t, "OrderNr"), QStringList({"000001", "000001", "000002", "000002"}));
    // Locate moves the cursor to the row it finds, and the checks that follow read that row. A
    // failed search would leave them looking at some other row, hence the assertion that ends the
    // test.
    ASSERT_TRUE(t.Locate("OrderNr;Nr", {QString("000001"), 2}));
    EXPECT_EQ(t.FieldByName("Done").AsString(), "1");
    EXPECT_EQ(t.FieldByName("UserNic").AsString(), "ab");
    EXPECT_EQ(t.FieldByName("Len").AsString(), "1000");  // not carried by the change: kept
    EXPECT_EQ(t.UpdateStatus(), DataSet::usModified);
    ASSERT_TRUE(t.Locate("OrderNr;Nr", {QString("000002"), 2}));
    EXPECT_EQ(t.UpdateStatus(), DataSet::usInserted);
    EXPECT_FALSE(t.Locate("OrderNr", QString("000003")));  // deleted

    // The log survives our own file, and undoing it gives the original rows.
    DataSet again;
    again.LoadFromXml(t.SaveToXml());
    EXPECT_EQ(again.ChangeCount(), 3);
    // Takes back all three changes at once: the inserted row goes, 000003 returns and Done falls
    // from 1 back to 0.
    again.CancelUpdates();
    EXPECT_EQ(Column(again, "OrderNr"), QStringList({"000001", "000001", "000002", "000003"}));
    ASSERT_TRUE(again.Locate("OrderNr;Nr", {QString("000001"), 2}));
    EXPECT_EQ(again.FieldByName("Done").AsString(), "0");

    // Merged, the file holds plain rows.
    t.MergeChangeLog();
    QByteArray merged = t.SaveToXml();
    EXPECT_FALSE(merged.contains("RowState"));
    EXPECT_FALSE(merged.contains("CHANGE_LOG"));
}

TEST(Datapacket, UnmergedEditToEmptyRoundTrips) {
    DataSet t;
    dstest::DefineOrderLines(t);
    t.CreateDataSet();
    AddLine(t, "000001", 1, 2500, 4);
    // Makes the appended row the base state, so that the edit below is the single change counted
    // after loading.
    t.MergeChangeLog();
    t.Edit();
    // Null fields are left out of a row, and a field left out of a change means it kept its value.
    // Clearing a field that had 2500 must therefore be stored so that it differs from not touching
    // it, or the old length would come back.
    t.FieldByName("Len").Clear();
    t.FieldByName("UserNic").SetAsString("me");
    t.Post();
    DataSet back;
    back.LoadFromXml(t.SaveToXml());
    EXPECT_EQ(back.ChangeCount(), 1);
    EXPECT_TRUE(back.FieldByName("Len").IsNull());
    EXPECT_EQ(back.FieldByName("UserNic").AsString(), "me");
}

TEST(Datapacket, IndexDefinitionsStayOverALoad) {
    QTemporaryDir dir;
    QString path = dir.filePath("dup.xml");
    DataSet plain;
    // With false the table is defined without the unique index, so it accepts two rows with the
    // same key (A, 1) and can write a file that the other table has to refuse.
    dstest::DefineOrderLines(plain, false);
    plain.CreateDataSet();
    AddLine(plain, "A", 1, 1, 1);
    AddLine(plain, "A", 1, 2, 2);
    plain.SaveToFile(path);

    DataSet t;
    dstest::DefineOrderLines(t);  // unique (OrderNr, Nr)
    t.CreateDataSet();
    AddLine(t, "B", 1, 1, 1);
    // The loaded rows are checked against the index that t already had, not against whatever the
    // file describes. The check has to be done before the current rows are given up, as the next
    // line shows.
    EXPECT_THROW(t.LoadFromFile(path), DataSetError);
    EXPECT_EQ(Column(t, "OrderNr"), QStringList({"B"}));  // the old rows stay
}

// One malformed input for LoadFromXml, with a short label that is printed if it loads after all.
struct BadPacket {
    const char* what;
    QByteArray xml;
};

class DatapacketErrors : public ::testing::TestWithParam<BadPacket> {};

// Runs once for each packet below. FAIL records the failure and returns without throwing, so the
// catch block cannot swallow it, and an exception of another type escapes and fails the test as
// well.
TEST_P(DatapacketErrors, AreClearErrors) {
    DataSet t;
    try {
        t.LoadFromXml(GetParam().xml);
        FAIL() << "loaded " << GetParam().what;
    } catch (const DataSetError& e) {
        EXPECT_FALSE(e.Message().isEmpty());
    }
    // A failed load must not leave a half-built table open.
    EXPECT_FALSE(t.Active());
}

// Each packet that gets as far as a field list has one fault. 70000 is well-formed but exceeds
// 32767, the top of a signed 16-bit field. 20241340 has eight digits but names month 13 and day
// 40. The fields "A" and "a" clash because names are compared without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatapacketErrors,
    ::testing::Values(
        BadPacket{"empty", ""}, BadPacket{"other root", "<ROOT/>"},
        BadPacket{"cut off", "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/>"},
        BadPacket{"unknown type",
                  "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"bin.hex\"/></FIELDS></METADATA>"
                  "<ROWDATA/></DATAPACKET>"},
        BadPacket{"bad number",
                  "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i2\"/></FIELDS></METADATA>"
                  "<ROWDATA><ROW A=\"70000\"/></ROWDATA></DATAPACKET>"},
        BadPacket{"bad date",
                  "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"date\"/></FIELDS></METADATA>"
                  "<ROWDATA><ROW A=\"20241340\"/></ROWDATA></DATAPACKET>"},
        BadPacket{"twice the same field",
                  "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/><FIELD attrname=\"a\" "
                  "fieldtype=\"i4\"/></FIELDS></METADATA><ROWDATA/></DATAPACKET>"},
        BadPacket{"rows first", "<DATAPACKET><ROWDATA/></DATAPACKET>"},
        BadPacket{"no fields", "<DATAPACKET><METADATA><FIELDS/></METADATA><ROWDATA/></DATAPACKET>"}));

// Hostile sizes: many fields, or short rows that each stand for a cell of
// every field, are refused before they take the memory.
QByteArray ManyFields(int fields, int rows, int rowAttributes = 0) {
    // Builds fields f0, f1 and so on, then the same row over and over. With 3 fields, 2 rows and 2
    // attributes, both rows carry f0="0" and f1="1" and leave f2 out. Each value equals its
    // field's index, so a test can tell whether a cell landed in the right field.
    QByteArray xml = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (int i = 0; i < fields; ++i) xml += "<FIELD attrname=\"f" + QByteArray::number(i) + "\" fieldtype=\"i4\"/>";
    xml += "</FIELDS></METADATA><ROWDATA>";
    QByteArray row = "<ROW RowState=\"4\"";
    for (int i = 0; i < rowAttributes; ++i) row += " f" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    row += "/>";
    for (int i = 0; i < rows; ++i) xml += row;
    return xml + "</ROWDATA></DATAPACKET>";
}

TEST(Datapacket, RefusesSizesNoTableHas) {
    DataSet t;
    // One field over the limit, with no rows at all; 1024 fields are accepted further down.
    EXPECT_THROW(t.LoadFromXml(ManyFields(1025, 0)), DataSetError);
    // The text of each row is tiny, but 8000 rows of 1000 fields stand for 8 million cells.
    EXPECT_THROW(t.LoadFromXml(ManyFields(1000, 8000)), DataSetError);
    EXPECT_THROW(t.LoadFromXml(ManyFields(1, 1, 5000)), DataSetError);  // a tag the XML reader takes long over
    // Counted before any row is made: the message has every row of the file.
    try {
        // This asks for 1,126,400 cells and is refused, while the 1,024,000 cells of the load
        // after it are accepted, so the limit lies between the two.
        t.LoadFromXml(ManyFields(1024, 1100));
        ADD_FAILURE() << "1100 rows of 1024 fields loaded";
    } catch (const DataSetError& e) {
        EXPECT_TRUE(e.Message().contains("1100 rows of 1024 fields")) << e.Message().toStdString();
    }
    // The same table is used after four refused loads, which shows that a refusal does not spoil
    // it for the next file.
    t.LoadFromXml(ManyFields(1024, 1000));
    EXPECT_EQ(t.FieldCount(), 1024);
    EXPECT_EQ(t.RecordCount(), 1000);
    // As many attributes as there are fields is still a legal row, and the last of them must reach
    // the last field.
    t.LoadFromXml(ManyFields(1024, 2, 1024));
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.FieldByName("f1023").AsString(), "1023");
}

TEST(Datapacket, ReadsWindows1252WithoutDeclaration) {
    // The byte E4 is "ä" in Windows-1252. Followed by a plain "i" it is not valid UTF-8, although
    // UTF-8 is what XML assumes when the declaration names no encoding. The escape ends after e4
    // because "i" is not a hexadecimal digit.
    QByteArray xml =
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS><PARAMS/></METADATA>"
        "<ROWDATA><ROW Name=\"P\xe4ivi\"/></ROWDATA></DATAPACKET>";
    DataSet t;
    t.LoadFromXml(xml);
    EXPECT_EQ(t.FieldByName("Name").AsString(), QString::fromUtf8("Päivi"));
}

TEST(Datapacket, InterruptedSaveLeavesTheOldFileLoadable) {
    QTemporaryDir dir;
    QString path = dir.filePath("orderln.xml");
    DataSet t;
    dstest::DefineOrderLines(t);
    t.CreateDataSet();
    AddLine(t, "000001", 1, 2500, 4);
    t.SaveToFile(path);
    QByteArray before = testfiles::ReadBytes(path);

    AddLine(t, "000001", 2, 1000, 2);
    // A hook that returns false makes the write fail before the new content replaces the old file.
    SetAtomicWriteHook([](const QString&, const QString&) { return false; });
    EXPECT_THROW(t.SaveToFile(path), DataSetError);
    // The hook is not tied to this table, so it has to be removed or later saves would fail too.
    // EXPECT_THROW lets the test go on after a failure, so this line is reached either way.
    SetAtomicWriteHook(nullptr);

    EXPECT_EQ(testfiles::ReadBytes(path), before);
    DataSet back;
    back.LoadFromFile(path);
    // The file still holds the first save, although t itself has two rows by now.
    EXPECT_EQ(back.RecordCount(), 1);
}

TEST(Datapacket, CloseWritesAFileWithChanges) {
    QTemporaryDir dir;
    QString path = dir.filePath("rolls.xml");
    {
        DataSet t;
        t.FieldDefs().Add("RollNr", ftString, 20);
        t.CreateDataSet();
        t.SetFileName(path);
        t.Close();
        EXPECT_FALSE(QFileInfo::exists(path));  // nothing to write
        // The field definitions and the file name outlive Close, so neither is set again before
        // the row is added.
        t.CreateDataSet();
        t.Append();
        t.FieldByName("RollNr").SetAsString("R1");
        t.Post();
    }  // destroyed: written
    DataSet back;
    back.SetFileName(path);
    // No fields are defined here; opening with a file name takes both structure and rows from the
    // file.
    back.Open();
    EXPECT_EQ(Column(back, "RollNr"), QStringList({"R1"}));
}

TEST(Datapacket, ReloadingIsSeenByEveryClone) {
    QTemporaryDir dir;
    QString path = dir.filePath("t.xml");
    DataSet other;
    other.FieldDefs().Add("DTime", ftString, 18);
    other.FieldDefs().Add("Nr", ftString, 10);
    other.CreateDataSet();
    other.Append();
    other.FieldByName("Nr").SetAsString("1");
    other.Post();
    other.SaveToFile(path);

    DataSet t;
    // Nr is field 0 here but field 1 in the file, where DTime comes first. A clone that held on to
    // the old position would read DTime after the load.
    t.FieldDefs().Add("Nr", ftString, 10);
    t.CreateDataSet();
    DataSet view;
    view.CloneCursor(t, true);
    t.LoadFromFile(path);
    EXPECT_EQ(view.FieldCount(), 2);
    EXPECT_EQ(view.FieldByName("Nr").AsString(), "1");
    EXPECT_EQ(view.Fields(0).FieldName(), "DTime");
}

TEST(Datapacket, ReloadingDropsThePendingEditsOfEveryView) {
    DataSet other;
    other.FieldDefs().Add("A", ftString, 10);
    other.FieldDefs().Add("B", ftString, 10);
    other.FieldDefs().Add("C", ftString, 10);
    other.CreateDataSet();
    other.Append();
    other.FieldByName("A").SetAsString("x");
    other.Post();

    DataSet t;
    t.FieldDefs().Add("A", ftString, 10);
    t.CreateDataSet();
    DataSet adding, editing;
    adding.CloneCursor(t, true);
    editing.CloneCursor(t, true);
    // Editing needs an existing row, so one is posted first. The two views are then caught in
    // different states, one changing a row and one adding a row.
    editing.Append();
    editing.FieldByName("A").SetAsString("old");
    editing.Post();
    editing.Edit();
    adding.Append();
    adding.FieldByName("A").SetAsString("y");
    t.LoadFromXml(other.SaveToXml());
    EXPECT_EQ(adding.State(), dsBrowse);
    EXPECT_EQ(editing.State(), dsBrowse);
    // The loaded table does have a field C, so the refusal comes from the view no longer being in
    // an edit state.
    EXPECT_THROW(adding.FieldByName("C").SetAsString("z"), DataSetError);
    adding.Append();
    adding.FieldByName("C").SetAsString("z");
    adding.Post();
    // Row "x" comes from the file and the second row from the append after the load. Neither the
    // posted "old" nor the unposted "y" is left.
    EXPECT_EQ(Column(t, "A"), QStringList({"x", ""}));
    EXPECT_EQ(Column(t, "C"), QStringList({"", "z"}));
}

// An old view that leaves after its owner has closed and opened the file
// again writes only what it changed itself since.
TEST(Datapacket, AViewLeavingLateDoesNotWriteBackOlderRows) {
    QTemporaryDir dir;
    QString path = dir.filePath("t.xml");
    // Held by pointer so that the test can destroy the view at a chosen moment, while the owner is
    // still open.
    auto view = std::make_unique<DataSet>();
    DataSet owner;
    owner.FieldDefs().Add("Nr", ftString, 10);
    owner.CreateDataSet();
    owner.SetFileName(path);
    owner.Append();
    owner.FieldByName("Nr").SetAsString("1");
    owner.Post();
    view->CloneCursor(owner, true);
    owner.Close();  // written with row 1
    owner.Open();
    owner.Append();
    owner.FieldByName("Nr").SetAsString("2");
    owner.Post();
    owner.MergeChangeLog();
    owner.SaveToFile();
    // The view still belongs to the table as it was before the owner closed, with row 1 only. It
    // changed nothing itself, so it must not write: doing so would drop row 2 from the file.
    view.reset();
    DataSet back;
    back.LoadFromFile(path);
    EXPECT_EQ(Column(back, "Nr"), QStringList({"1", "2"}));
}

TEST(Datapacket, ChangesThroughACloneThatOutlivesItsOwnerAreWritten) {
    QTemporaryDir dir;
    QString path = dir.filePath("lastcode.xml");
    {
        // Declared outside the owner's block so that it is destroyed second. It must then keep the
        // table alive and know the file name, which was set on the owner only.
        DataSet view;
        {
            DataSet owner;
            owner.FieldDefs().Add("nr", ftString, 10);
            owner.FieldDefs().Add("LastCode", ftString, 10);
            owner.CreateDataSet();
            owner.SetFileName(path);
            view.CloneCursor(owner, true);
        }
        view.Append();
        view.FieldByName("nr").SetAsString("M1");
        view.Post();
        // The owner went away without changes and posting does not write by itself; the file
        // appears when the view is destroyed at the end of this block.
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    DataSet back;
    back.LoadFromFile(path);
    EXPECT_EQ(Column(back, "nr"), QStringList({"M1"}));
}

TEST(Datapacket, ReadsTheValueFormsOfTheFile) {
    DataSet t;
    t.LoadFromFile(QString(VILO_TEST_DATA) + "/types.xml");
    ASSERT_EQ(t.RecordCount(), 2);
    struct Expect {
        const char* field;
        FieldType type;
        const char* text;
    };
    const Expect cases[] = {
        {"S", ftString, "ab&c"},         {"Nick name", ftWideString, "P\xc3\xa4ivi"},
        {"I", ftInteger, "-5"},          {"W", ftWord, "7"},
        {"L", ftLargeint, "9000000000"}, {"B", ftBoolean, "True"},
        {"R", ftFloat, "0.3"},           {"D", ftDate, "2024-02-29"},
        {"T", ftTime, "23:59:58.123"},   {"DT", ftDateTime, "1999-12-31 00:00:01.005"},
    };
    for (const auto& c : cases) {
        // Loading leaves the cursor on the first row, so these values are read without a call to
        // First.
        SCOPED_TRACE(c.field);
        EXPECT_EQ(t.FieldByName(c.field).DataType(), c.type);
        EXPECT_EQ(t.FieldByName(c.field).AsString(), QString::fromUtf8(c.text));
    }
    // The size counts characters while the file's WIDTH is twice that for this type: 10 here is
    // written as 20 below.
    EXPECT_EQ(t.FieldByName("Nick name").Size(), 10);
    EXPECT_EQ(t.FieldByName("S").Size(), 5);
    EXPECT_TRUE(t.FieldByName("I").Required());
    // The text form above is rounded to 0.3, but the stored number keeps its full precision.
    EXPECT_EQ(t.FieldByName("R").AsFloat(), 0.30000000000000004);
    t.Next();
    EXPECT_TRUE(t.FieldByName("S").IsNull());
    // Written again, the field keeps its stored name and its attribute name.
    QByteArray xml = t.SaveToXml();
    EXPECT_TRUE(xml.contains("fieldname=\"Nick name\" attrname=\"Nick_name\" fieldtype=\"string.uni\" WIDTH=\"20\""));
    // Milliseconds follow the seconds without a point, always as three digits: 58.123 becomes
    // 58123 and 1.005 becomes 01005.
    EXPECT_TRUE(xml.contains("T=\"23:59:58123\""));
    EXPECT_TRUE(xml.contains("DT=\"19991231T00:00:01005\""));
}

// The rows list their attributes out of field order, leave some out and add an unknown one. Values
// must be matched by name, and a missing one must read as null instead of keeping the previous
// row's value: C is 1.5 in the first row and empty in the second.
TEST(Datapacket, RowAttributesInAnyOrder) {
    DataSet t;
    t.LoadFromXml(
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"B\" fieldtype=\"string\" WIDTH=\"5\"/><FIELD attrname=\"C\" fieldtype=\"r8\"/></FIELDS>"
        "</METADATA><ROWDATA><ROW C=\"1.5\" A=\"1\"/><ROW B=\"x\" Other=\"ignored\"/><ROW C=\"2\" B=\"y\" A=\"3\"/>"
        "</ROWDATA></DATAPACKET>");
    EXPECT_EQ(Column(t, "A"), QStringList({"1", "", "3"}));
    EXPECT_EQ(Column(t, "B"), QStringList({"", "x", "y"}));
    EXPECT_EQ(Column(t, "C"), QStringList({"1.5", "", "2"}));
}
