// Numbers as text: the stored form must not depend on the locale, the display
// form must follow it, and the readers must read what the writers wrote.
#include "vcomp/text/vdouble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Switches the separators every number function reads to those of a C
// library locale, and back when it goes out of scope.
class LocaleScope {
public:
    // The settings are installed even when the lookup failed, so the destructor has a previous
    // state to put back in both cases. Constructing a scope therefore proves nothing about the
    // locale: callers check Found() before they trust an expected text.
    explicit LocaleScope(const char* name) {
        bool ok = false;
        const TFormatSettings fs = TFormatSettings::FromLocale(name, &ok);
        found_ = ok;
        // SetFormatSettings hands back the settings it replaces. They are the one record of the
        // earlier state.
        old_ = SetFormatSettings(fs);
    }
    // Puts back what this scope found, so nested scopes must end in reverse order of their start,
    // as block scoping gives.
    ~LocaleScope() { SetFormatSettings(old_); }
    bool Found() const { return found_; }

private:
    TFormatSettings old_;
    bool found_ = false;
};

// Both no-break spaces are built from their code points because they look like a plain blank in
// source. Readers have to take either one, whichever of them the locale itself uses for grouping.
const QString kNbsp = QString(QChar(0x00A0));
const QString kNarrowNbsp = QString(QChar(0x202F));

// '.' decimal with ',' grouping; ',' decimal with a narrow no-break space
// grouping; ',' decimal with '.' grouping; no grouping at all.
const char* const kLocales[] = {"en_US.UTF-8", "fi_FI.UTF-8", "de_DE.UTF-8", "C"};

// Runs each TEST_P under each locale of kLocales. Expecting one fixed text under different
// separators is what shows that a function ignores the locale.
class NumberLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Held by pointer so that the scope starts here, with the parameter known, and can be
        // ended in TearDown. A failed assertion below skips the test body, but TearDown still runs
        // and restores the settings.
        scope_ = std::make_unique<LocaleScope>(GetParam());
        ASSERT_TRUE(scope_->Found()) << GetParam() << " is not installed (scripts/setup.sh generates it)";
    }
    void TearDown() override { scope_.reset(); }
    std::unique_ptr<LocaleScope> scope_;
};

// Test names may hold only letters, digits and underscores, so "en_US.UTF-8" becomes
// "en_US_UTF_8". The results must stay distinct, or the suite cannot be registered.
std::string LocaleName(const ::testing::TestParamInfo<const char*>& info) {
    std::string s = info.param;
    // The cast matters where char is signed: isalnum is undefined for negative values other than
    // EOF.
    for (char& c : s)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
}

}  // namespace

// The expected texts further down are built on these separators, so differing locale data on a
// machine shows up here as the cause. "C" has no grouping, hence an empty string as its thousands
// separator.
TEST(NumberLocaleSettings, InstalledLocalesGiveTheirSeparators) {
    struct Case {
        const char* locale;
        QChar decimal;
        QString thousands;
    } cases[] = {
        {"en_US.UTF-8", QLatin1Char('.'), QStringLiteral(",")},
        {"fi_FI.UTF-8", QLatin1Char(','), kNarrowNbsp},
        {"de_DE.UTF-8", QLatin1Char(','), QStringLiteral(".")},
        {"C", QLatin1Char('.'), QString()},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const TFormatSettings fs = TFormatSettings::FromLocale(c.locale, &ok);
        ASSERT_TRUE(ok) << c.locale;
        EXPECT_EQ(fs.DecimalSeparator, c.decimal) << c.locale;
        EXPECT_EQ(fs.ThousandSeparator, c.thousands) << c.locale;
    }
    // Starts as true so that the check below proves FromLocale cleared it; the loop above starts
    // from false for the opposite reason.
    bool ok = true;
    const TFormatSettings missing = TFormatSettings::FromLocale("xx_NOWHERE.UTF-8", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(missing.DecimalSeparator, QLatin1Char('.'));
}

// The stored form: the same text in every locale.
TEST_P(NumberLocale, RealToStrWritesTheSameTextEverywhere) {
    const double inf = std::numeric_limits<double>::infinity();
    // With decimals of 0 or more the text has that many places, up to 18: the row asking for 30
    // gets 18. With -1 it is the general format, fixed from 0.0001 up to 15 whole digits and with
    // an exponent outside that, so 0.0001 stays but 0.00001 becomes 1E-5. The exponent carries no
    // plus sign and no padding.
    struct Case {
        int decimals;
        double value;
        const char* text;
    } cases[] = {
        {2, 1234.5, "1234.50"},
        {2, 1234567.891, "1234567.89"},
        {0, 1234.0, "1234"},
        // Halves of the decimal text round away from zero...
        {2, 0.125, "0.13"},
        {0, 2.5, "3"},
        {0, -2.5, "-3"},
        {0, 0.5, "1"},
        {1, 0.25, "0.3"},
        {3, 0.0625, "0.063"},
        {1, 0.05, "0.1"},
        {2, 999.995, "1000.00"},
        // ...but a value stored just below a half stays below it.
        {2, 1.005, "1.00"},
        {2, 2.675, "2.67"},
        // Nothing left but zeros: no sign.
        {0, -0.4, "0"},
        {2, -0.001, "0.00"},
        {2, -1.5, "-1.50"},
        {1, 1e20, "100000000000000000000.0"},
        {30, 0.5, "0.500000000000000000"},
        // The general format: at most 15 significant digits.
        {-1, 0, "0"},
        {-1, 1, "1"},
        {-1, 100, "100"},
        {-1, 0.1, "0.1"},
        {-1, 0.1 + 0.2, "0.3"},
        {-1, 1234.5, "1234.5"},
        {-1, -2.5, "-2.5"},
        {-1, 1.0 / 3, "0.333333333333333"},
        {-1, 2.0 / 3, "0.666666666666667"},
        {-1, 0.0001, "0.0001"},
        {-1, 0.00012, "0.00012"},
        {-1, 0.00001, "1E-5"},
        {-1, 0.000015, "1.5E-5"},
        {-1, -0.00005, "-5E-5"},
        {-1, 999999999999999, "999999999999999"},
        {-1, 1e15, "1E15"},
        {-1, 1.5e20, "1.5E20"},
        {-1, 123456789012345678.0, "1.23456789012346E17"},
        {-1, 1e-300, "1E-300"},
        {-1, 1.7976931348623157e308, "1.79769313486232E308"},
        {-1, std::nan(""), "NAN"},
        {-1, inf, "INF"},
        {2, -inf, "-INF"},
    };
    // The rounding rows rule out two shortcuts. Rounding halves to even would turn 0.125 into
    // 0.12, not 0.13. Rounding a 15-digit text would turn 1.005 into 1.01, although the stored
    // double is about 1.00499999999999989 and has to give 1.00.
    for (const Case& c : cases)
        EXPECT_EQ(RealToStr(c.decimals, c.value), QString::fromLatin1(c.text)) << c.decimals << " " << c.value;
}

TEST_P(NumberLocale, StrToRealReadsStoredTextTheSameEverywhere) {
    // A comma is dropped as grouping wherever it stands, so "1,5" reads as 15. Blanks and both
    // no-break spaces go too, but a tab spoils the number. What remains must be a number as a
    // whole. Too small a value becomes 0, while too large a one gives the default.
    struct Case {
        QString text;
        double expected;
    } cases[] = {
        {"1234.5", 1234.5},
        {"1,234.5", 1234.5},
        {"1,234,567.25", 1234567.25},
        {"1,5", 15},
        {" 12 ", 12},
        {"1 234", 1234},
        {"1" + kNbsp + "234.5", 1234.5},
        {"1" + kNarrowNbsp + "234.5", 1234.5},
        {"-3.25", -3.25},
        {"+4", 4},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"1E-5", 1e-5},
        {"2.5E+2", 250},
        {"1e-400", 0},
        // Not a number: the default.
        {"", 7},
        {"abc", 7},
        {"12abc", 7},
        {"1.2.3", 7},
        {"1e", 7},
        {"0x10", 7},
        {"NAN", 7},
        {"1e999", 7},
        {"-", 7},
        {"\t5", 7},
    };
    // No valid row expects 7, so a 7 can only be the default.
    for (const Case& c : cases) EXPECT_EQ(StrToReal(c.text, 7), c.expected) << c.text.toStdString();
}

TEST_P(NumberLocale, StoredTextReadsBackToTheWrittenValue) {
    const double values[] = {0, 1, -1, 0.1, 1234.5, -98765.4321, 1e-5, 3.14159265358979, 1.5e20};
    for (const double v : values) {
        // Fifteen digits do not identify every double, so the comparison is with Qt's own 15-digit
        // text of the same value and not with v itself.
        EXPECT_EQ(StrToReal(RealToStr(-1, v), -99), StrToReal(QString::number(v, 'g', 15), -99)) << v;
        // std::round also takes halves away from zero, as the writer does. With four places 1e-5
        // is written as "0.0000" and must read back as 0. Scaling up and down again can disturb
        // the last bit, hence the tolerant comparison.
        EXPECT_DOUBLE_EQ(StrToReal(RealToStr(4, v), -99), std::round(v * 1e4) / 1e4) << v;
    }
}

TEST_P(NumberLocale, StrToRealLeadingTakesCommaOrPointAsDecimalPoint) {
    // Here a comma is a decimal point and not grouping, so "1,234.5" has two points and fails,
    // where StrToReal reads 1234.5. A letter such as the m of "mm" ends the number, but a trailing
    // sign or a bare exponent spoils it: "5-" and "1e" give the default.
    struct Case {
        QString text;
        double expected;
    } cases[] = {
        {"12.5", 12.5},
        {"12,5", 12.5},
        {"12,5 mm", 12.5},
        {"  -0.75kg", -0.75},
        {"1 000,5", 1000.5},
        {"1" + kNarrowNbsp + "000.5", 1000.5},
        {"1e3x", 1000},
        {"7", 7},
        {"", -1},
        {"abc", -1},
        {"mm 12", -1},
        // Texts that reach the conversion but are no number give the default.
        {"1,234.5", -1},
        {"1.2.3", -1},
        {"--5", -1},
        {"5-", -1},
        {"1e", -1},
        {"e", -1},
        {"+", -1},
        {"1e999", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(StrToRealLeading(c.text, -1), c.expected) << c.text.toStdString();
}

TEST_P(NumberLocale, StrToRangeReadsLowAndHigh) {
    // A missing or unreadable end takes its default, 0 for low and 100 for high, and a leading
    // dash before a single number means that low is missing. Ends in the wrong order are swapped:
    // "300" starts as 300 to 100 and comes out as 100 to 300. The defaults are no limits, as 300
    // and -5 pass through.
    struct Case {
        const char* text;
        double low, high;
    } cases[] = {
        {"10-20", 10, 20}, {"30", 30, 100}, {"-5", 0, 5},      {"-5--2", -5, -2},     {"20-10", 10, 20},
        {"5-", 5, 100},    {"", 0, 100},    {"300", 100, 300}, {"1.5-2.5", 1.5, 2.5}, {"x-y", 0, 100},
    };
    for (const Case& c : cases) {
        // No case expects -1, so both outputs have to be written even for an empty text.
        double low = -1, high = -1;
        StrToRange(QString::fromLatin1(c.text), low, high, 0, 100);
        EXPECT_EQ(low, c.low) << c.text;
        EXPECT_EQ(high, c.high) << c.text;
    }
}

TEST_P(NumberLocale, DecimalsNeeded) {
    // The answer is -1 and not 0 for whole numbers, which RealToStr takes as its general format;
    // NaN gives the same. The sign does not count: -2.75 needs 2 places, as 2.75 would.
    struct Case {
        double value;
        int decimals;
    } cases[] = {
        {2.5, 1},    {3.0, -1},    {0, -1},       {0.25, 2},          {-2.75, 2},
        {12.125, 3}, {0.00001, 5}, {-0.00002, 5}, {std::nan(""), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(DecimalsNeeded(c.value), c.decimals) << c.value;
}

TEST_P(NumberLocale, DisplayTextReadsBackWithTheLocalReader) {
    const bool commaGrouping = FormatSettings().ThousandSeparator == QLatin1String(",");
    // None of these has more than two decimals, so writing with two loses nothing and the value
    // itself can be expected back.
    const double values[] = {0, 0.5, -12.25, 999.5, 1234.5, -1234567.89, 1e9};
    for (const double v : values) {
        // A ',' grouping is not removed by the local reader (it would turn a
        // typed 1,5 into 15); such locales read back only below a thousand.
        if (commaGrouping && std::fabs(v) >= 1000) continue;
        // In fi_FI 1234.5 is written with a narrow no-break space and a comma, in de_DE as
        // "1.234,50"; the local reader has to drop the grouping before it converts.
        const QString text = RealToStrN(2, v);
        EXPECT_DOUBLE_EQ(StrToRealLocal(text, -99), v) << text.toStdString();
    }
}

// Without this line the TEST_P bodies would not run at all. Seven tests in four locales make 28
// runs.
INSTANTIATE_TEST_SUITE_P(Locales, NumberLocale, ::testing::ValuesIn(kLocales), LocaleName);

// The display form and the local reader follow the locale.
TEST(NumberDisplay, RealToStrNFollowsTheLocale) {
    // Rounding comes before grouping: 999.5 with no decimals becomes 1000 and only then gets its
    // separator. The general format (-1) changes the decimal separator but never groups, so
    // 1234567 stays as it is.
    struct Case {
        const char* locale;
        int decimals;
        double value;
        QString text;
    } cases[] = {
        {"en_US.UTF-8", 2, 1234.5, "1,234.50"},
        {"fi_FI.UTF-8", 2, 1234.5, "1" + kNarrowNbsp + "234,50"},
        {"de_DE.UTF-8", 2, 1234.5, "1.234,50"},
        {"C", 2, 1234.5, "1234.50"},
        {"en_US.UTF-8", 2, -1234567.891, "-1,234,567.89"},
        {"fi_FI.UTF-8", 0, 999.5, "1" + kNarrowNbsp + "000"},
        {"en_US.UTF-8", 1, 123.45, "123.5"},
        {"fi_FI.UTF-8", 2, 0.125, "0,13"},
        {"en_US.UTF-8", -1, 2.5, "2.5"},
        {"fi_FI.UTF-8", -1, 2.5, "2,5"},
        {"fi_FI.UTF-8", -1, 1234567.0, "1234567"},
        {"fi_FI.UTF-8", -1, 0.000015, "1,5E-5"},
    };
    for (const Case& c : cases) {
        // The scope ends with each pass, so the next case starts from the original settings, also
        // when an assertion leaves the test early.
        LocaleScope scope(c.locale);
        ASSERT_TRUE(scope.Found()) << c.locale;
        EXPECT_EQ(RealToStrN(c.decimals, c.value), c.text) << c.locale << " " << c.value;
    }
}

TEST(NumberDisplay, RealToStrWidthPadsAndKeepsTheLocaleDecimalSeparator) {
    // Padding goes on the left and a longer text is not cut: "12345,7" has seven characters in a
    // width of 6. There is no grouping. Decimals of -2 round to a whole number here, so 2.5 gives
    // 3.
    struct Case {
        const char* locale;
        int width, decimals;
        double value;
        const char* text;
    } cases[] = {
        {"en_US.UTF-8", 6, 1, 12.34, "  12.3"},     {"fi_FI.UTF-8", 6, 1, 12.34, "  12,3"},
        {"fi_FI.UTF-8", 6, 1, 12345.67, "12345,7"}, {"en_US.UTF-8", 6, -2, 2.5, "     3"},
        {"en_US.UTF-8", 6, 1, -0.05, "  -0.1"},     {"en_US.UTF-8", 0, 2, 1.5, "1.50"},
    };
    for (const Case& c : cases) {
        LocaleScope scope(c.locale);
        ASSERT_TRUE(scope.Found()) << c.locale;
        EXPECT_EQ(RealToStrWidth(c.width, c.decimals, c.value), QString::fromLatin1(c.text))
            << c.locale << " " << c.value;
    }
}

TEST(NumberDisplay, StrToRealLocalReadsTypedText) {
    // The reader has two manners. With a '.' decimal it takes the number at the start, so "12.5.7"
    // gives 12.5. With a ',' decimal the whole text must convert, so "12abc" gives the default. An
    // exponent without digits before it is no number in either row that has one.
    struct Case {
        const char* locale;
        QString text;
        double deflt;
        double expected;
    } cases[] = {
        {"en_US.UTF-8", "1234.5", 0, 1234.5},
        {"en_US.UTF-8", "1 234.5", 0, 1234.5},
        {"en_US.UTF-8", "1" + kNbsp + "234.5", 0, 1234.5},
        // What was read before the first bad character counts.
        {"en_US.UTF-8", "12abc", 0, 12},
        {"en_US.UTF-8", "12.5.7", 0, 12.5},
        {"en_US.UTF-8", "abc", 3, 3},
        {"en_US.UTF-8", "", 3, 3},
        {"en_US.UTF-8", "E5", 3, 3},
        {"en_US.UTF-8", "e", 3, 3},
        {"en_US.UTF-8", "E5", 0, 0},
        {"en_US.UTF-8", "-.5", 0, -0.5},
        {"en_US.UTF-8", "1e999", 3, 3},
        {"fi_FI.UTF-8", "1" + kNarrowNbsp + "234,5", 0, 1234.5},
        {"fi_FI.UTF-8", "1" + kNbsp + "234,5", 0, 1234.5},
        {"fi_FI.UTF-8", "1 234,5", 0, 1234.5},
        {"fi_FI.UTF-8", "12,5", 0, 12.5},
        // The locale conversion takes nothing but a whole number.
        {"fi_FI.UTF-8", "12.5", 3, 3},
        {"fi_FI.UTF-8", "12abc", 3, 3},
        {"fi_FI.UTF-8", "", 3, 3},
        {"de_DE.UTF-8", "1.234,5", 0, 1234.5},
    };
    for (const Case& c : cases) {
        LocaleScope scope(c.locale);
        ASSERT_TRUE(scope.Found()) << c.locale;
        EXPECT_EQ(StrToRealLocal(c.text, c.deflt), c.expected) << c.locale << " " << c.text.toStdString();
    }
}

TEST(NumberDisplay, StripThousandsRemovesTheLocaleSeparatorAndBlanks) {
    // Plain and no-break blanks go in each locale. A ',' grouping stays, because a typed comma may
    // be meant as a decimal separator; this is why DisplayTextReadsBackWithTheLocalReader skips
    // large values there.
    struct Case {
        const char* locale;
        QString text;
        QString expected;
    } cases[] = {
        {"fi_FI.UTF-8", "1" + kNarrowNbsp + "234" + kNarrowNbsp + "567,5", "1234567,5"},
        {"fi_FI.UTF-8", "1" + kNbsp + "234 5", "12345"},
        {"de_DE.UTF-8", "1.234.567,5", "1234567,5"},
        {"en_US.UTF-8", "1,234 567", "1,234567"},
    };
    for (const Case& c : cases) {
        LocaleScope scope(c.locale);
        ASSERT_TRUE(scope.Found()) << c.locale;
        EXPECT_EQ(StripThousands(c.text), c.expected) << c.locale;
    }
}

TEST(NumberCut, CutTokenTakesTheFieldBeforeTheDelimiter) {
    // delims is a set of characters, and the first one found from it cuts. An empty field gives
    // the default but is still consumed; with no delimiter in the text, all of it is the field.
    struct Case {
        const char* s;
        const char* delims;
        const char* field;
        const char* rest;
    } cases[] = {
        {"a;b", ";", "a", "b"}, {";b", ";", "dflt", "b"},    {"a", ";", "a", ""},
        {"", ";", "dflt", ""},  {"a,b;c", ";,", "a", "b;c"}, {"a;b", "", "a;b", ""},
    };
    for (const Case& c : cases) {
        QString s = QString::fromLatin1(c.s);
        EXPECT_EQ(CutToken(s, QString::fromLatin1(c.delims), QStringLiteral("dflt")), QString::fromLatin1(c.field))
            << c.s;
        // The call shortens s to what follows the delimiter, so repeated calls walk through a
        // list.
        EXPECT_EQ(s, QString::fromLatin1(c.rest)) << c.s;
    }
}

TEST(NumberCut, CutTokenStrUsesTheWholeDelimiter) {
    QString s = QStringLiteral("a:b::c");
    // The single ':' must not cut. CutToken would take "::" as a set of characters and stop after
    // the a.
    EXPECT_EQ(CutTokenStr(s, QStringLiteral("::"), QStringLiteral("d")), QStringLiteral("a:b"));
    EXPECT_EQ(s, QStringLiteral("c"));
    EXPECT_EQ(CutTokenStr(s, QStringLiteral("::"), QStringLiteral("d")), QStringLiteral("c"));
    // QString counts null and empty as equal, so this only says that nothing is left.
    EXPECT_EQ(s, QString());
    s = QStringLiteral("::x");
    EXPECT_EQ(CutTokenStr(s, QStringLiteral("::"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(s, QStringLiteral("x"));
}

TEST(NumberCut, CutNumbersReadEachField) {
    // A ',' decimal locale tells the two kinds of reader apart: "1.5" needs the stored form and
    // "2,5" the local one.
    LocaleScope scope("fi_FI.UTF-8");
    ASSERT_TRUE(scope.Found());
    QString s = QStringLiteral("1.5;12;x;99999999999;2,5; 7 ;-3");
    EXPECT_EQ(CutReal(s, ";", -1), 1.5);
    EXPECT_EQ(CutInt(s, ";", -1), 12);
    // An unreadable field is consumed all the same, or the following calls would be one field
    // behind.
    EXPECT_EQ(CutInt(s, ";", -1), -1);
    // 99999999999 does not fit an int and gives the default, not a wrapped value.
    EXPECT_EQ(CutInt(s, ";", -1), -1);
    EXPECT_EQ(CutRealLocal(s, ";", -1), 2.5);
    EXPECT_EQ(CutInt(s, ";", -1), 7);
    EXPECT_EQ(CutInt(s, ";", -1), -3);
    // The text is used up by now, and further cuts keep giving the default.
    EXPECT_EQ(CutInt(s, ";", -1), -1);

    s = QStringLiteral("4.25<>9<>");
    EXPECT_EQ(CutRealStr(s, "<>", -1), 4.25);
    EXPECT_EQ(CutIntStr(s, "<>", -1), 9);
    // The closing delimiter leaves an empty rest, which counts as a missing field.
    EXPECT_EQ(CutIntStr(s, "<>", -1), -1);
}
