/*
 * Checks the marks on a sheet: their list text, the class tree behind the searches, and the
 * operations that keep the list sorted by position. Most tests build a list with Read, call one
 * operation and compare the text written back, which shows order, class and fields in one go. A
 * class search takes in descendants, so the table of class relations explains many of the later
 * results. Ownership is tested as well, since marks move between caller and list as unique
 * pointers. The counting tests work out cut lengths from the distances between neighbouring cuts.
 */
#include "linemodel/model/SheetMarks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Parse takes what it has read off the front of the string, so it works on a local copy, and what
// is left after the closing '|' is the result.
QString Read(const char* text, TSheetMarks& marks) {
    QString s = QString::fromLatin1(text);
    marks.Parse(s);
    return s;
}

// Goes through the checking factory rather than a constructor, so the result is null when the name
// is refused.
std::unique_ptr<TSheetMark> Cut(double pos, const char* name = "4711", int key = 2, double len = 1200) {
    return TCutLikeSheetMark::Create<TCutMark>(QString::fromLatin1(name), key, len, pos);
}

}  // namespace

TEST(Marks, ListTextsReadAndWrite) {
    struct Case {
        const char* text;
        const char* written;  // the list written again
        const char* rest;     // what the reader leaves after the '|'
    } cases[] = {
        {"", "|", ""},
        {"|", "|", ""},
        {"C1250.00,4711,2,1200.0;|", "C1250.00,4711,2,1200.0;|", ""},
        {"C1250.00,4711,2,1200.0,*;|", "C1250.00,4711,2,1200.0,*;|", ""},  // Flag carried
        {"C100.00,A,7;|", "C100.00,A,7,7.0;|", ""},                        // no length: Len = Key
        {"X5.00;M10.00;;|rest", "M10.00;|", "rest"},                       // unknown letter, empty token
        {"P800,1,0.15,0.2;R300.5;F5;U7,9,1,100;I50,9,1,100;|",
         "F5.00;U7.00,9,1,100.0;I50.00,9,1,100.0;R300.50;P800.00,1,0.150,0.200;|", ""},  // sorted
        {"P800;|", "P800.00,0,0.000,0.000;|", ""},                                       // press defaults
        {"C-1,a,1,1;M3;|", "M3.00;|", ""},                                               // negative position dropped
        {"Cxyz,a,1,1;|", "C0.00,a,1,1.0;|", ""},                                         // bad position: the default 0
        {"M1;M2", "M1.00;M2.00;|", ""},                                                  // no closing '|'
        {"M1|M2;|", "M1.00;|", "M2;|"},
    };
    for (const Case& c : cases) {
        TSheetMarks marks;
        const QString rest = Read(c.text, marks);
        // Compared as written again, not as read: positions come out with two decimals, lengths
        // with one, and the marks in order of position.
        EXPECT_EQ(marks.GetAsString(), QString::fromLatin1(c.written)) << c.text;
        EXPECT_EQ(rest, QString::fromLatin1(c.rest)) << c.text;
    }
}

TEST(Marks, EachLetterMakesItsClass) {
    struct Case {
        const char* text;
        TMarkClass cls;
    } cases[] = {
        {"C1", TMarkClass::CutMark},        {"F1", TMarkClass::Punch2Mark}, {"I1", TMarkClass::ConfirmedCutMark},
        {"M1", TMarkClass::SheetMark},      {"P1", TMarkClass::PressMark},  {"R1", TMarkClass::RearCutMark},
        {"U1", TMarkClass::PressPunchMark},
    };
    for (const Case& c : cases) {
        // A letter and a position are enough to make a mark; the remaining fields take defaults.
        const auto m = MarkFromText(QString::fromLatin1(c.text));
        ASSERT_TRUE(m) << c.text;
        EXPECT_EQ(m->Class(), c.cls) << c.text;
    }
    EXPECT_FALSE(MarkFromText(QStringLiteral("Z1")));
    EXPECT_FALSE(MarkFromText(QString()));
}

// A confirmed cut and a planned cut are siblings under PossibleCutMark, so a search for CutMark
// passes over confirmed ones. A press punch is cut-like but no possible cut.
TEST(Marks, ClassSearchesIncludeDescendants) {
    struct Case {
        TMarkClass cls, base;
        bool is;
    } cases[] = {
        {TMarkClass::CutMark, TMarkClass::PossibleCutMark, true},
        {TMarkClass::ConfirmedCutMark, TMarkClass::PossibleCutMark, true},
        {TMarkClass::ConfirmedCutMark, TMarkClass::CutMark, false},
        {TMarkClass::CutMark, TMarkClass::ConfirmedCutMark, false},
        {TMarkClass::PressPunchMark, TMarkClass::CutLikeSheetMark, true},
        {TMarkClass::PressPunchMark, TMarkClass::PossibleCutMark, false},
        {TMarkClass::PressMark, TMarkClass::SheetMark, true},
        {TMarkClass::SheetMark, TMarkClass::PressMark, false},
        {TMarkClass::RearCutMark, TMarkClass::CutLikeSheetMark, false},
    };
    // The classes are cast to int because a scoped enum has no stream output of its own.
    for (const Case& c : cases) EXPECT_EQ(MarkClassInherits(c.cls, c.base), c.is) << int(c.cls) << " " << int(c.base);
}

TEST(Marks, NamesThatWouldBreakTheListTextAreRefused) {
    // These three characters separate fields, marks and lists; a name holding one would be read
    // back as something else.
    for (const char* bad : {"47,11", "a;b", "x|y"}) {
        EXPECT_FALSE(TCutLikeSheetMark::ValidName(QString::fromLatin1(bad))) << bad;
        EXPECT_FALSE(Cut(10, bad)) << bad;
    }
    // A single mark text read directly keeps the name it had (inside a list
    // ';' and '|' end the token first, and ',' ends the name).
    for (const char* bad : {"a;b", "x|y"}) {
        auto m = Cut(10, "ok");
        QString text = QStringLiteral("C5,") + QString::fromLatin1(bad) + QStringLiteral(",1,2");
        // The reader applies the same name rule as the factory but can't refuse the whole mark, so
        // only the name stays as it was.
        m->SetAsString(text);
        EXPECT_EQ(static_cast<TCutLikeSheetMark*>(m.get())->Name(), QStringLiteral("ok")) << bad;
    }
    EXPECT_TRUE(Cut(10, "-1"));
    EXPECT_TRUE(Cut(10, ""));
}

TEST(Marks, AddSortedPutsTiesAfterAndRefusesWhatCannotStand) {
    TSheetMarks marks;
    marks.AddSorted(std::make_unique<TSheetMark>(10));
    marks.AddSorted(std::make_unique<TRearCutMark>(20));
    // Declared as a pointer to the base class so that the variable itself can be handed over by
    // reference; the next lines then see whether it was emptied.
    std::unique_ptr<TSheetMark> tie = std::make_unique<TPunch2Mark>(10);
    EXPECT_TRUE(marks.AddSorted(tie));
    EXPECT_FALSE(tie);
    // F10 was added last but stands right after M10: a tie goes behind the marks already there and
    // before the next position.
    EXPECT_EQ(marks.GetAsString(), QStringLiteral("M10.00;F10.00;R20.00;|"));

    // NaN compares false with everything and would spoil the order, infinity is no place on a
    // sheet, and a negative position lies before its start.
    for (double bad : {-1.0, std::nan(""), HUGE_VAL}) {
        std::unique_ptr<TSheetMark> refused = std::make_unique<TSheetMark>(bad);
        EXPECT_FALSE(marks.AddSorted(refused));
        EXPECT_TRUE(refused);  // still the caller's
    }
    std::unique_ptr<TSheetMark> none;
    EXPECT_FALSE(marks.AddSorted(none));
    EXPECT_EQ(marks.Count(), 3);
}

TEST(Marks, SplitMovesUpToXPlusTolAndShiftsTheRest) {
    TSheetMarks marks, target;
    Read("M1004;M1010;M500;|", marks);
    // The limit is 1000 + 5 = 1005, so 500 and 1004 move over and keep their positions. 1010 stays
    // and becomes 1010 - 1000 = 10.
    marks.Split(&target, 1000, 5);
    EXPECT_EQ(target.GetAsString(), QStringLiteral("M500.00;M1004.00;|"));
    EXPECT_EQ(marks.GetAsString(), QStringLiteral("M10.00;|"));

    // Without a target they are freed; a negative tolerance still never
    // leaves a negative position behind.
    Read("M990;M998;M1010;|", marks);
    // The limit would be 995, which takes only 990. But 998 would become -2 after the shift, so it
    // goes too, and only 1010 is left as 10.
    marks.Split(nullptr, 1000, -5);
    EXPECT_EQ(marks.GetAsString(), QStringLiteral("M10.00;|"));
}

TEST(Marks, SearchesAndCounts) {
    TSheetMarks marks;
    Read("C100,a,1,100;I200,a,1,100;C200,b,1,100;P300,1,0,0;C400,a,1,200;|", marks);

    // The search is strictly beyond X, so passing the position of the last hit walks from mark to
    // mark. Marks that share one position are skipped together.
    EXPECT_EQ(marks.FindNext(TMarkClass::CutMark, 100)->Pos, 200);  // X equal to a mark skips it
    EXPECT_EQ(marks.NextPos(TMarkClass::ConfirmedCutMark, 200), NoMarkPos);
    EXPECT_EQ(marks.FindNext(TMarkClass::PossibleCutMark, 150)->Class(),
              TMarkClass::ConfirmedCutMark);                                                       // first at a tie
    // The tolerance is inclusive: 205 - 200 is exactly 5. Both I200 and C200 fit, and here the
    // later one wins, unlike in FindNext.
    EXPECT_EQ(marks.FindNear(TMarkClass::PossibleCutMark, 205, 5)->Class(), TMarkClass::CutMark);  // last in order
    EXPECT_EQ(marks.FindNear(TMarkClass::PossibleCutMark, 210, 5), nullptr);
    EXPECT_EQ(marks.Last(TMarkClass::CutMark)->Pos, 400);
    EXPECT_EQ(marks.Last(TMarkClass::PressMark)->Pos, 300);
    EXPECT_EQ(marks.Last(TMarkClass::RearCutMark), nullptr);
    // Unlike FindNext this includes the position itself, so C200 and C400 count.
    EXPECT_EQ(marks.CountFrom(TMarkClass::CutMark, 200), 2);
    EXPECT_EQ(marks.CountFrom(TMarkClass::SheetMark, 0), 5);
    // Five separators for five marks: each mark is followed by one, the last included.
    EXPECT_EQ(marks.Join(QStringLiteral("\n")).count(QLatin1Char('\n')), 5);

    // Removes up to 195 + 5 = 200 inclusive. C100 and C200 go; I200 stays at the same position
    // because a confirmed cut is no CutMark.
    marks.RemoveUpTo(TMarkClass::CutMark, 195, 5);
    EXPECT_EQ(marks.GetAsString(), QStringLiteral("I200.00,a,1,100.0;P300.00,1,0.000,0.000;C400.00,a,1,200.0;|"));
}

TEST(Marks, ShiftFromKeepsTheListInOrder) {
    TSheetMarks marks;
    Read("M100;P200,1,0,0;M300;|", marks);
    // Only the press mark is of the class. It goes from 200 to 350 and has to change places with
    // M300, or the sorted searches would go wrong.
    EXPECT_EQ(marks.ShiftFrom(TMarkClass::PressMark, 150, 150), 1);  // passes M300
    EXPECT_EQ(marks.GetAsString(), QStringLiteral("M100.00;M300.00;P350.00,1,0.000,0.000;|"));
    // The start is inclusive, so M300 moves along with P350; the result is the number of marks
    // moved.
    EXPECT_EQ(marks.ShiftFrom(TMarkClass::SheetMark, 300, -0.35), 2);
    EXPECT_EQ(marks.GetAsString(), QStringLiteral("M100.00;M299.65;P349.65,1,0.000,0.000;|"));
    // Positions stop at 0 instead of going negative, and marks that meet there keep their order.
    EXPECT_EQ(marks.ShiftFrom(TMarkClass::SheetMark, 0, -1000), 3);  // not before the sheet's start
    EXPECT_EQ(marks.GetAsString(), QStringLiteral("M0.00;M0.00;P0.00,1,0.000,0.000;|"));
    EXPECT_EQ(marks.FindNext(TMarkClass::RearCutMark, 0), nullptr);
}

TEST(Marks, ConfirmReplacesAnOrderLineMarkInItsPlace) {
    TSheetMarks marks;
    Read("M50;C100,4711,2,1200,*;M150;|", marks);
    TSheetMark* cut = marks.Item(1);
    // The class of a mark is fixed by its type, so confirming puts another mark at the same index.
    // Name, key and length are carried over, the '*' flag is not. Go on with the returned pointer,
    // not with cut.
    TSheetMark* confirmed = marks.Confirm(cut);
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(marks.Item(1), confirmed);
    EXPECT_EQ(marks.GetAsString(), QStringLiteral("M50.00;I100.00,4711,2,1200.0;M150.00;|"));
    // Not in the list, or not of an order line: nothing.
    TCutMark stranger;
    EXPECT_EQ(marks.Confirm(&stranger), nullptr);
    EXPECT_EQ(marks.Confirm(marks.Item(0)), nullptr);
    EXPECT_EQ(marks.Count(), 3);

    // Remove hands ownership to the caller, so the mark is still readable afterwards; a second
    // removal finds nothing and returns null.
    auto removed = marks.Remove(marks.Item(0));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->Pos, 50);
    EXPECT_EQ(marks.Remove(removed.get()), nullptr);
}

TEST(Marks, CountOrderCutsWithTolerancesWasteAndShrink) {
    struct Case {
        const char* list;
        // A cut counts when its distance to the cut before it, less waste and shrink, lies between
        // len - tolMinus and len + tolPlus, and its own stored length fits as well. With 1005
        // between cuts, waste 5 gives 1000. The first cut is measured from 0 without waste: 1000 -
        // 5 = 995 would miss the lower limit of 999, yet both cuts count.
        double len, tolMinus, tolPlus, waste, shrink;
        int count;
    } cases[] = {
        {"C1000,A,1,1000;C2000,A,1,1000;|", 1000, 1, 1, 0, 0, 2},
        {"C1000,A,1,1000;C2005,A,1,1000;|", 1000, 1, 1, 0, 0, 1},        // 1005 apart: too long
        {"C1000,A,1,1000;C2005,A,1,1000;|", 1000, 1, 5, 0, 0, 2},        // plus tolerance takes it
        {"C1000,A,1,1000;C2005,A,1,1000;|", 1000, 1, 1, 5, 0, 2},        // the waste of the first cut
        {"C1002,A,1,1000;|", 1000, 1, 1, 0, 2, 1},                       // press shrink
        {"C1000,A,1,990;|", 1000, 5, 5, 0, 0, 0},                        // the mark's length does not fit
        {"C1000,A,2,1000;C2000,B,1,1000;|", 1000, 1, 1, 0, 0, 0},        // other line, other order
        {"C1000,a,1,1000;|", 1000, 1, 1, 0, 0, 0},                       // the order is case-sensitive
        {"C1000,A,1,1000;M1500;C2000,A,1,1000;|", 1000, 1, 1, 0, 0, 2},  // bare marks are not visited
        {"C1000,A,1,1000;U5000,A,1,1000;|", 1000, 1, 1, 0, 0, 2},        // a press punch at any distance
        {"I1000,A,1,1000;C2000,A,1,1000;|", 1000, 1, 1, 0, 0, 2},        // confirmed cuts count too
    };
    for (const Case& c : cases) {
        TSheetMarks marks;
        Read(c.list, marks);
        EXPECT_EQ(marks.CountOrderCuts(QStringLiteral("A"), 1, c.len, c.tolMinus, c.tolPlus, c.waste, c.shrink),
                  c.count)
            << c.list << " tol " << c.tolMinus << "/" << c.tolPlus << " waste " << c.waste;
    }
}

TEST(Marks, CountCutLengthsVisitsPlannedCutsOnly) {
    TSheetMarks marks;
    Read("C1000,A,1,1000;I1500,A,1,500;C2000,A,9,1000;C2600,B,1,600;C3100,A,1,1000;|", marks);
    // 1000 from 0, 1000 from 1000 (the confirmed cut is skipped; the line
    // is not compared), B's 600 counts for B only, and the last is 500 from
    // B's cut, short of A's 1000 unless the minus tolerance takes it.
    EXPECT_EQ(marks.CountCutLengths(QStringLiteral("A"), 1, 1), 2);
    EXPECT_EQ(marks.CountCutLengths(QStringLiteral("B"), 1, 1), 1);
    // The minus tolerance of 500 lowers the limit to 1000 - 500 = 500, just what the last cut
    // measures from B's cut at 2600.
    EXPECT_EQ(marks.CountCutLengths(QStringLiteral("A"), 500, 1), 3);
}

TEST(Marks, TakeAllMovesEverythingSorted) {
    TSheetMarks a, b;
    Read("M10;M30;|", a);
    Read("M20;M40;|", b);
    // The marks are merged by position, not appended, and the source ends up empty because
    // ownership moves.
    a.TakeAll(b);
    EXPECT_EQ(a.GetAsString(), QStringLiteral("M10.00;M20.00;M30.00;M40.00;|"));
    EXPECT_EQ(b.Count(), 0);
    // Taking from itself has to leave the list alone; moving the marks out and clearing the source
    // would lose them.
    a.TakeAll(a);
    EXPECT_EQ(a.Count(), 4);
}
