// Round LEDs: the settings line, the value and blink rules, the palettes and
// the colour dialog.
#include "vcomp/looks/vRndLed.h"
#include "vcomp/looks/vRndLedColor.h"
#include "vcomp/looks/vAskColor.h"

#include "controlstest.h"
#include "lookstest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <QApplication>
#include <QTimer>

using controlstest::ControlsTest;
using platform::NewComponent;

namespace {

using RndLed = ControlsTest;

// The lamp has a timer child only while it blinks, so a null result means no blinking and not just
// a stopped timer.
QTimer* BlinkTimer(TvRndLed* led) { return led->findChild<QTimer*>(); }

// Sends the events straight to the widget, which need not be shown. The release reports no buttons
// held, as the button is already up by then. Delivery is synchronous: if the click opens a modal
// dialog, this returns only after the dialog has closed.
void Click(QWidget* w, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPoint at(w->width() / 2, w->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, mods);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), button, Qt::NoButton, mods);
    QCoreApplication::sendEvent(w, &release);
}

TEST_F(RndLed, ALineSetsPeriodAndColours) {
    // The fields are the period in milliseconds, then the on, off and negative colours. Colours
    // have blue in the high byte, so $0000FF is red and $FF0000 is blue.
    Put("Leds", "LedRun", "500,$0000FF,$000080,$FF0000");
    // A negative period means a steady light.
    Put("Leds", "LedIdle", "-1000");
    auto form = NewForm();
    auto* run = NewComponent<TvRndLed>(form.get(), "LedRun", form.get());
    auto* idle = NewComponent<TvRndLed>(form.get(), "LedIdle", form.get());
    // Set before Finish to show that a line with a period alone replaces the period, from 300 to
    // -1000, and leaves the colours.
    idle->SetLedOnColor(TvRndLed::lcLime);
    idle->SetIntBlinkRate(300);
    Finish(form.get());
    // Loading must not write back what it has just read.
    EXPECT_TRUE(store->Writes.isEmpty()) << store->Writes.join(" ; ").toStdString();

    EXPECT_EQ(run->IntBlinkRate(), 500);
    EXPECT_TRUE(run->Blinking());
    EXPECT_EQ(run->LedOnRealColor(), 0x0000FF);
    EXPECT_EQ(run->LedOffRealColor(), 0x000080);
    EXPECT_EQ(run->LedNegRealColor(), 0xFF0000);
    // Blinking is set but the value is still 0. The lamp blinks only when both a period and a
    // non-zero value call for it, so the timer appears with SetValue(1) and goes with SetValue(0).
    EXPECT_EQ(run->LedStatus(), TvRndLed::lsOff);
    run->SetValue(1);
    EXPECT_EQ(run->LedStatus(), TvRndLed::lsBlink);
    EXPECT_TRUE(run->Lit());
    ASSERT_NE(BlinkTimer(run), nullptr);
    EXPECT_EQ(BlinkTimer(run)->interval(), 500);
    EXPECT_TRUE(BlinkTimer(run)->isActive());
    run->SetValue(0);
    EXPECT_EQ(BlinkTimer(run), nullptr);

    // -1000 alone: no blinking, the colours it had stay.
    EXPECT_EQ(idle->IntBlinkRate(), -1000);
    EXPECT_FALSE(idle->Blinking());
    EXPECT_EQ(idle->LedOnRealColor(), 0x00FF00);
    idle->SetValue(1);
    EXPECT_EQ(idle->LedStatus(), TvRndLed::lsOn);
    EXPECT_EQ(BlinkTimer(idle), nullptr);
}

TEST_F(RndLed, ValueChoosesStatusAndColour) {
    TvRndLed led;
    led.SetLedOnRealColor(0x0000FF);
    led.SetLedOffRealColor(0x000080);
    led.SetLedNegRealColor(0xFF0000);
    struct Case {
        int value;
        TvRndLed::TLedStatus status;
        bool on;
        platform::TColor colour;
    };
    // Any value but 0 lights the lamp; the sign only picks the colour, so -300 looks the same as
    // -1.
    const Case cases[] = {
        {-1, TvRndLed::lsOn, true, 0xFF0000},
        {0, TvRndLed::lsOff, false, 0x000080},
        {7, TvRndLed::lsOn, true, 0x0000FF},
        {-300, TvRndLed::lsOn, true, 0xFF0000},
    };
    for (const auto& c : cases) {
        led.SetValue(c.value);
        EXPECT_EQ(led.LedStatus(), c.status) << c.value;
        EXPECT_EQ(led.LedOn(), c.on) << c.value;
        EXPECT_EQ(led.CurrentColor(), c.colour) << c.value;
    }
    // LedOn keeps a value that is already on and clears one that is not.
    led.SetValue(-4);
    // The sign survives switching on a lamp that is already lit, but not a trip through off: -4
    // becomes 0 and then 1.
    led.SetLedOn(true);
    EXPECT_EQ(led.Value(), -4);
    led.SetLedOn(false);
    EXPECT_EQ(led.Value(), 0);
    led.SetLedOn(true);
    EXPECT_EQ(led.Value(), 1);
}

TEST_F(RndLed, APeriodOfZeroNeverStartsATimer) {
    TvRndLed led;
    led.SetValue(1);
    for (int rate : {0, -0}) {
        led.SetIntBlinkRate(rate);
        EXPECT_FALSE(led.Blinking());
        EXPECT_EQ(led.LedStatus(), TvRndLed::lsOn);
        EXPECT_EQ(BlinkTimer(&led), nullptr);
    }
    // The value is still 1, so the timer starts at once.
    led.SetIntBlinkRate(250);
    ASSERT_NE(BlinkTimer(&led), nullptr);
    led.SetBlinkRate(0);  // a running blink with no period: steady light
    EXPECT_EQ(BlinkTimer(&led), nullptr);
    EXPECT_TRUE(led.Lit());
    // Asking for blinking with a period of 0 gives a steady light, as a timer without a period
    // would fire without pause.
    led.SetLedStatus(TvRndLed::lsBlink);
    EXPECT_EQ(BlinkTimer(&led), nullptr);
    EXPECT_EQ(led.LedStatus(), TvRndLed::lsOn);
    // The longest period the lamp knows.
    led.SetIntBlinkRate(INT_MIN);
    EXPECT_EQ(led.BlinkRate(), 65535);
    led.SetIntBlinkRate(100000);
    EXPECT_EQ(led.BlinkRate(), 65535);
    // The positive period above turned blinking on again, so a new length takes effect at once.
    led.SetBlinkRate(100);
    ASSERT_NE(BlinkTimer(&led), nullptr);
    EXPECT_EQ(BlinkTimer(&led)->interval(), 100);
}

TEST_F(RndLed, AutoSelectColorTakesThePairedPaletteEntry) {
    struct Case {
        bool autoSelect;
        TvRndLed::TLedOnColors on;
        TvRndLed::TLedOffColors expectedOff;
        platform::TColor onColour, offColour;
    };
    // With automatic selection the off colour is the dark partner of the on colour, lime with
    // green or blue with navy. Without it the off colour stays at its initial maroon.
    const Case cases[] = {
        {true, TvRndLed::lcLime, TvRndLed::lcGreen, 0x00FF00, 0x008000},
        {true, TvRndLed::lcBlue, TvRndLed::lcNavy, 0xFF0000, 0x800000},
        {false, TvRndLed::lcYellow, TvRndLed::lcMaroon, 0x00FFFF, 0x000080},
    };
    for (const auto& c : cases) {
        TvRndLed led;
        led.SetAutoSelectColor(c.autoSelect);
        led.SetLedOnColor(c.on);
        EXPECT_EQ(led.LedOffColor(), c.expectedOff);
        EXPECT_EQ(led.LedOnRealColor(), c.onColour);
        EXPECT_EQ(led.LedOffRealColor(), c.offColour);
    }
    TvRndLed led;
    // The pairing also works the other way on a new lamp: choosing teal as the off colour makes
    // the on colour aqua.
    led.SetLedOffColor(TvRndLed::lcTeal);
    EXPECT_EQ(led.LedOnColor(), TvRndLed::lcAqua);
    EXPECT_EQ(led.LedOnRealColor(), 0xFFFF00);
}

TEST_F(RndLed, AColourChangeSavesTheLine) {
    auto form = NewForm();
    auto* led = NewComponent<TvRndLed>(form.get(), "LedPump", form.get());
    auto* quiet = NewComponent<TvRndLed>(form.get(), "LedQuiet", form.get());
    // A name of "-" keeps the lamp out of the store.
    quiet->SetIniName("-");
    Finish(form.get());
    // One changed colour writes the whole line, so the entry also holds the initial period of
    // -1000 and the red and maroon pair.
    led->SetLedNegRealColor(0x00FFFF);
    quiet->SetLedNegRealColor(0x00FFFF);
    EXPECT_EQ(Stored("Leds", "LedPump"), "-1000,$0000FF,$000080,$00FFFF");
    EXPECT_EQ(Stored("Leds", "LedQuiet"), "<none>");
    // The same colour again writes nothing.
    store->Writes.clear();
    led->SetLedNegRealColor(0x00FFFF);
    EXPECT_EQ(Stored("Leds", "LedPump"), "-1000,$0000FF,$000080,$00FFFF");
}

TEST_F(RndLed, RightClickOpensTheDialogWhenEditable) {
    int opened = 0;
    // Counts the requests in place of opening the dialog. The hook is static and refers to a local
    // variable, so it is cleared before the test ends.
    TvRndLed::EditColors = [&](TvRndLed*) { ++opened; };
    TvRndLed led;
    int ups = 0;
    led.OnMouseUp = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++ups; };
    Click(&led, Qt::RightButton);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ups, 0);  // the click goes no further
    // With editing off the same click goes on to OnMouseUp, so each click is either a request or
    // an event and not both.
    led.SetAllowEdit(false);
    Click(&led, Qt::RightButton);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ups, 1);
    TvRndLed::EditColors = {};
}

using RndLedColor = ControlsTest;

TEST_F(RndLedColor, OpensWithTheLedsPeriodAndColoursAndOkSavesThem) {
    auto form = NewForm();
    auto* led = NewComponent<TvRndLed>(form.get(), "LedPump", form.get());
    Finish(form.get());
    led->SetLedOnRealColor(0x00FF00);
    led->SetIntBlinkRate(400);

    TFormRndLedColor dialog;
    // Copies the lamp's period and colours into the dialog's own lamps. The dialog is not shown in
    // this test, so the palette has to be made by hand.
    dialog.Edit(led);
    dialog.MakePalette();
    EXPECT_EQ(dialog.EditRate->text(), "400");
    EXPECT_EQ(dialog.vRndLedBlink->IntBlinkRate(), 400);
    EXPECT_EQ(dialog.vRndLedOn->CurrentColor(), 0x00FF00);
    EXPECT_EQ(dialog.vRndLedOff->CurrentColor(), 0x000080);
    // Two rows of eight. The tag is 100 times the row plus the column: index 11 is row 1, column
    // 3, hence 103.
    ASSERT_EQ(dialog.PaletteLamps().size(), 16);
    EXPECT_EQ(platform::Tag(dialog.PaletteLamps()[3]), 3);
    EXPECT_EQ(platform::Tag(dialog.PaletteLamps()[11]), 103);
    EXPECT_EQ(dialog.Target(), dialog.vRndLedBlink);

    // The preview as target takes a palette entry's on and off colours.
    dialog.PaletteClicked(dialog.PaletteLamps()[4]);  // blue / navy
    EXPECT_EQ(dialog.vRndLedBlink->LedOnRealColor(), 0xFF0000);
    EXPECT_EQ(dialog.vRndLedBlink->LedOffRealColor(), 0x800000);
    EXPECT_EQ(dialog.vRndLedOn->CurrentColor(), 0xFF0000);
    EXPECT_EQ(dialog.vRndLedOff->CurrentColor(), 0x800000);

    // The negative lamp as target takes one colour, and so does the preview's
    // negative colour; the preview moves to the lamp and shows its value.
    dialog.SelectTarget(dialog.vRndLedNeg);
    EXPECT_EQ(dialog.vRndLedBlink->y(), dialog.vRndLedNeg->y());
    EXPECT_EQ(dialog.vRndLedBlink->Value(), -1);
    dialog.PaletteClicked(dialog.PaletteLamps()[8 + 5]);  // row 1: purple
    EXPECT_EQ(dialog.vRndLedNeg->CurrentColor(), 0x800080);
    EXPECT_EQ(dialog.vRndLedBlink->LedNegRealColor(), 0x800080);
    EXPECT_EQ(dialog.vRndLedBlink->LedOnRealColor(), 0xFF0000);

    // A double click asks the full dialog.
    AskColor = [](QWidget*, platform::TColor& c) {
        c = 0x123456;
        return true;
    };
    dialog.LampDoubleClicked(dialog.vRndLedOff);
    AskColor = {};
    EXPECT_EQ(dialog.vRndLedBlink->LedOffRealColor(), 0x123456);

    // Nothing reaches the LED before OK.
    EXPECT_EQ(led->LedOnRealColor(), 0x00FF00);
    // OK carries the preview's period and three colours over to the lamp, which then saves them as
    // one line.
    dialog.ButtonOK->click();
    EXPECT_EQ(led->IntBlinkRate(), 400);
    EXPECT_EQ(led->LedOnRealColor(), 0xFF0000);
    EXPECT_EQ(led->LedOffRealColor(), 0x123456);
    EXPECT_EQ(led->LedNegRealColor(), 0x800080);
    EXPECT_EQ(Stored("Leds", "LedPump"), "400,$FF0000,$123456,$800080");
    // The dialog's own lamps save nothing.
    EXPECT_EQ(Stored("Leds", "vRndLedBlink"), "<none>");
    EXPECT_EQ(Stored("Leds", "vRndLedOn"), "<none>");
}

TEST_F(RndLedColor, ARateThatIsNoNumberStopsBlinking) {
    auto form = NewForm();
    auto* led = NewComponent<TvRndLed>(form.get(), "LedPump", form.get());
    Finish(form.get());
    led->SetIntBlinkRate(500);
    TFormRndLedColor dialog;
    dialog.Edit(led);
    struct Case {
        const char* text;
        int rate;
    };
    // Text that is no number counts as 0, and a negative period is kept with its sign. The final
    // "x" follows -250, so it shows that a bad text resets an earlier period and leaves 0 for
    // Apply.
    for (const Case& c : {Case{"x", 0}, Case{"", 0}, Case{"250", 250}, Case{"-250", -250}, Case{"x", 0}}) {
        dialog.EditRate->setText(c.text);
        dialog.RateEdited();
        EXPECT_EQ(dialog.vRndLedBlink->IntBlinkRate(), c.rate) << c.text;
    }
    // Selecting the preview again must not start a timer while the period is 0.
    dialog.SelectTarget(dialog.vRndLedBlink);
    EXPECT_EQ(dialog.vRndLedBlink->findChild<QTimer*>(), nullptr);
    // Only the period changed: OK keeps it all the same.
    dialog.Apply();
    EXPECT_EQ(led->IntBlinkRate(), 0);
    EXPECT_EQ(Stored("Leds", "LedPump"), "0,$0000FF,$000080,$FF0000");
}

TEST_F(RndLedColor, ARightClickRunsTheDialogModally) {
    auto form = NewForm();
    auto* led = NewComponent<TvRndLed>(form.get(), "LedPump", form.get());
    Finish(form.get());
    form->show();
    QString caption;
    // Chooses the lime pair for the preview and a period, then OK.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFormRndLedColor*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        EXPECT_EQ(dialog->PaletteLamps().size(), 16);  // made on show
        // Entry 2 is the lime and green pair; the preview is the target from the start and takes
        // both colours.
        dialog->PaletteClicked(dialog->PaletteLamps()[2]);
        dialog->EditRate->setText("750");
        dialog->RateEdited();
        dialog->ButtonOK->click();
    });
    Click(led, Qt::RightButton);
    EXPECT_EQ(caption, "Led Color");
    EXPECT_EQ(led->IntBlinkRate(), 750);
    EXPECT_EQ(led->LedOnRealColor(), 0x00FF00);
    EXPECT_EQ(led->LedOffRealColor(), 0x008000);
    EXPECT_EQ(Stored("Leds", "LedPump"), "750,$00FF00,$008000,$FF0000");
}

TEST_F(RndLed, PaintsLitUnlitAndNegative) {
    QWidget parent;
    QPalette palette;
    // A fixed grey behind the lamp keeps the desktop's own colours out of the comparison with the
    // reference pictures.
    palette.setColor(QPalette::Window, QColor(200, 200, 200));
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    parent.resize(60, 20);
    struct Case {
        const char* name;
        int value;
    };
    const Case cases[] = {{"led_lit", 1}, {"led_unlit", 0}, {"led_negative", -1}};
    for (const auto& c : cases) {
        // Made anew for each picture and destroyed before its parent, which a child on the stack
        // needs: a parent deletes the children it still has.
        TvRndLed led(&parent);
        led.SetLedNegRealColor(0xFF0000);
        led.SetValue(c.value);
        EXPECT_TRUE(lookstest::MatchesReference(lookstest::Painted(&led), c.name, 0, 0));
    }
}

}  // namespace
