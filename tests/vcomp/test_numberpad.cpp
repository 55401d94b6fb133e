/*
 * Drives the number pad form from code and reads back its entry line, result and limit marks. Some
 * tests enclose the typing between BeginAsk and EndAsk. Others run the modal AskNumber or
 * AskInteger, which block, so a zero-delay timer queued beforehand plays the user from inside
 * their event loop. The pad is a single shared form held in FormNumerot, which the fixture makes
 * and frees around each test. The last tests check cDesim, a number built digit by digit, without
 * any form.
 */
#include "vcomp/dialogs/cDesim.h"
#include "vcomp/dialogs/vNumerot.h"

#include "vcomp/counters/vCounter.h"
#include "vcomp/text/vdouble.h"

#include "tests/vcomp/widgetapp.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

class NumberPad : public vcomptest::ComponentTest {
protected:
    void SetUp() override {
        vcomptest::ComponentTest::SetUp();
        // Without inst no pad is made; TearDown therefore tests FormNumerot before it frees
        // anything.
        if (!inst) return;
        // The leading :: is needed because the fixture class has the same name and hides the
        // function.
        pad = ::NumberPad();
    }
    void TearDown() override {
        if (FormNumerot) platform::Free(FormNumerot);
        // A factory installed by a test captures that test's locals, so it must be gone before the
        // next pad is made.
        SetNumberPadFactory({});
        vcomptest::ComponentTest::TearDown();
    }
    TFormNumerot* pad = nullptr;
};

// Keys as the pad takes them; B backspace, S +/-, D Delete (back to the
// starting value), U and W the spin arrows up and down, E Enter.
void Press(TFormNumerot* pad, const QString& keys) {
    for (QChar c : keys) {
        switch (c.unicode()) {
        case 'B':
            pad->KeyPress(Qt::Key_Backspace, "\b");
            break;
        case 'S':
            pad->ButtonSign->click();
            break;
        case 'D':
            pad->KeyPress(Qt::Key_Delete, QString());
            break;
        case 'U':
            pad->PressSpin(1);
            break;
        case 'W':
            pad->PressSpin(-1);
            break;
        case 'E':
            pad->KeyPress(Qt::Key_Return, "\r");
            break;
        default:
            // Digits, decimal signs and operators are recognised by their text, so the key code
            // can be 0.
            pad->KeyPress(0, QString(c));
        }
    }
}

// One ask: the first four fields start it, keys are typed, and the rest is what must show then.
// The result is read without Enter, so an unfinished 12x3 already counts as 36, while a bare 12x
// counts as 0.
struct PadCase {
    double value;
    int decimals;
    double min, max;
    const char* keys;
    const char* line;      // the entry line
    const char* selected;  // its selected part
    double result;
    const char* marks;  // "OK", "Over" or "Under": what shows
};

}  // namespace

TEST_F(NumberPad, KeySequences) {
    // The line and the result can differ: 1.2345x2= shows 2, as no decimals were asked for, but
    // gives 2.469. A selected line marks a fresh value, which the next digit replaces; the sign
    // and the spin arrows keep it fresh, so 12.5 becomes a selected 13.50. After typing, as in
    // 1BW, the line stays unselected.
    const PadCase cases[] = {
        // The starting value, fresh and selected: typing replaces it.
        {12.5, 2, 0, 100, "", "12.50", "12.50", 12.5, "OK"},
        {12.5, 2, 0, 100, "7", "7", "", 7, "OK"},
        {12.5, 2, 0, 100, "150", "150", "", 150, "Over"},
        {12.5, 2, 10, 100, "5", "5", "", 5, "Under"},
        {12.5, 2, 0, 100, "7D", "12.50", "12.50", 12.5, "OK"},
        // Decimals: up to 6 typed whatever is asked; ',' and '.' alike.
        {0, 0, 0, 100, "1.5", "1.5", "", 1.5, "OK"},
        {0, 0, 0, 100, "1,5", "1.5", "", 1.5, "OK"},
        {0, 0, 0, 100, "1.12345678", "1.123456", "", 1.123456, "OK"},
        {0, 0, 0, 100, "1.", "1.", "", 1, "OK"},
        {0, 0, 0, 100, ".5", "0.5", "", 0.5, "OK"},
        {12.5, 2, 0, 100, ".3", "12.3", "", 12.3, "OK"},  // a fresh value's digits continue as decimals
        // Backspace.
        {0, 0, 0, 100, "1.25B", "1.2", "", 1.2, "OK"},
        {0, 0, 0, 100, "1.25BB", "1.", "", 1, "OK"},
        {0, 0, 0, 100, "1.25BBB", "1", "", 1, "OK"},
        {0, 0, 0, 100, "1.25BBBB", "", "", 0, "OK"},
        {0, 0, 0, 100, "123B", "12", "", 12, "OK"},
        {12, 0, 0, 100, "B", "12", "", 12, "OK"},  // a fresh value becomes editable
        {12, 0, 0, 100, "B3", "123", "", 123, "Over"},
        // The sign.
        {0, 0, -100, 100, "1BS", "-", "", 0, "OK"},
        {0, 0, -100, 100, "1BS5", "-5", "", -5, "OK"},
        {0, 0, -100, 100, "1BSB", "", "", 0, "OK"},
        {12, 0, -100, 100, "S", "-12", "-12", -12, "OK"},
        {0, 0, -100, 100, "5SB", "-", "", 0, "OK"},  // -5 less its digit keeps the minus
        {0, 0, -100, 100, "5SBS", "", "", 0, "OK"},  // the minus kept from -5 toggles off
        // The calculator.
        {0, 0, 0, 100, "12x3=", "36", "36", 36, "OK"},
        {0, 0, 0, 100, "12*3=", "36", "36", 36, "OK"},
        {0, 0, 0, 100, "12x", "12x", "", 0, "OK"},
        {0, 0, 0, 100, "12x3", "12x3", "", 36, "OK"},
        {0, 0, 0, 100, "12xB", "12", "", 12, "OK"},  // backspace over the operator: 12 to edit
        {0, 0, 0, 100, "12xB5", "125", "", 125, "Over"},
        {0, 0, 0, 100, "12x3B", "12x", "", 0, "OK"},
        {0, 0, 0, 100, "12x3+4", "36+4", "", 40, "OK"},  // a second operator calculates the first
        {0, 0, 0, 100, "12x3+4=", "40", "40", 40, "OK"},
        {0, 0, -100, 100, "5-8=", "-3", "-3", -3, "OK"},
        {0, 2, 0, 100, "7/2=", "3.50", "3.50", 3.5, "OK"},
        {0, 0, 0, 100, "8/0", "8/0", "", 8, "OK"},  // division by 0 gives the left operand
        {0, 0, 0, 100, "8/0=", "8", "8", 8, "OK"},
        {0, 0, 0, 100, "1.2345x2=", "2", "2", 2.469, "OK"},  // the result shows the asked decimals
        {0, 0, 0, 100, "1.2346x", "1.235x", "", 0, "OK"},    // the left operand up to 3
        // The spin arrows.
        {12.5, 2, 0, 100, "U", "13.50", "13.50", 13.5, "OK"},
        {0, 0, -100, 100, "1BW", "-1", "", -1, "OK"},
        // Limits.
        {50, 0, 0, 100, "100", "100", "", 100, "OK"},
        {50, 0, 0, 100, "101", "101", "", 101, "Over"},
    };
    for (const PadCase& c : cases) {
        // BeginAsk takes the limits before the decimals, while PadCase and AskNumber have the
        // decimals first. Numbers convert silently, so a mix-up would still compile.
        pad->BeginAsk("prompt", c.value, c.min, c.max, c.decimals);
        Press(pad, c.keys);
        const QString what = QString("%1 %2").arg(c.value).arg(c.keys);
        EXPECT_EQ(pad->EditLuku->text(), c.line) << what.toStdString();
        EXPECT_EQ(pad->EditLuku->selectedText(), c.selected) << what.toStdString();
        EXPECT_NEAR(pad->Result(), c.result, 1e-9) << what.toStdString();
        // isVisibleTo tells whether a widget would show once the pad does, so the pad itself need
        // not be on screen.
        const QString marks = pad->ErrorOver->isVisibleTo(pad)    ? "Over"
                              : pad->ErrorUnder->isVisibleTo(pad) ? "Under"
                                                                  : "";
        EXPECT_EQ(pad->ButtonOK->isVisibleTo(pad) ? "OK" : marks, c.marks) << what.toStdString();
        pad->EndAsk();
    }
}

TEST_F(NumberPad, LimitsShowTheirValuesAndCanBeTakenOrRemoved) {
    pad->BeginAsk("p", 50, 10, 100, 1);
    // The limits are written with the decimals of the ask, here one.
    EXPECT_EQ(pad->ErrorOver->text(), "100.0");
    EXPECT_EQ(pad->ErrorUnder->text(), "10.0");
    Press(pad, "150");
    EXPECT_FALSE(pad->ButtonOK->isVisibleTo(pad));
    // A left click takes the limit; Ctrl with a right click removes it.
    pad->ErrorOver->OnMouseDown(Qt::RightButton, Qt::NoModifier);
    // Without Ctrl the right click changes nothing, and 150 is still over 100.
    EXPECT_FALSE(pad->ButtonOK->isVisibleTo(pad));
    pad->ErrorOver->OnMouseDown(Qt::RightButton, Qt::ControlModifier);
    EXPECT_TRUE(pad->ButtonOK->isVisibleTo(pad));
    EXPECT_TRUE(pad->ResultInLimits());
    // Three backspaces clear 150, and 5 falls below the lower limit, which still holds because
    // just the upper one was removed.
    Press(pad, "BBB5");
    EXPECT_TRUE(pad->ErrorUnder->isVisibleTo(pad));
    pad->ErrorUnder->OnMouseDown(Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(pad->EditLuku->text(), "10.0");
    // A limit that is taken becomes a fresh value, selected, so the next digit would replace it.
    EXPECT_EQ(pad->EditLuku->selectedText(), "10.0");
    pad->EndAsk();
    // Removed for that ask only.
    pad->BeginAsk("p", 50, 10, 100, 1);
    Press(pad, "150");
    EXPECT_FALSE(pad->ButtonOK->isVisibleTo(pad));
    pad->EndAsk();
}

TEST_F(NumberPad, HiddenAskMasksEveryCharacter) {
    pad->SetHidden(true);
    pad->BeginAsk("Personal number", 0, 0, 1e9, 0);
    EXPECT_FALSE(pad->CounterOrig->isVisibleTo(pad));
    // The steps build on one another and the stars count the characters: 12, 12x, 12x3, then 36
    // after the equals sign and -36 after the sign key. The last backspace merely makes the fresh
    // -36 editable, so three stars remain.
    struct Step {
        const char* keys;
        const char* line;
    } steps[] = {{"12", "**"}, {"x", "***"}, {"3", "****"}, {"=", "**"}, {"S", "***"}, {"B", "***"}};
    for (const Step& s : steps) {
        Press(pad, s.keys);
        EXPECT_EQ(pad->EditLuku->text(), s.line) << s.keys;
    }
    pad->EndAsk();
    pad->SetHidden(false);
    EXPECT_TRUE(pad->CounterOrig->isVisibleTo(pad));
}

TEST_F(NumberPad, EveryKeyIsConsumed) {
    pad->BeginAsk("p", 1, 0, 10, 0);
    // Neither key means anything to the pad, yet it answers true and leaves the line alone.
    EXPECT_TRUE(pad->KeyPress(Qt::Key_A, "a"));
    EXPECT_TRUE(pad->KeyPress(Qt::Key_F1, QString()));
    EXPECT_EQ(pad->EditLuku->text(), "1");
    pad->EndAsk();
}

// The modal ask ----------------------------------------------------------------------

TEST_F(NumberPad, OkReturnsTheTypedNumber) {
    double value = 12.5;
    QString shown;
    // AskNumber does not return until the pad is answered, so the keys must be queued before the
    // call. The timer fires once the event loop of the ask is running.
    QTimer::singleShot(0, [&] {
        shown = pad->EditLuku->text();
        Press(pad, "7E");
    });
    EXPECT_TRUE(AskNumber("Length", value, 2, 0, 100, false));
    EXPECT_EQ(shown, "12.50");
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(pad->isVisible());
    EXPECT_EQ(pad->CounterOrig->Value(), 12.5);  // the starting value
}

TEST_F(NumberPad, ZeroDecimalsAskReturnsTypedDecimals) {
    double value = 1;
    // Asking for zero decimals limits what is shown at the start, not what may be typed, so 1.5
    // comes back unrounded.
    QTimer::singleShot(0, [&] { Press(pad, "1.5E"); });
    EXPECT_TRUE(AskNumber("x", value, 0, 0, 100, false));
    EXPECT_EQ(value, 1.5);
}

TEST_F(NumberPad, OkOutsideTheLimitsShowsThePadAgain) {
    double value = 5;
    int shows = 0;
    // A named std::function, because the lambda queues itself again for the second showing. It is
    // captured by reference and so must live until AskNumber returns.
    std::function<void()> answer = [&] {
        ++shows;
        if (shows == 1) {
            Press(pad, "150E");      // Enter does nothing while OK is hidden
            pad->ButtonOK->click();  // and a forced OK is not taken
            QTimer::singleShot(0, answer);
        } else {
            EXPECT_TRUE(pad->isVisible());
            pad->ButtonCancel->click();
        }
    };
    QTimer::singleShot(0, answer);
    EXPECT_FALSE(AskNumber("x", value, 0, 0, 100, false));
    // The second round shows that the forced OK did not end the ask; Cancel then leaves value at
    // 5.
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(value, 5);
}

TEST_F(NumberPad, CancelAndEscapeKeepTheValue) {
    double value = 5;
    QTimer::singleShot(0, [&] { Press(pad, "7"), pad->KeyPress(Qt::Key_Escape, "\x1b"); });
    EXPECT_FALSE(AskNumber("x", value, 0, 0, 100, false));
    // Closing the window counts as Cancel too, and the typed 7 is thrown away.
    QTimer::singleShot(0, [&] { Press(pad, "7"), pad->close(); });
    EXPECT_FALSE(AskNumber("x", value, 0, 0, 100, false));
    EXPECT_EQ(value, 5);
}

TEST_F(NumberPad, AskIntegerRoundsHalvesToEven) {
    struct Case {
        const char* keys;
        // 2.5 goes to 2 and 3.5 to 4, so a half is not simply rounded up. 1BS2.5 empties the line,
        // sets the minus and then types the digits, so -2.5 becomes -2.
        int expected;
    } cases[] = {{"2.5E", 2}, {"3.5E", 4}, {"2.51E", 3}, {"1BS2.5E", -2}, {"7E", 7}};
    for (const Case& c : cases) {
        int value = 0;
        QTimer::singleShot(0, [&] { Press(pad, c.keys); });
        EXPECT_TRUE(AskInteger("n", value, -10, 10, false)) << c.keys;
        EXPECT_EQ(value, c.expected) << c.keys;
    }
}

TEST_F(NumberPad, HiddenAskKeepsNoTraceOfTheNumber) {
    int value = 0;
    QString line;
    QTimer::singleShot(0, [&] {
        Press(pad, "4711");
        // Read before Enter is pressed, since Enter ends the ask.
        line = pad->EditLuku->text();
        Press(pad, "E");
    });
    EXPECT_TRUE(AskInteger("Personal number", value, 0, 99999, true));
    EXPECT_EQ(value, 4711);
    EXPECT_EQ(line, "****");
    // The ask itself switches the masking off when it ends; the caller has nothing to reset.
    EXPECT_FALSE(pad->Hidden());
    // The counter for the starting value is visible in ordinary asks, so the typed number must not
    // be left in it.
    EXPECT_NE(pad->CounterOrig->Value(), 4711);
    EXPECT_NE(pad->CounterOrig->Value(), 0.0 + value);
    // The next ask shows again.
    double v = 3;
    QTimer::singleShot(0, [&] {
        line = pad->EditLuku->text();
        pad->ButtonCancel->click();
    });
    AskNumber("x", v, 0, 0, 10, false);
    EXPECT_EQ(line, "3");
}

TEST_F(NumberPad, PadShownWithoutAnAskClosesItself) {
    // Shown without BeginAsk there is nothing to answer. The pad closes from the event loop and
    // not within show(), so events are processed until it is gone.
    pad->show();
    EXPECT_TRUE(vcomptest::ProcessUntil([&] { return !pad->isVisible(); }));
}

TEST_F(NumberPad, OnePadMadeByTheChosenFactory) {
    // Freeing the pad also sets FormNumerot to null, which lets the next NumberPad() call build a
    // new one.
    platform::Free(FormNumerot);
    EXPECT_EQ(FormNumerot, nullptr);
    class TSubPad : public TFormNumerot {};
    int made = 0;
    // Must be set before NumberPad() is called, because the factory is used just when no pad
    // exists. The second call below returns the same pad and made stays at 1.
    SetNumberPadFactory([&] {
        ++made;
        return new TSubPad;
    });
    TFormNumerot* p = ::NumberPad();
    EXPECT_NE(dynamic_cast<TSubPad*>(p), nullptr);
    EXPECT_EQ(::NumberPad(), p);
    EXPECT_EQ(FormNumerot, p);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(platform::Name(p), "FormNumerot");
    EXPECT_EQ(p->Caption(), "Input");
    EXPECT_EQ(platform::Owner(p), QCoreApplication::instance());
    // The digit buttons can be found by name as well as by index, and the tag holds the digit.
    EXPECT_EQ(platform::FindComponent(p, "button7"), p->Button[7]);
    EXPECT_EQ(platform::Tag(p->Button[7]), 7);
    // The fixture's pointer still refers to the freed pad, so it is moved to the new one.
    pad = p;
}

// cDesim --------------------------------------------------------------------------------

TEST(Desim, TextFollowsTheState) {
    // State is either a named constant or the number of decimals typed so far: 0 gives "12." and 3
    // gives "12.300". A fresh number goes by minDec and maxDec instead, so 12.345 with at most one
    // decimal gives 12.3. The sign is held apart from the magnitude, which lets a minus stand
    // before a zero or before nothing at all.
    struct Case {
        double magnitude;
        int state, sign, minDec, maxDec;
        const char* text;
    } cases[] = {
        {12.5, cDesim::Fresh, 1, 0, 6, "12.5"},
        {12.5, cDesim::Fresh, 1, 2, 2, "12.50"},
        {12.345, cDesim::Fresh, 1, 0, 1, "12.3"},
        {0, cDesim::Empty, 1, 0, 6, ""},
        {0, cDesim::Empty, -1, 0, 6, "-"},
        {0, cDesim::IntegerPart, 1, 0, 6, "0"},
        {0, cDesim::IntegerPart, -1, 0, 6, "-0"},
        {0, 0, -1, 0, 6, "-0."},
        {12, 0, 1, 0, 6, "12."},
        {12.3, 1, 1, 0, 6, "12.3"},
        {12.3, 3, 1, 0, 6, "12.300"},
        {-4, cDesim::IntegerPart, 1, 0, 6, "-4"},
        {123456789, cDesim::IntegerPart, 1, 0, 6, "123456789"},
    };
    for (const Case& c : cases) {
        // The limits 0 and 100 do not affect the text: -4 and 123456789 are written in full.
        cDesim d(0, c.minDec, c.maxDec, 0, 100);
        d.Magnitude = c.magnitude;
        d.State = c.state;
        d.Sign = c.sign;
        EXPECT_EQ(d.Text(), c.text) << c.magnitude << " " << c.state;
    }
}

TEST(Desim, NoMoreDecimalsThanMaxDecimals) {
    cDesim d(0, 0, 2, 0, 100);
    d.Digit(1);
    d.DecimalPoint();
    // The first two sevens are taken and the other three ignored; nothing is rounded, so the text
    // is 1.77 and not 1.78.
    for (int i = 0; i < 5; ++i) d.Digit(7);
    EXPECT_EQ(d.Text(), "1.77");
    cDesim none(0, 0, 0, 0, 100);
    none.Digit(1);
    // With no decimals allowed the point is ignored, and the 5 becomes another whole digit: 15.
    none.DecimalPoint();
    none.Digit(5);
    EXPECT_EQ(none.Text(), "15");
}
