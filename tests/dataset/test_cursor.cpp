// Tables, fields, cursor moves, states and events.
#include "dstest.h"

using namespace platform;
using dstest::AddLine;
using dstest::Column;

// With no record, reading a field gives null or an empty text instead of an error, but deleting
// throws.
TEST(DataSetCursor, EmptyTableIsAtBothEnds) {
    DataSet t;
    dstest::DefineOrderLines(t);
    t.CreateDataSet();
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.Bof());
    EXPECT_TRUE(t.FieldByName("OrderNr").IsNull());
    EXPECT_EQ(t.FieldByName("OrderNr").AsString(), "");
    EXPECT_THROW(t.Delete(), DataSetError);
}

// The table is made without its index, so the records stay in the order they were added.
TEST(DataSetCursor, WalksForwardAndBackward) {
    DataSet t;
    dstest::DefineOrderLines(t, false);
    t.CreateDataSet();
    for (int i = 1; i <= 3; ++i) AddLine(t, "A", i, 100 * i, 1);
    EXPECT_EQ(Column(t, "Nr"), QStringList({"1", "2", "3"}));
    // Eof is set only by a Next that finds no further record. With three records the third Next
    // sets it and the cursor stays on record 3, so a loop testing Eof visits all of them.
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.FieldByName("Nr").AsInteger(), 3);  // stays on the last record
    QStringList back;
    for (t.Last(); !t.Bof(); t.Prior()) back << t.FieldByName("Nr").AsString();
    EXPECT_EQ(back, QStringList({"3", "2", "1"}));
    t.First();
    // MoveBy returns the distance really moved: from record 1 of 3 a move by 5 stops after 2.
    EXPECT_EQ(t.MoveBy(5), 2);
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecNo(), 3);
}

TEST(DataSetCursor, FieldsByNameIgnoreCaseAndByPosition) {
    DataSet t;
    dstest::DefineOrderLines(t);
    t.CreateDataSet();
    AddLine(t, "000001", 1, 2500, 4);
    // Positions count from 0 in the order of definition: DTime, OrderNr, Nr, Len. Both lookups
    // give the same field object.
    EXPECT_EQ(&t.FieldByName("ordernr"), &t.Fields(1));
    EXPECT_EQ(t.Fields(3).AsString(), "2500");
    EXPECT_EQ(t.FieldCount(), 7);
    // FindField answers an unknown name with null, whereas FieldByName throws.
    EXPECT_EQ(t.FindField("nothing"), nullptr);
    try {
        t.FieldByName("Nothing");
        FAIL();
    } catch (const DataSetError& e) {
        EXPECT_TRUE(e.Message().contains("Field 'Nothing' not found"));
    }
}

struct TextCase {
    FieldType type;
    int size;
    QString in;
    QString out;
};

class FieldText : public ::testing::TestWithParam<TextCase> {};

// The text is read after Post, so it comes from the stored record and not from the edit in
// progress.
TEST_P(FieldText, AssignedTextReadsBack) {
    const TextCase& c = GetParam();
    DataSet t;
    t.FieldDefs().Add("F", c.type, c.size);
    t.CreateDataSet();
    t.Append();
    t.FieldByName("F").SetAsString(c.in);
    t.Post();
    EXPECT_EQ(t.FieldByName("F").AsString(), c.out);
}

// Text longer than a string field is cut to its size, and spaces around numbers are ignored. A
// comma works as the decimal sign but reads back as a point. Dates with points are day first, so
// 1.3.2024 is the first of March. An empty text in a number field stays empty and does not become
// 0.
INSTANTIATE_TEST_SUITE_P(
    Types, FieldText,
    ::testing::Values(TextCase{ftString, 5, "abcdefg", "abcde"}, TextCase{ftString, 0, "x", "x"},
                      TextCase{ftSmallint, 0, " 42 ", "42"}, TextCase{ftInteger, 0, "-2147483648", "-2147483648"},
                      TextCase{ftFloat, 0, "1.5", "1.5"}, TextCase{ftFloat, 0, "1,25", "1.25"},
                      TextCase{ftFloat, 0, "0.1", "0.1"}, TextCase{ftFloat, 0, "1234567", "1234567"},
                      TextCase{ftBoolean, 0, "true", "True"}, TextCase{ftDate, 0, "20240229", "2024-02-29"},
                      TextCase{ftDate, 0, "1.3.2024", "2024-03-01"}, TextCase{ftTime, 0, "7:05:09", "07:05:09"},
                      TextCase{ftDateTime, 0, "2024-03-01 12:30:15.250", "2024-03-01 12:30:15.250"},
                      TextCase{ftFloat, 0, "", ""}));

TEST(DataSetFields, BadTextAndRangeAreRefused) {
    DataSet t;
    t.FieldDefs().Add("N", ftSmallint);
    t.FieldDefs().Add("D", ftDate);
    t.FieldDefs().Add("F", ftFloat);
    t.CreateDataSet();
    t.Append();
    EXPECT_THROW(t.FieldByName("N").SetAsString("x1"), DataSetError);
    // A smallint has 16 bits and ends at 32767, so 40000 is refused rather than wrapped.
    EXPECT_THROW(t.FieldByName("N").SetAsInteger(40000), DataSetError);
    EXPECT_THROW(t.FieldByName("D").SetAsString("20241301"), DataSetError);
    EXPECT_THROW(t.FieldByName("F").SetAsString("1.2.3"), DataSetError);
    t.FieldByName("F").SetAsFloat(2.6);
    // Reading a float as an integer rounds, so 2.6 gives 3 where truncation would give 2.
    EXPECT_EQ(t.FieldByName("F").AsInteger(), 3);
}

// A file holds four digits of year; a date it cannot hold would make the
// whole table unreadable.
TEST(DataSetFields, DatesOutsideTheYearsOfAFileAreRefused) {
    DataSet t;
    t.FieldDefs().Add("D", ftDate);
    t.FieldDefs().Add("S", ftDateTime);
    t.CreateDataSet();
    t.Append();
    EXPECT_THROW(t.FieldByName("D").SetAsDate(QDate(12000, 1, 1)), DataSetError);
    EXPECT_THROW(t.FieldByName("S").SetAsDateTime(QDateTime(QDate(-5, 1, 1), QTime(1, 2))), DataSetError);
    // SetValue keeps the same limit as the typed setters; 9999-12-31 below is the last date
    // accepted.
    EXPECT_THROW(t.FieldByName("D").SetValue(QDate(10000, 1, 1)), DataSetError);
    t.FieldByName("D").SetAsDate(QDate(9999, 12, 31));
    t.FieldByName("S").SetValue(QDate());  // no date: empty
    t.Post();
    EXPECT_TRUE(t.FieldByName("S").IsNull());
    DataSet back;
    // The round trip through XML shows that the latest allowed date can be loaded again.
    back.LoadFromXml(t.SaveToXml());
    EXPECT_EQ(back.FieldByName("D").AsDate(), QDate(9999, 12, 31));
}

TEST(DataSetFields, AssignmentNeedsEditState) {
    DataSet t;
    dstest::DefineOrderLines(t);
    t.CreateDataSet();
    AddLine(t, "A", 1, 1, 1);
    // After the Post in AddLine the table is back in browse state, where a field cannot be
    // assigned.
    EXPECT_THROW(t.FieldByName("Len").SetAsFloat(5), DataSetError);
    t.Edit();
    EXPECT_EQ(t.State(), dsEdit);
    t.FieldByName("Len").SetAsFloat(5);
    // Cancel brings back the stored 1.0, dropping the 5 assigned since Edit.
    t.Cancel();
    EXPECT_EQ(t.FieldByName("Len").AsFloat(), 1.0);
    t.Edit();
    t.FieldByName("Len").SetAsFloat(7);
    t.Post();
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.FieldByName("Len").AsFloat(), 7.0);
}

TEST(DataSetFields, RequiredFieldMustHaveAValue) {
    DataSet t;
    t.FieldDefs().Add("Nr", ftString, 10, true);
    t.CreateDataSet();
    t.Append();
    EXPECT_THROW(t.Post(), DataSetError);
    // A refused Post keeps the record in insert state, so the missing value can be filled in and
    // the same record posted.
    EXPECT_EQ(t.State(), dsInsert);
    t.FieldByName("Nr").SetAsString("1");
    t.Post();
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST(DataSetEvents, OrderOfInsertAndPostEvents) {
    DataSet t;
    dstest::DefineOrderLines(t);
    QStringList seen;
    t.BeforeInsert = [&](DataSet&) { seen << "BeforeInsert"; };
    t.OnNewRecord = [&](DataSet& d) {
        seen << "OnNewRecord";
        // The new record can already be assigned here, before AfterInsert, so this is the place
        // for default values. AddLine does not touch UserNic, so the default is still there after
        // the post.
        d.FieldByName("UserNic").SetAsString("op");
    };
    t.AfterInsert = [&](DataSet&) { seen << "AfterInsert"; };
    t.BeforePost = [&](DataSet&) { seen << "BeforePost"; };
    t.AfterPost = [&](DataSet&) { seen << "AfterPost"; };
    t.BeforeDelete = [&](DataSet&) { seen << "BeforeDelete"; };
    t.AfterDelete = [&](DataSet&) { seen << "AfterDelete"; };
    t.CreateDataSet();
    AddLine(t, "A", 1, 1, 1);
    EXPECT_EQ(t.FieldByName("UserNic").AsString(), "op");
    t.Delete();
    // The handlers were set before CreateDataSet, so the list also shows that creating the table
    // raises none of these events.
    EXPECT_EQ(seen, QStringList({"BeforeInsert", "OnNewRecord", "AfterInsert", "BeforePost", "AfterPost",
                                 "BeforeDelete", "AfterDelete"}));
}

TEST(DataSetEvents, AbortCancelsSilently) {
    DataSet t;
    dstest::DefineOrderLines(t);
    t.CreateDataSet();
    AddLine(t, "A", 1, 1, 1);

    // Abort throws DataSetAbort out of the handler, and the call that raised the event passes it
    // on without having changed the table.
    t.BeforeInsert = [](DataSet&) { Abort(); };
    EXPECT_THROW(t.Append(), DataSetAbort);
    EXPECT_EQ(t.State(), dsBrowse);
    t.BeforeInsert = nullptr;

    t.BeforeDelete = [](DataSet&) { Abort(); };
    EXPECT_THROW(t.Delete(), DataSetAbort);
    EXPECT_EQ(t.RecordCount(), 1);
    t.BeforeDelete = nullptr;

    // A post refused by its handler leaves the record being edited.
    t.BeforePost = [](DataSet& d) {
        // An empty text sorts before a space, so a record without an order number is refused.
        if (d.FieldByName("OrderNr").AsString() < " ") Abort();
    };
    t.Append();
    EXPECT_THROW(t.Post(), DataSetAbort);
    EXPECT_EQ(t.State(), dsInsert);
    // The refused record is still pending and has to be cancelled; the count then remains 1.
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST(DataSetEvents, PostErrorHandlerDecides) {
    DataSet t;
    dstest::DefineOrderLines(t);
    t.CreateDataSet();
    AddLine(t, "A", 1, 1, 1);
    QString message;
    t.OnPostError = [&](DataSet& d, const DataSetError& e, DataAction& action) {
        message = e.Message();
        // The handler drops the record itself. That leaves the table in browse state, and daAbort
        // then makes Post throw DataSetAbort instead of the key error.
        d.Cancel();
        action = daAbort;
    };
    t.Append();
    t.FieldByName("OrderNr").SetAsString("A");
    t.FieldByName("Nr").SetAsInteger(1);
    EXPECT_THROW(t.Post(), DataSetAbort);
    EXPECT_TRUE(message.startsWith("Key violation"));
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.RecordCount(), 1);

    int tries = 0;
    t.OnPostError = [&](DataSet& d, const DataSetError&, DataAction& action) {
        ++tries;
        // The key must change before a retry, as A;1 would collide again. With A;2 the second
        // attempt succeeds, so the handler runs once and Post returns normally.
        d.FieldByName("Nr").SetAsInteger(2);
        action = daRetry;
    };
    t.Append();
    t.FieldByName("OrderNr").SetAsString("A");
    t.FieldByName("Nr").SetAsInteger(1);
    t.Post();
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(t.RecordCount(), 2);
}

TEST(DataSetEditing, DeleteMovesToTheNextRecord) {
    DataSet t;
    dstest::DefineOrderLines(t);
    t.CreateDataSet();
    for (int i = 1; i <= 4; ++i) AddLine(t, "A", i, 1, 1);
    t.First();
    t.Next();
    // Record 2 is deleted and the cursor lands on 3, the record that followed it.
    t.Delete();
    EXPECT_EQ(t.FieldByName("Nr").AsInteger(), 3);
    t.Last();
    // After the last record, 4, there is none to move on to, so the cursor falls back to 3.
    t.Delete();
    EXPECT_EQ(t.FieldByName("Nr").AsInteger(), 3);
    // Deleting from the first while not at the end empties the view.
    t.First();
    while (!t.Eof()) t.Delete();
    EXPECT_EQ(t.RecordCount(), 0);
}

TEST(DataSetEditing, EditOnAnEmptyTableInserts) {
    DataSet t;
    dstest::DefineOrderLines(t);
    t.CreateDataSet();
    // There is no record to edit, so Edit starts a new one instead of failing.
    t.Edit();
    EXPECT_EQ(t.State(), dsInsert);
}

TEST(DataSetEditing, MovingPostsAPendingEdit) {
    DataSet t;
    dstest::DefineOrderLines(t);
    t.CreateDataSet();
    AddLine(t, "A", 1, 1, 1);
    AddLine(t, "A", 2, 1, 1);
    t.First();
    t.Edit();
    t.FieldByName("Done").SetAsFloat(1);
    // Leaving the record posts the edit without a call to Post; the value is still there on
    // return.
    t.Next();
    EXPECT_EQ(t.State(), dsBrowse);
    t.First();
    EXPECT_EQ(t.FieldByName("Done").AsString(), "1");
}

TEST(DataSetEditing, BookmarksSurviveOtherChanges) {
    DataSet t;
    dstest::DefineOrderLines(t);
    t.CreateDataSet();
    for (int i = 1; i <= 3; ++i) AddLine(t, "A", i, 1, 1);
    t.First();
    t.Next();
    // A bookmark follows its record, not its position: record 2 becomes the first once record 1 is
    // deleted, and the bookmark still finds it.
    auto b = t.GetBookmark();
    t.First();
    t.Delete();
    t.Last();
    t.GotoBookmark(b);
    EXPECT_EQ(t.FieldByName("Nr").AsInteger(), 2);
    t.Delete();
    // Once its own record is deleted the bookmark is invalid, and going to it throws, so test it
    // with BookmarkValid first.
    EXPECT_FALSE(t.BookmarkValid(b));
    EXPECT_THROW(t.GotoBookmark(b), DataSetError);
}

TEST(DataSetEditing, ReadOnlyRefusesChanges) {
    DataSet t;
    dstest::DefineOrderLines(t);
    t.CreateDataSet();
    AddLine(t, "A", 1, 1, 1);
    // The record is added before this call, because Append is refused afterwards.
    t.SetReadOnly(true);
    EXPECT_FALSE(t.CanModify());
    EXPECT_THROW(t.Edit(), DataSetError);
    EXPECT_THROW(t.Append(), DataSetError);
    EXPECT_THROW(t.Delete(), DataSetError);
}
