/*
 * Checks what filter texts mean by parsing them into FilterExpression and matching the result
 * against four fixed records. A parsed expression can look fields up by name at once, but needs
 * Bind before it can fetch them by position. Every expression in the match table goes through both
 * ways and they must agree. A second table pins the message and position of syntax errors, and the
 * remaining tests cover binding, empty filters, nesting depth and copies.
 */
#include "platform/dataset/dsfilter.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <vector>

using platform::FilterError;
using platform::FilterExpression;

namespace {

// The order is shared: Bind turns a name into its index here, and each record lists its values in
// the same order. A change to one needs the same change to the other.
const QStringList kFields = {"Name", "OrderNr", "Qty", "Len", "Done", "When", "Active", "Note"};

// Serves as both kinds of record, so the calls to Matches cast it to one base to choose between
// lookup by position and lookup by name.
struct Row : platform::FilterRecord, platform::FilterNamedRecord {
    QVariantList values;
    // An index past the end gives an invalid QVariant, which counts as null here.
    QVariant FieldValue(int index) const override { return values.value(index); }
    // Returning false means the field does not exist, which is different from a field that exists
    // and is null.
    bool FieldValue(const QString& name, QVariant& value) const override {
        for (int i = 0; i < kFields.size(); ++i)
            if (kFields[i].compare(name, Qt::CaseInsensitive) == 0) {
                value = values.value(i);
                return true;
            }
        return false;
    }
};

// The values are picked to sit close together: "012" and "12" are equal as numbers but not as
// texts, "AB*" contains a real star, Note is empty in one record and null in another, and one When
// is a date without a time.
std::vector<Row> Fixture() {
    const QVariant null;
    auto dt = [](int y, int m, int d, int h, int mi) { return QVariant(QDateTime(QDate(y, m, d), QTime(h, mi))); };
    std::vector<Row> rows(4);
    rows[0].values = {"ABC", "012", 5, 2500.5, null, dt(2024, 3, 1, 10, 0), true, "O'Brien"};
    rows[1].values = {"abd", "12", 10, 1000.0, 3, dt(2024, 3, 2, 0, 0), false, ""};
    rows[2].values = {"Xyz", "A7", 0, 0.5, 0, QVariant(QDate(2024, 2, 28)), false, null};
    rows[3].values = {"AB*", "", -2, null, 1, null, true, "a,b"};
    return rows;
}

// Record numbers (1-based) that match, through both accessors.
QString Matching(const QString& expr, bool ci) {
    FilterExpression e = FilterExpression::Parse(expr);
    e.SetCaseInsensitive(ci);
    // Only the copy is bound, so the original still has to find its fields by name.
    FilterExpression bound = e;
    bound.Bind(kFields);
    QString out;
    int n = 0;
    for (const Row& r : Fixture()) {
        ++n;
        bool byName = e.Matches(static_cast<const platform::FilterNamedRecord&>(r));
        bool byIndex = bound.Matches(static_cast<const platform::FilterRecord&>(r));
        EXPECT_EQ(byName, byIndex) << expr.toStdString() << " record " << n;
        if (byIndex) out += QString::number(n);
    }
    // The result is a string of digits: "14" means that records 1 and 4 match, and an empty string
    // that none does. This reads clearly only while there are fewer than ten records.
    return out;
}

// One filter, its case option and the record numbers expected from Matching.
struct Case {
    const char* expr;
    bool ci;
    const char* rows;
};

class FilterCases : public ::testing::TestWithParam<Case> {};

TEST_P(FilterCases, MatchesExpectedRecords) {
    const Case& c = GetParam();
    EXPECT_EQ(Matching(QString::fromUtf8(c.expr), c.ci).toStdString(), c.rows) << c.expr;
}

// Some results need a second look. A star is a wildcard only with = and <>, so Name > 'AB*'
// compares plain text and leaves out just record 4. OrderNr > 100 finds only "A7", which is no
// number and is compared as text, while "012" and "12" count as 12. Len < .6 includes record 4
// because null lies below every number. A date is neither equal nor unequal to 'soon', so <> keeps
// only the record whose When is null.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterCases,
    ::testing::Values(
        // texts, case and the case-insensitive option
        Case{"Name = 'ABC'", false, "1"}, Case{"Name = 'abc'", false, ""}, Case{"Name = 'abc'", true, "1"},
        Case{"name='ABC'", false, "1"}, Case{"[Name] = 'ABC'", false, "1"}, Case{"Name <> 'ABC'", false, "234"},
        Case{"Name < 'B'", false, "14"}, Case{"Name > 'X'", false, "23"}, Case{"Name > 'X'", true, "3"},
        Case{"Name >= 'abd'", false, "2"}, Case{"Name <= 'ABC'", false, "14"},
        // quoting: doubled quote inside a text, empty text equals null
        Case{"Note = 'O''Brien'", false, "1"}, Case{"Note = ''", false, "23"}, Case{"Note <> ''", false, "14"},
        Case{"Note = 'a,b'", false, "4"},
        // prefix match with a trailing star, '<>' is its negation
        Case{"Name = 'AB*'", false, "14"}, Case{"Name = 'ab*'", true, "124"}, Case{"Name <> 'AB*'", false, "23"},
        Case{"Name = '*'", false, "1234"}, Case{"Name > 'AB*'", false, "123"}, Case{"Note = 'O''*'", false, "1"},
        Case{"Qty = '1*'", false, "2"},
        // numbers
        Case{"Qty = 5", false, "1"}, Case{"Qty > 0", false, "12"}, Case{"Qty >= 0", false, "123"},
        Case{"Qty < 0", false, "4"}, Case{"Qty = -2", false, "4"}, Case{"Len = 2500.5", false, "1"},
        Case{"Len > 999.99", false, "12"}, Case{"Len < .6", false, "34"}, Case{"Len = 1000", false, "2"},
        Case{"Qty = Done", false, "3"}, Case{"Qty > Done", false, "12"},
        // text against number: numeric when the text reads as a number
        Case{"OrderNr = 12", false, "12"}, Case{"OrderNr > 11", false, "123"}, Case{"OrderNr = 7", false, ""},
        Case{"OrderNr > 100", false, "3"}, Case{"Qty = '5'", false, "1"}, Case{"Len = ' 0.50 '", false, "3"},
        Case{"Qty = 'x'", false, ""}, Case{"Qty < 'x'", false, "1234"},
        // nulls: equal to '' and below everything
        Case{"Done = ''", false, "1"}, Case{"Done < 0", false, "1"}, Case{"Done <> 0", false, "124"},
        Case{"Len < -1000", false, "4"}, Case{"OrderNr = ''", false, "4"},
        // dates
        Case{"When = '2024-03-01 10:00'", false, "1"}, Case{"When = '2024-03-01T10:00:00'", false, "1"},
        Case{"When = '1.3.2024 10:00'", false, "1"}, Case{"When = '20240301 100000'", false, "1"},
        Case{"When >= '2024-03-01'", false, "12"}, Case{"When < '01.03.2024'", false, "34"},
        Case{"When = '2024-02-28'", false, "3"}, Case{"When = '20240228'", false, "3"},
        Case{"When = 'soon'", false, ""}, Case{"When <> 'soon'", false, "4"}, Case{"When = 20240228", false, ""},
        // bools
        Case{"Active = 1", false, "14"}, Case{"Active = 'TRUE'", false, "14"}, Case{"Active = 'false'", false, "23"},
        Case{"Active = 'maybe'", false, ""},
        // precedence: not > and > or, parentheses
        Case{"Qty = 5 or Qty = 10 and Name = 'Xyz'", false, "1"},
        Case{"(Qty = 5 or Qty = 10) and Name = 'abd'", false, "2"}, Case{"not Qty = 5 and Qty >= 0", false, "23"},
        Case{"not (Qty = 5 or Qty = 0)", false, "24"}, Case{"NOT not Qty = 5", false, "1"},
        Case{"Qty = 5 AND Name = 'ABC' Or Qty = -2", false, "14"}));

// Record 1 passes because its Qty of 5 differs from 1. Record 2 passes the first part too, but its
// "12" is not the quoted text '012'; two texts are not compared as numbers.
TEST(Filter, ExchangeFilterShape) { EXPECT_EQ(Matching("((Qty=0) or (Qty<>1)) and OrderNr='012'", false), "1"); }

TEST(Filter, EmptyExpressionMatchesEverything) {
    for (const char* text : {"", "   ", "\t\n"}) {
        FilterExpression e = FilterExpression::Parse(text);
        EXPECT_TRUE(e.IsEmpty());
        // Works without Bind, since an empty filter asks for no field. The temporary list of
        // records lives until the whole statement ends, so the reference stays valid during the
        // call.
        EXPECT_TRUE(e.Matches(static_cast<const platform::FilterNamedRecord&>(Fixture()[0])));
    }
}

// Positions count characters from 1, not from 0.
struct ErrorCase {
    const char* expr;
    int position;
    const char* message;
};

class FilterErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FilterErrors, NamePositionAndToken) {
    const ErrorCase& c = GetParam();
    try {
        FilterExpression::Parse(QString::fromUtf8(c.expr));
        FAIL() << "parsed: " << c.expr;
    } catch (const FilterError& e) {
        EXPECT_EQ(e.Position(), c.position) << c.expr;
        EXPECT_EQ(e.Message().toStdString(), c.message) << c.expr;
    }
}

// An unclosed text or bracket is reported where it opens, but a missing operand just past the last
// character: "Name = " has seven characters and gives position 8. In 1.2.3 the number ends after
// 1.2, so ".3" is the unexpected token, at position 10.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterErrors,
    ::testing::Values(
        ErrorCase{"Name = 'abc", 8, "Unterminated text starting at position 8"},
        ErrorCase{"Name = ", 8,
                  "Unexpected end of expression at position 8, expected a field name, a quoted "
                  "text or a number"},
        ErrorCase{"Name 'x'", 6, "Unexpected ''x'' at position 6, expected a comparison operator"},
        ErrorCase{"(Qty = 1", 9, "Unexpected end of expression at position 9, expected ')'"},
        ErrorCase{"Qty = 1)", 8, "Unexpected ')' at position 8, expected 'and', 'or' or the end"},
        ErrorCase{"Qty = 1 and", 12,
                  "Unexpected end of expression at position 12, expected a field name, a quoted "
                  "text or a number"},
        ErrorCase{"Qty == 1", 6, "Unexpected '=' at position 6, expected a field name, a quoted text or a number"},
        ErrorCase{"Qty = 1 # 2", 9, "Unexpected '#' at position 9"},
        ErrorCase{"Qty = 1.2.3", 10, "Unexpected '.3' at position 10, expected 'and', 'or' or the end"},
        ErrorCase{"[Qty = 1", 1, "Missing ']' for the field name at position 1"},
        ErrorCase{"[ ] = 1", 1, "Empty field name at position 1"},
        ErrorCase{"Qty = 1 and and Qty = 2", 13,
                  "Unexpected 'and' at position 13, expected a field name, a quoted text or a "
                  "number"},
        ErrorCase{"Name like 'A*'", 6, "Unexpected 'like' at position 6, expected a comparison operator"}));

TEST(Filter, UnknownFieldIsReportedByBindAndByNamedEvaluation) {
    FilterExpression e = FilterExpression::Parse("Qty = 1 or Colour = 'red'");
    // Parsing accepts unknown names and lists them in order of appearance; only a lookup can
    // reject them.
    EXPECT_EQ(e.FieldNames(), QStringList({"Qty", "Colour"}));
    try {
        e.Bind(kFields);
        FAIL();
    } catch (const FilterError& err) {
        EXPECT_EQ(err.Message(), "Field 'Colour' not found");
        EXPECT_EQ(err.Position(), 12);
        EXPECT_EQ(err.Token(), "Colour");
    }
    // A failed Bind must not leave the expression half bound.
    EXPECT_FALSE(e.IsBound());
    // Qty = 1 is false for the first record, so Colour is looked up.
    EXPECT_THROW(e.Matches(static_cast<const platform::FilterNamedRecord&>(Fixture()[0])), FilterError);
}

TEST(Filter, UseBeforeBindIsAProgrammingError) {
    FilterExpression e = FilterExpression::Parse("Qty = 1");
    // Matching by position without Bind is a mistake in the calling code, not in the filter text,
    // so it is a std::logic_error.
    EXPECT_THROW(e.Matches(static_cast<const platform::FilterRecord&>(Fixture()[0])), std::logic_error);
}

TEST(Filter, BindMapsNamesWithoutRegardToCaseToPositions) {
    FilterExpression e = FilterExpression::Parse("qty = 7 and NAME = 'z' and Qty > 1");
    // Qty appears twice in different case but is listed once, in the spelling that came first.
    EXPECT_EQ(e.FieldNames(), QStringList({"qty", "NAME"}));
    e.Bind({"x", "Name", "QTY"});
    struct R : platform::FilterRecord {
        // Position 1 holds "z" and the others 7, so the filter matches only if NAME was mapped to
        // 1 and qty to 2.
        QVariant FieldValue(int i) const override { return i == 1 ? QVariant("z") : QVariant(7); }
    } r;
    EXPECT_TRUE(e.Matches(r));
}

// A chain of 5001 comparisons must not cost one level of nesting per term, while brackets and
// repeated "not" do count as levels. 50 levels are accepted and 300 refused, so the limit lies
// between them.
TEST(Filter, LongChainsDoNotNestAndDeepNestingIsRefused) {
    QString chain = "Qty = 1";
    for (int i = 0; i < 5000; ++i) chain += " or Qty = 5";
    EXPECT_EQ(Matching(chain, false), "1");
    QString deep = QString(300, '(') + "Qty = 5" + QString(300, ')');
    EXPECT_THROW(FilterExpression::Parse(deep), FilterError);
    QString nots = QString("not ").repeated(300) + "Qty = 5";
    EXPECT_THROW(FilterExpression::Parse(nots), FilterError);
    EXPECT_EQ(Matching(QString(50, '(') + "Qty = 5" + QString(50, ')'), false), "1");
}

TEST(Filter, CopiesKeepTheirOwnOptions) {
    FilterExpression a = FilterExpression::Parse("Name = 'abc'");
    FilterExpression b = a;
    b.SetCaseInsensitive(true);
    // Kept in a variable because rec refers to an element of it across two statements.
    const std::vector<Row> rows = Fixture();
    const auto& rec = static_cast<const platform::FilterNamedRecord&>(rows[0]);
    // The record holds "ABC", which matches 'abc' only when case is ignored. The option set on the
    // copy must not reach the expression it was copied from.
    EXPECT_FALSE(a.Matches(rec));
    EXPECT_TRUE(b.Matches(rec));
}

}  // namespace
