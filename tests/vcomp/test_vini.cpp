// Integers and colours as the settings lines keep them.
#include "vcomp/text/vini.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

struct IntCase {
    const char* text;
    int expected;
};

// The default -99 is not the value of any readable text in the table, so getting it back means the
// text was refused.
TEST(IniStrToInt, ReadsDecimalAndDollarHexAndRefusesTheRest) {
    // Decimal text must fit a signed 32-bit integer, so 2147483648 is refused, while hex may fill
    // all 32 bits and wraps: $FFFFFFFF gives -1. Nine hex digits are too many. A sign goes before
    // the dollar, not after it, and spaces are accepted around the number but not inside.
    const IntCase cases[] = {
        {"500", 500},
        {" -3 ", -3},
        {"+7", 7},
        {"$FF", 255},
        {"$ff", 255},
        {"0x1f", 31},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"", -99},
        {"x", -99},
        {"1e3", -99},
        {"$", -99},
        {"-", -99},
        {"12a", -99},
        {"2147483648", -99},
        {"99999999999", -99},
        {"$123456789", -99},
        {"$-1", -99},
        {"1 2", -99},
        {"$G0", -99},
    };
    for (const auto& c : cases) EXPECT_EQ(IniStrToInt(c.text, -99), c.expected) << c.text;
}

TEST(CutIntAt, TakesTheFieldBeforeTheFirstDelimiter) {
    struct Case {
        const char* s;
        int value;
        const char* rest;
    };
    const Case cases[] = {
        {"500,$0000FF", 500, "$0000FF"},
        {"$0000FF", 255, ""},  // no delimiter: the whole text
        {",7", -1, "7"},       // an empty field gives the default
        {"x,7", -1, "7"},
        {"", -1, ""},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, because CutIntAt removes the field and its delimiter from
        // the string it is given.
        QString s = c.s;
        EXPECT_EQ(CutIntAt(s, ',', -1), c.value) << c.s;
        EXPECT_EQ(s, QString(c.rest)) << c.s;
    }
}

TEST(HexColor, WritesTheLastDigitsZeroPadded) {
    EXPECT_EQ(HexColor(0x0000FF, 6), "$0000FF");
    // Only the last six digits are kept, so the leading 12 is dropped. ColorValueText, further
    // down, neither pads nor cuts.
    EXPECT_EQ(HexColor(0x12FF0000, 6), "$FF0000");
    EXPECT_EQ(HexColor(0xAB, 2), "$AB");
    EXPECT_EQ(HexColor(-1, 8), "$FFFFFFFF");
    EXPECT_EQ(HexColor(0, 6), "$000000");
    EXPECT_EQ(ColorValueText(0xFF), "$FF");
    EXPECT_EQ(ColorValueText(0), "$0");
    EXPECT_EQ(ColorValueText(0x1FFFFFFF), "$1FFFFFFF");
}

TEST(LedLine, ReadsOverWhatTheLedHas) {
    TLedLine current;
    current.IntBlinkRate = -1000;
    current.OnColor = 0x00FF00;
    current.OffColor = 0x008000;
    current.NegColor = 0x00FFFF;

    const TLedLine full = ReadLedLine("500,$0000FF,$000080,$FF0000", current);
    EXPECT_EQ(full.IntBlinkRate, 500);
    EXPECT_EQ(full.OnColor, 0x0000FF);
    EXPECT_EQ(full.OffColor, 0x000080);
    EXPECT_EQ(full.NegColor, 0xFF0000);

    // A period alone keeps the colours; -9999 and bad fields keep the value.
    const TLedLine rateOnly = ReadLedLine("-1000", full);
    EXPECT_EQ(rateOnly.IntBlinkRate, -1000);
    EXPECT_EQ(rateOnly.OnColor, 0x0000FF);
    // Field by field: -9999 leaves the rate at 500, "red" cannot be read and the third field is
    // empty, so both colours stay, and $FF replaces NegColor with 255. A bad field does not stop
    // the ones after it.
    const TLedLine bad = ReadLedLine("-9999,red,,$FF", full);
    EXPECT_EQ(bad.IntBlinkRate, 500);
    EXPECT_EQ(bad.OnColor, 0x0000FF);
    EXPECT_EQ(bad.OffColor, 0x000080);
    EXPECT_EQ(bad.NegColor, 0xFF);
    const TLedLine empty = ReadLedLine("", current);
    EXPECT_EQ(empty.IntBlinkRate, -1000);
    EXPECT_EQ(empty.NegColor, 0x00FFFF);
}

TEST(LedLine, WritesWhatItReads) {
    TLedLine line;
    line.IntBlinkRate = 500;
    line.OnColor = 0x0000FF;
    line.OffColor = 0x000080;
    line.NegColor = 0xFF0000;
    EXPECT_EQ(LedLineText(line), "500,$0000FF,$000080,$FF0000");
    // Reading over a default TLedLine makes sure the values come from the text and not from the
    // line that wrote it.
    const TLedLine back = ReadLedLine(LedLineText(line), TLedLine());
    EXPECT_EQ(back.IntBlinkRate, 500);
    EXPECT_EQ(back.NegColor, 0xFF0000);
}

}  // namespace
