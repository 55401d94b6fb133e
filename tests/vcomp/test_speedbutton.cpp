// Picture buttons: groups, pictures from files and from the program, the
// kept choice, captions, and what they paint.
#include "vcomp/looks/vLookImages.h"
#include "vcomp/looks/vSpeedButton.h"

#include "controlstest.h"
#include "lookstest.h"

#include <QMouseEvent>
#include <QShortcutEvent>
#include <QPainter>

using controlstest::ControlsTest;
using platform::NewComponent;

namespace {

using SpeedButton = ControlsTest;

// Records its DownChanged calls as "name+" / "name-".
class TRecordingButton : public TvSpeedButton {
public:
    using TvSpeedButton::TvSpeedButton;
    // Null until a test points it at its own list; calls that come before that are dropped. The
    // button does not own the list.
    QStringList* Log = nullptr;

protected:
    // The name is read at the moment of the call, so a test sets the names before it presses
    // anything. The order of the entries is the order in which the buttons were told.
    void DownChanged(bool Down) override {
        if (Log) *Log << platform::Name(this) + (Down ? "+" : "-");
    }
};

// Sends a whole click through sendEvent, which returns after the handlers have run, so a test can
// check the result on the next line. The point (-1, -1) stands for "release where it was pressed";
// a release outside the button has to use another point, such as (-20, -20).
void Press(QWidget* w, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier,
           QPoint releaseAt = {-1, -1}) {
    const QPoint at(w->width() / 2, w->height() / 2);
    if (releaseAt == QPoint(-1, -1)) releaseAt = at;
    // Qt's buttons() tells the state after the event: a press includes the button itself, and the
    // release below passes NoButton.
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, mods);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, releaseAt, w->mapToGlobal(releaseAt), button, Qt::NoButton, mods);
    QCoreApplication::sendEvent(w, &release);
}

// A strip of Count square images of Side pixels, each a solid colour, with a
// magenta bottom-left pixel as the transparent key.
QImage Strip(int count, int side, const QList<QColor>& colours) {
    // The format has no alpha channel, so transparency has to be told by a key colour. The pixels
    // are undefined until the squares are filled, and colours needs at least count entries;
    // surplus ones are ignored.
    QImage image(count * side, side, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        // The painter lives for one square and ends with the block, so the image has no active
        // painter when the next one starts or when the key pixel is set.
        QPainter p(&image);
        p.fillRect(i * side, 0, side, side, colours[i]);
    }
    // Set after the fills, which would paint over it. For squares of 16 pixels this is pixel (0,
    // 15), in the first square.
    image.setPixelColor(0, side - 1, QColor(255, 0, 255));
    return image;
}

TEST_F(SpeedButton, PressingTheSecondOfAGroupReleasesTheFirst) {
    QWidget parent;
    QStringList log;
    auto* first = new TRecordingButton(&parent);
    auto* second = new TRecordingButton(&parent);
    auto* other = new TRecordingButton(&parent);  // another group
    platform::SetName(first, "First");
    platform::SetName(second, "Second");
    platform::SetName(other, "Other");
    // The log is attached before the group indexes are set, so a DownChanged caused by joining a
    // group would show up in the first comparison.
    for (auto* b : {first, second, other}) b->Log = &log;
    first->SetGroupIndex(1);
    second->SetGroupIndex(1);
    other->SetGroupIndex(2);
    int clicks = 0;
    second->OnClick = [&](QObject*) { ++clicks; };

    Press(first);
    Press(other);
    // Groups 1 and 2 do not affect each other: pressing Other leaves no "First-".
    EXPECT_EQ(log, QStringList({"First+", "Other+"}));
    log.clear();
    Press(second);
    EXPECT_TRUE(second->Down());
    EXPECT_FALSE(first->Down());
    EXPECT_TRUE(other->Down());
    // The released button is told before the newly pressed one. Code that reacts to DownChanged
    // can depend on this order.
    EXPECT_EQ(log, QStringList({"First-", "Second+"}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(second->State(), TvSpeedButton::bsExclusive);

    // The down one pressed again changes nothing, but clicks.
    log.clear();
    // AllowAllUp is off, so a click cannot release the group's down button. OnClick runs all the
    // same, because it does not depend on a change of Down.
    Press(second);
    EXPECT_TRUE(second->Down());
    EXPECT_TRUE(log.isEmpty()) << log.join(",").toStdString();
    EXPECT_EQ(clicks, 2);
    // Released outside: no toggle, no click.
    Press(first, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    // Second is still down here. Had the release counted, the log would hold "Second-" and
    // "First+".
    EXPECT_FALSE(first->Down());
    EXPECT_TRUE(log.isEmpty());
}

// The setters must keep the same group rules as the mouse does, but without clicks.
TEST_F(SpeedButton, DownInCodeFollowsTheGroupRules) {
    QWidget parent;
    QStringList log;
    auto* a = new TRecordingButton(&parent);
    auto* b = new TRecordingButton(&parent);
    auto* loose = new TRecordingButton(&parent);
    platform::SetName(a, "A");
    platform::SetName(b, "B");
    platform::SetName(loose, "Loose");
    for (auto* x : {a, b, loose}) x->Log = &log;
    a->SetGroupIndex(3);
    b->SetGroupIndex(3);

    // The refused call leaves no log entry either; the check for an empty log below covers this
    // button too.
    loose->SetDown(true);  // no group: always up
    EXPECT_FALSE(loose->Down());
    // The second argument silences DownChanged, yet the button counts as the group's down one from
    // here on: B's turn below releases it with "A-".
    a->UpdateDown(true, true);  // quiet: no call of its own
    EXPECT_TRUE(a->Down());
    EXPECT_TRUE(log.isEmpty());
    a->SetDown(false);  // down without AllowAllUp: only another releases it
    EXPECT_TRUE(a->Down());
    b->SetDown(true);
    // The refused SetDown(false) added nothing, so the log begins with the release of A.
    EXPECT_EQ(log, QStringList({"A-", "B+"}));

    // AllowAllUp is shared by the group.
    log.clear();
    // Set on A and read from B, which is the down one at this point. Without it the SetDown(false)
    // on B would be refused, as it was for A above.
    a->SetAllowAllUp(true);
    EXPECT_TRUE(b->AllowAllUp());
    b->SetDown(false);
    EXPECT_FALSE(b->Down());
    EXPECT_EQ(log, QStringList({"B-"}));
    // Setting Down never clicks.
    int clicks = 0;
    a->OnClick = [&](QObject*) { ++clicks; };
    // The group has no down button now, so A goes down without releasing another.
    a->SetDown(true);
    EXPECT_EQ(clicks, 0);
}

TEST_F(SpeedButton, PicturesComeFromTheProgramOrFromFiles) {
    // QImage::save does not create folders, so the file is first written empty through the helper
    // and then overwritten with the image.
    testfiles::WriteBytes(inst->prog + "/buttons/start.bmp", "");
    ASSERT_TRUE(Strip(2, 16, {Qt::green, Qt::gray}).save(inst->prog + "/buttons/start.bmp"));
    ASSERT_TRUE(Strip(1, 20, {Qt::blue}).save(inst->prog + "/own.png"));
    struct Case {
        const char* source;
        QImage expected;
    };
    // A name is looked up among the program's pictures whatever its case, and a file name is taken
    // relative to the program folder, with a backslash allowed as separator. Whatever cannot be
    // found ends as the NAPITS picture, so a button is not left without a face.
    const Case cases[] = {
        {"STOP", LookImage("STOP")},
        {"stop", LookImage("STOP")},
        {"NoSuchPicture", LookImage("NAPITS")},
        {"buttons\\start.bmp", QImage(inst->prog + "/buttons/start.bmp")},
        {"start.bmp", QImage(inst->prog + "/buttons/start.bmp")},  // found under "buttons"
        {"own.png", QImage(inst->prog + "/own.png")},
        {"missing.bmp", LookImage("NAPITS")},
        {"/dev/zero.", LookImage("NAPITS")},  // not a regular file
    };
    for (const auto& c : cases) {
        // A new button for each case, so a picture that failed to load cannot be hidden by the one
        // before.
        TvSpeedButton button;
        button.SetBitFileName(c.source);
        // QImage's comparison demands equal formats, so both sides are converted and just size and
        // colours count. The size matters for start.bmp: GetGlyph gives the whole strip of 32 by
        // 16 pixels, not one image of it.
        EXPECT_EQ(button.GetGlyph().convertToFormat(QImage::Format_RGB32),
                  c.expected.convertToFormat(QImage::Format_RGB32))
            << c.source;
    }
    // No source at all: the default face when it is first painted.
    TvSpeedButton empty;
    // An empty name is kept as it is. The default picture is not written back as the name, and
    // grab() is what makes the button paint without being shown.
    empty.SetBitFileName("");
    EXPECT_EQ(empty.BitFileName(), "");
    (void)empty.grab();
    EXPECT_EQ(empty.GetGlyph(), LookImage("NAPITS"));
}

TEST_F(SpeedButton, AStripOfTwoUsesItsUpImageWhenPressedAndNoneWhenDisabled) {
    // The second image has its own colour so that the test can tell which image was painted.
    ASSERT_TRUE(Strip(2, 10, {Qt::red, Qt::blue}).save(inst->prog + "/two.bmp"));
    QWidget parent;
    parent.resize(40, 40);
    auto* button = new TvSpeedButton(&parent);
    button->resize(40, 40);
    button->SetBitFileName("two.bmp");
    // No call sets the number of images: it comes from the strip, here 20 pixels wide and 10 high,
    // so 2.
    EXPECT_EQ(button->NumGlyphs(), 2);
    // grab() paints at once, so neither a shown window nor an event loop is needed. A centred
    // glyph of 10 pixels in a button of 40 covers about 15 to 24, so (20, 20) stays inside it even
    // after a shift of one pixel.
    const auto centre = [&] { return button->grab().toImage().pixelColor(20, 20); };
    EXPECT_EQ(centre(), QColor(Qt::red));
    // Pressed: the up image (fewer than three), moved by a pixel.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), button->mapToGlobal(QPointF(20, 20)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    EXPECT_EQ(button->State(), TvSpeedButton::bsDown);
    EXPECT_EQ(centre(), QColor(Qt::red));
    // A disabled button draws no glyph at all.
    button->SetEnabled(false);
    // The button is disabled while the press is still held; the disabled state wins without a
    // release.
    EXPECT_EQ(button->State(), TvSpeedButton::bsDisabled);
    // Neither image may show: not the second of the strip, and not the first as a fallback.
    EXPECT_NE(centre(), QColor(Qt::blue));
    EXPECT_NE(centre(), QColor(Qt::red));
}

TEST_F(SpeedButton, EachStateTakesItsImageOfTheStrip) {
    struct Case {
        int count;
        TvSpeedButton::TButtonState state;
        QColor expected;
    };
    // The colours stand for positions in the strip: 0 red, 1 green, 2 blue, 3 yellow.
    const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    // Down takes image 2 and exclusive image 3, and each falls back to image 0 when the strip is
    // too short. A strip of 3 therefore gives blue for down but red for exclusive, and a strip of
    // 1 gives red for down.
    const Case cases[] = {
        {4, TvSpeedButton::bsUp, Qt::red},           {4, TvSpeedButton::bsDown, Qt::blue},
        {4, TvSpeedButton::bsExclusive, Qt::yellow}, {3, TvSpeedButton::bsExclusive, Qt::red},
        {3, TvSpeedButton::bsDown, Qt::blue},        {1, TvSpeedButton::bsDown, Qt::red},
    };
    for (const auto& c : cases) {
        // Cases with the same count write the same file again with the same content.
        const QString file = QString("%1/strip%2.bmp").arg(inst->prog).arg(c.count);
        ASSERT_TRUE(Strip(c.count, 10, colours).save(file));
        QWidget parent;
        auto* button = new TvSpeedButton(&parent);
        button->resize(40, 40);
        button->SetBitFileName(file);
        EXPECT_EQ(button->NumGlyphs(), c.count);
        // The group comes first, since SetDown is ignored on a button without one. The down state
        // below needs a press without a release, because it lasts just as long as the mouse button
        // is held.
        if (c.state == TvSpeedButton::bsExclusive) {
            button->SetGroupIndex(1);
            button->SetDown(true);
        } else if (c.state == TvSpeedButton::bsDown) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), button->mapToGlobal(QPointF(20, 20)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(button, &press);
        }
        EXPECT_EQ(button->State(), c.state);
        // One pixel right of and below the centre, which lies inside a glyph of 10 pixels whether
        // or not it is shifted by a pixel.
        EXPECT_EQ(button->grab().toImage().pixelColor(21, 21), c.expected) << c.count << " " << int(c.state);
    }
}

TEST_F(SpeedButton, TheChosenPictureIsKeptUnderButtons) {
    // Stored before the form is built, so that the choice is there when Finish loads the form.
    Put("Buttons", "ButtonStart", "STOP");
    auto form = NewForm();
    auto* start = NewComponent<TvSpeedButton>(form.get(), "ButtonStart", form.get());
    auto* fixed = NewComponent<TvSpeedButton>(form.get(), "ButtonFixed", form.get());
    auto* none = NewComponent<TvSpeedButton>(form.get(), "ButtonNone", form.get());
    // A name set before Finish is a default: the stored "STOP" replaces it on loading, and a
    // button without a stored choice keeps its default.
    start->SetBitFileName("NAPITS");  // while the form builds it: not saved
    fixed->SetBitFileName("STOP");
    none->SetIniName("-");
    none->SetAllowEdit(true);
    Finish(form.get());
    // Loading must not write, or a default would turn into a stored choice and hide a later change
    // of that default.
    EXPECT_TRUE(store->Writes.isEmpty());
    EXPECT_EQ(Stored("Buttons", "ButtonFixed"), "<none>");
    EXPECT_EQ(start->BitFileName(), "STOP");
    EXPECT_EQ(start->GetGlyph(), LookImage("STOP"));
    EXPECT_EQ(fixed->BitFileName(), "STOP");

    // Ctrl + right click on an editable button asks for a file.
    QStringList asked;
    // The hook is static and stands in for the file dialog. It holds references to this test's
    // locals, so it has to be cleared before the test ends.
    TvSpeedButton::AskGlyphFile = [&](QWidget*, const QString& current, const QString& dir) {
        asked << current + "|" + dir;
        return inst->prog + "/pics/new.bmp";
    };
    TvSpeedButton::LastGlyphDir = inst->prog;
    start->SetAllowEdit(true);
    Press(start, Qt::RightButton, Qt::ControlModifier);
    // The question gets the present name and the folder of the last choice, here joined by a bar.
    EXPECT_EQ(asked, QStringList(QString("STOP|") + inst->prog));
    EXPECT_EQ(Stored("Buttons", "ButtonStart"), inst->prog + "/pics/new.bmp");
    // The folder of the chosen file becomes the starting folder of the next question, for
    // whichever button asks.
    EXPECT_EQ(TvSpeedButton::LastGlyphDir, inst->prog + "/pics");
    // Without AllowEdit, or without Ctrl, nothing is asked.
    fixed->SetAllowEdit(false);
    Press(fixed, Qt::RightButton, Qt::ControlModifier);
    Press(start, Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(asked.size(), 1);
    // With IniName "-" the choice is not kept.
    Press(none, Qt::RightButton, Qt::ControlModifier);
    // The choice takes effect on the button itself; just the storing is left out.
    EXPECT_EQ(none->BitFileName(), inst->prog + "/pics/new.bmp");
    EXPECT_EQ(Stored("Buttons", "ButtonNone"), "<none>");
    // Both statics are shared by all buttons, so they are put back for the tests that follow.
    TvSpeedButton::AskGlyphFile = {};
    TvSpeedButton::LastGlyphDir.clear();
}

TEST_F(SpeedButton, TheCaptionsAcceleratorClicksAnEnabledButton) {
    TvSpeedButton button;
    // The C++ escape gives a backslash followed by n, the caption's own line break, not a newline
    // character. The ampersand makes G the accelerator.
    button.SetCaption("&Go\\nNow");
    int clicks = 0;
    button.OnClick = [&](QObject*) { ++clicks; };
    // The event is sent straight to the button, past Qt's shortcut map, so the button need not be
    // shown or have the focus.
    QShortcutEvent accel(QKeySequence(QStringLiteral("Alt+G")), 0);
    QCoreApplication::sendEvent(&button, &accel);
    EXPECT_EQ(clicks, 1);
    button.SetEnabled(false);
    QCoreApplication::sendEvent(&button, &accel);
    EXPECT_EQ(clicks, 1);
}

TEST_F(SpeedButton, BackColorIsTheParentsWhenNone) {
    QWidget parent;
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x10, 0x20, 0x30));
    parent.setPalette(palette);
    TvSpeedButton button(&parent);
    EXPECT_EQ(button.BkColor(), TvSpeedButton::NoColor);
    // The value has blue in the high byte and red in the low one: red 0x10, green 0x20 and blue
    // 0x30 give 0x302010. By the same order the 0x0000FF set below is pure red.
    EXPECT_EQ(button.BackColor(), 0x302010);
    button.SetBkColor(0x0000FF);
    EXPECT_EQ(button.BackColor(), 0x0000FF);
}

// Paints a button onto a light grey parent.
QImage PaintButton(const std::function<void(TvSpeedButton*)>& setup) {
    // The parent lives on the stack and deletes the button with it; what is returned is an image
    // that needs neither.
    QWidget parent;
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(212, 208, 200));
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    parent.resize(80, 80);
    auto* button = new TvSpeedButton(&parent);
    // A fixed font and a size in pixels keep the picture independent of the desktop's font and
    // resolution settings.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    button->setFont(font);
    button->SetLayout(TvSpeedButton::blGlyphTop);
    button->SetBitFileName("STOP");
    button->SetCaption("Stop\\nLine");
    // Runs after the defaults, so a test can replace the picture, the layout, the caption or the
    // size.
    setup(button);
    return parent.grab().toImage();
}

TEST_F(SpeedButton, PaintsUpDownAndDisabled) {
    const QImage up = PaintButton([](TvSpeedButton*) {});
    const QImage down = PaintButton([](TvSpeedButton* b) {
        // The group index has to be set before SetDown, which does nothing on a button without a
        // group.
        b->SetGroupIndex(1);
        b->SetDown(true);
        b->SetNormalButton(true);
    });
    const QImage disabled = PaintButton([](TvSpeedButton* b) { b->SetEnabled(false); });
    EXPECT_TRUE(lookstest::MatchesReference(up, "button_up"));
    EXPECT_TRUE(lookstest::MatchesReference(down, "button_down"));
    EXPECT_TRUE(lookstest::MatchesReference(disabled, "button_disabled"));
}

TEST_F(SpeedButton, ACaptionBreaksAtBackslashN) {
    // "Start" above "Line": the upper band has ink, and so has the lower one.
    const QImage image = PaintButton([](TvSpeedButton* b) {
        b->SetBitFileName("NAPITS");
        b->SetLayout(TvSpeedButton::blGlyphLeft);
        b->SetCaption("Start\\nLine");
        // With the glyph on the left and no margin, the text lies to the right of the picture,
        // where the ink is looked for.
        b->SetMargin(0);
        b->resize(80, 80);
    });
    const QImage oneLine = PaintButton([](TvSpeedButton* b) {
        b->SetBitFileName("NAPITS");
        b->SetLayout(TvSpeedButton::blGlyphLeft);
        b->SetCaption("StartLine");
        b->SetMargin(0);
    });
    // Lists the rows that have at least one dark pixel from column 50 on, so the picture at the
    // left does not count. The break gives one entry per row, and the rows come in rising order:
    // first() is the top and last() the bottom.
    const auto inkRows = [](const QImage& im) {
        QList<int> rows;
        for (int y = 0; y < im.height(); ++y)
            for (int x = 50; x < im.width(); ++x)
                if (qGray(im.pixel(x, y)) < 80) {
                    rows << y;
                    break;
                }
        return rows;
    };
    const QList<int> two = inkRows(image);
    const QList<int> one = inkRows(oneLine);
    // Asserted, because first() and last() may not be called on an empty list.
    ASSERT_FALSE(two.isEmpty());
    ASSERT_FALSE(one.isEmpty());
    // If the single line has ink in rows 30 to 38, its span is 8 and the two lines have to span
    // more than 16.
    EXPECT_GT(two.last() - two.first(), 2 * (one.last() - one.first()));
}

}  // namespace
