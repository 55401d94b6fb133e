// Colour schemes: a colour dropped or picked is remembered, saved per form
// and applied when the form is made again.
#include "vcomp/controls/vSavePanel.h"
#include "vcomp/looks/vAskColor.h"
#include "vcomp/looks/vColorChange.h"
#include "vcomp/looks/vColorPickUp.h"

#include "controlstest.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QTimer>

using controlstest::ControlsTest;
using platform::NewComponent;

namespace {

// Builds the same small form again and again under one name, so that colours saved by one instance
// are found by the next. The bundle owns the form through its unique_ptr; the panels and the
// changer are plain pointers that are valid only while the form lives.
class ColorChange : public ControlsTest {
protected:
    struct Background {
        std::unique_ptr<controlstest::TTestForm> form;
        TSavePanel* top = nullptr;
        TSavePanel* bottom = nullptr;
        TColorChange* changer = nullptr;
    };
    // Two grey panels fill y 0 to 50 and 150 to 200, which leaves the form itself bare between
    // them. The name passed in reaches the changer before Finish, because loading happens there.
    Background Make(const QString& iniName = {}) {
        Background b;
        b.form = NewForm("FormV3700Tausta");
        b.form->setGeometry(100, 100, 300, 200);
        b.top = NewComponent<TSavePanel>(b.form.get(), "PanelTop", b.form.get());
        b.top->setGeometry(0, 0, 300, 50);
        b.top->SetColor(0xC0C0C0);
        b.bottom = NewComponent<TSavePanel>(b.form.get(), "PanelBottom", b.form.get());
        b.bottom->setGeometry(0, 150, 300, 50);
        b.bottom->SetColor(0xC0C0C0);
        // The dash turns off the panels' own settings, so a colour that comes back can only have
        // been kept by the changer.
        for (auto* p : {b.top, b.bottom}) p->Ini()->SetIniName("-");
        b.changer = NewComponent<TColorChange>(b.form.get(), "ColorChangeV3700", b.form.get());
        b.changer->SetIniName(iniName);
        Finish(b.form.get());
        b.form->show();
        return b;
    }
    // Presses a palette panel and lets go over a point of the form.
    static void Drag(TColorPickUpForm* pickUp, int panel, QWidget* over, QPoint at) {
        // The index counts from 0 but the panels' names from 1: index 9 is "Panel10". The release
        // point is handed over in screen coordinates, since the target lies in another window than
        // the palette.
        TPickUpPanel* p = pickUp->Panels()[panel];
        pickUp->PanelPressed(p, Qt::LeftButton);
        pickUp->PanelReleased(p, Qt::LeftButton, over->mapToGlobal(at));
    }
};

// Follows one colour through its whole life: dropped on a panel, held unsaved, written when the
// palette closes, and loaded by a second form of the same name.
TEST_F(ColorChange, ADroppedColourIsSavedPerFormAndShownNextTime) {
    {
        Background b = Make();
        TColorPickUpForm* pickUp = b.changer->ShowPickUp(false);
        ASSERT_NE(pickUp, nullptr);
        EXPECT_EQ(platform::Name(pickUp), "ColorPickUpForm");
        EXPECT_EQ(pickUp->windowTitle(), "Drag color over component");
        ASSERT_EQ(pickUp->Panels().size(), 16);
        EXPECT_EQ(platform::Name(pickUp->Panels()[9]), "Panel10");
        // Colours are numbers with red in the lowest byte, so 0x0000FF is red and 0x00FFFF is
        // yellow.
        EXPECT_EQ(pickUp->Panels()[9]->Color(), 0x0000FF);  // red
        EXPECT_EQ(b.changer->ShowPickUp(false), pickUp);    // one at a time

        Drag(pickUp, 9, b.top, QPoint(10, 10));
        EXPECT_EQ(b.top->Color(), 0x0000FF);
        EXPECT_EQ(b.bottom->Color(), 0xC0C0C0);
        // A drop recolours the panel at once but is only remembered; the store still has no entry
        // until the palette is closed.
        EXPECT_FALSE(b.changer->Saved());
        EXPECT_EQ(Stored("FormV3700Tausta-Colors", "PanelTop"), "<none>");
        pickUp->close();  // closing saves
        EXPECT_TRUE(b.changer->Saved());
        // The changer lets go of the palette on closing, so pickUp must not be used from here on.
        EXPECT_EQ(b.changer->PickUp(), nullptr);
    }
    // Stored as hexadecimal after a "$", without leading zeros. The untouched panel gets no entry
    // at all.
    EXPECT_EQ(Stored("FormV3700Tausta-Colors", "PanelTop"), "$FF");
    EXPECT_EQ(Stored("FormV3700Tausta-Colors", "PanelBottom"), "<none>");
    Background again = Make();
    EXPECT_EQ(again.top->Color(), 0x0000FF);
    EXPECT_EQ(again.bottom->Color(), 0xC0C0C0);
    EXPECT_TRUE(again.changer->Saved());
}

TEST_F(ColorChange, AModalPaletteEndsWithEscapeAndSaves) {
    Background b = Make();
    // ShowPickUp(true) doesn't return until the palette ends, so the steps are queued first and
    // run inside its event loop.
    QTimer::singleShot(0, [&] {
        auto* pickUp = qobject_cast<TColorPickUpForm*>(QApplication::activeModalWidget());
        ASSERT_NE(pickUp, nullptr);
        Drag(pickUp, 11, b.bottom, QPoint(3, 3));  // yellow
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(pickUp, &escape);
    });
    // Null because the palette is already over when the modal call returns; the colour was saved
    // on the way out.
    EXPECT_EQ(b.changer->ShowPickUp(true), nullptr);
    EXPECT_EQ(b.bottom->Color(), 0x00FFFF);
    EXPECT_EQ(Stored("FormV3700Tausta-Colors", "PanelBottom"), "$FFFF");
    EXPECT_EQ(b.changer->PickUp(), nullptr);
}

TEST_F(ColorChange, TheFormItselfAndUnknownKeys) {
    // Three kinds of entry: the form's own colour under its own name, a panel that doesn't exist,
    // which is passed over, and a value that can't be read.
    Put("FormV3700Tausta-Colors", "FormV3700Tausta", "$FF0000");
    Put("FormV3700Tausta-Colors", "PanelGone", "$00FF00");
    Put("FormV3700Tausta-Colors", "PanelBottom", "not a colour");
    Background b = Make();
    platform::TColor colour = 0;
    ASSERT_TRUE(ControlColor(b.form.get(), colour));
    EXPECT_EQ(colour, 0xFF0000);
    EXPECT_EQ(b.bottom->Color(), 0xC0C0C0);  // an unreadable value keeps the colour
    // A drop beside every panel recolours the form, under its own name.
    TColorPickUpForm* pickUp = b.changer->ShowPickUp(false);
    // Height 100 lies between the panels, which end at 50 and begin at 150, so the drop hits the
    // form itself.
    Drag(pickUp, 2, b.form.get(), QPoint(150, 100));
    EXPECT_TRUE(ControlColor(b.form.get(), colour));
    EXPECT_EQ(colour, 0x008000);
    b.changer->SaveChanges();
    EXPECT_EQ(Stored("FormV3700Tausta-Colors", "FormV3700Tausta"), "$8000");
    // A drop outside the form changes nothing.
    Drag(pickUp, 9, b.form.get(), QPoint(-50, -50));
    EXPECT_EQ(b.top->Color(), 0xC0C0C0);
}

// With the dash the changer neither reads nor writes: the stored red isn't loaded, and after
// SaveChanges it is still there unchanged.
TEST_F(ColorChange, WithIniNameDashColoursChangeButAreNotKept) {
    Put("FormV3700Tausta-Colors", "PanelTop", "$FF");
    {
        Background b = Make("-");
        EXPECT_EQ(b.top->Color(), 0xC0C0C0);  // not loaded
        // Recolours the control and remembers the change, as a drop does, without needing a
        // palette.
        b.changer->SetColorRemember(b.top, 0x00FFFF);
        EXPECT_EQ(b.top->Color(), 0x00FFFF);
        b.changer->SaveChanges();
    }
    EXPECT_EQ(Stored("FormV3700Tausta-Colors", "PanelTop"), "$FF");
}

// AddChange answers whether anything changed. Name and section are compared ignoring case, so
// "paneltop" in "forma" with the same colour is no change, while "PANELTOP" with colour 2 updates
// the first entry in place. The same name under "FormB" is an entry of its own, which makes two.
TEST_F(ColorChange, TheChangeListKeepsOneEntryPerNameAndSection) {
    TColorChange changer;
    EXPECT_TRUE(changer.AddChange("PanelTop", "FormA", 1));
    EXPECT_FALSE(changer.AddChange("paneltop", "forma", 1));
    EXPECT_TRUE(changer.AddChange("PANELTOP", "FormA", 2));
    EXPECT_TRUE(changer.AddChange("PanelTop", "FormB", 2));
    ASSERT_EQ(changer.Changes().size(), 2u);
    EXPECT_EQ(changer.Changes()[0].Color, 2);
    // Long names are kept whole, so that they load again.
    const QString longName = QString("PanelWithAVeryLongNameIndeedBeyondThirty");
    EXPECT_TRUE(changer.AddChange(longName, "FormA", 3));
    EXPECT_EQ(changer.Changes().back().Name, longName);
}

TEST_F(ColorChange, ALongNameIsSavedUnderTheKeyItLoadsFrom) {
    const QString longName = "PanelWithAVeryLongNameIndeedBeyondThirty";
    {
        Background b = Make();
        auto* panel = NewComponent<TSavePanel>(b.form.get(), longName, b.form.get());
        panel->Ini()->SetIniName("-");
        // The panel was added after the form was finished, so nothing was loaded for it;
        // remembering a colour works all the same.
        b.changer->SetColorRemember(panel, 0x123456);
    }  // saved as the changer goes, with AutoSave
    EXPECT_EQ(Stored("FormV3700Tausta-Colors", longName), "$123456");
}

// Pressing with the right button, or with Define ticked, changes the palette panel's own colour
// instead of starting a drag, so the panel under the release point keeps its grey.
TEST_F(ColorChange, DefineOrARightPressAsksForThePanelsColour) {
    Put("ColorPickUpForm-Colors", "Panel1", "$ABCDEF");
    Background b = Make();
    TColorPickUpForm* pickUp = b.changer->ShowPickUp(false);
    EXPECT_EQ(pickUp->Panels()[0]->Color(), 0xABCDEF);  // the palette's own colours load
    int asked = 0;
    // Stands in for the colour dialog: it counts the calls and answers with a fixed colour, true
    // meaning accepted.
    AskColor = [&](QWidget*, platform::TColor& c) {
        ++asked;
        c = 0x010203;
        return true;
    };
    TPickUpPanel* p = pickUp->Panels()[3];
    pickUp->PanelPressed(p, Qt::RightButton);
    pickUp->PanelReleased(p, Qt::RightButton, b.top->mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(p->Color(), 0x010203);
    EXPECT_EQ(b.top->Color(), 0xC0C0C0);
    pickUp->Define()->setChecked(true);
    Drag(pickUp, 4, b.top, QPoint(5, 5));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(b.top->Color(), 0xC0C0C0);
    // The hook refers to the local counter, so it is emptied before the test returns.
    AskColor = {};
    pickUp->close();
    // Index 3 is "Panel4", and 0x010203 loses its leading zero in the store. The palette keeps its
    // colours in a section of its own, apart from the form's.
    EXPECT_EQ(Stored("ColorPickUpForm-Colors", "Panel4"), "$10203");
}

}  // namespace
