/*
 * Checks a zoom window that edits a surface's offset and scale factors, by pressing its buttons
 * and comparing the surface's text form after each press. The fixture puts a settings store over a
 * temporary installation behind the global pointer and undoes it in reverse order, because the
 * window keeps its check box there. The presses build on one another, so each expected text
 * depends on the steps before it. Window lifetime is tested too: the window goes when it is closed
 * and when its surface is deleted.
 */
#include "linemodel/forms/vScaleZoom.h"
#include "vcomp/controls/vCheckBoxIni.h"
#include "vcomp/settings/vIniReadOrder.h"

#include "tests/common/testfiles.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The real settings store over a temporary installation.
class ZoomForm : public ::testing::Test {
protected:
    void SetUp() override {
        saved = GlobalReadOrder;
        inst = std::make_unique<testfiles::TempInstallation>("prog", "prog");
        SetWriteErrorQuestion([](const QString&) { return true; });
        store = std::make_unique<TIniReadOrder>();
        // The store is made and set up before the global points at it, so a window opened by a
        // test finds a complete store.
        UseProgramIniAsDefaultOrder(*store);
        GlobalReadOrder = store.get();
        scale.SetWidth(800);
    }
    void TearDown() override {
        // Zoom windows left open by a test go first, while the store and the surface they were
        // opened on still exist.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFormScaleZoom*>(w)) delete w;
        GlobalReadOrder = saved;
        store.reset();
        SetWriteErrorQuestion({});
        inst.reset();
    }
    std::unique_ptr<testfiles::TempInstallation> inst;
    // Not owned: the store that was current before the test, put back in TearDown.
    TIniReadOrder* saved = nullptr;
    std::unique_ptr<TIniReadOrder> store;
    TScale scale;
};

}  // namespace

TEST_F(ZoomForm, ButtonsShiftMirrorAndZoomTheSurface) {
    TFormScaleZoom* form = ShowZoom(&scale);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Caption(), QStringLiteral("SimuZoom"));
    EXPECT_EQ(ShowZoom(&scale), form);  // one window per surface
    struct Step {
        QPushButton* TFormScaleZoom::*button;
        const char* after;
    } steps[] = {
        {&TFormScaleZoom::Button1, "320.0,62.0,0.04000,0.04000"},
        {&TFormScaleZoom::Button2, "320.0,72.0,0.04000,0.04000"},
        {&TFormScaleZoom::Button3, "330.0,72.0,0.04000,0.04000"},
        {&TFormScaleZoom::Button4, "320.0,72.0,0.04000,0.04000"},
        {&TFormScaleZoom::ButtonSwap, "480.0,72.0,-0.04000,0.04000"},
        {&TFormScaleZoom::ButtonSwap, "320.0,72.0,0.04000,0.04000"},
        {&TFormScaleZoom::Button5, "320.0,72.0,0.04000,0.04800"},  // x/y = 1 off: one axis
        {&TFormScaleZoom::Button7, "320.0,72.0,0.03333,0.04800"},
        {&TFormScaleZoom::Button8, "320.0,72.0,0.04000,0.04800"},
        {&TFormScaleZoom::Button6, "320.0,72.0,0.04000,0.04000"},
    };
    // The order matters, as each press starts from the last result. Button1 takes 10 off the
    // second offset and Button2 adds it back. The swap mirrors within the width of 800: 800 - 320
    // = 480, with the sign of the first factor turned. Zooming is by 1.2: 0.04 * 1.2 = 0.048 and
    // 0.04 / 1.2 = 0.03333.
    for (const Step& s : steps) {
        (form->*s.button)->click();
        EXPECT_EQ(scale.GetAsString(), QString::fromLatin1(s.after)) << (form->*s.button)->objectName().toStdString();
    }
}

TEST_F(ZoomForm, XY1EqualisesTheAxesAndZoomsBoth) {
    TFormScaleZoom* form = ShowZoom(&scale);
    // The axes start unequal and with opposite signs. Checking the box gives y the size of x but
    // keeps its sign, so 0.02 becomes 0.05; Button5 then takes both to 0.06.
    scale.Fac()->SetXY(-0.05, 0.02);
    form->CheckBoxXY1->SetChecked(true);
    EXPECT_EQ(scale.GetAsString(), QStringLiteral("320.0,72.0,-0.05000,0.05000"));
    form->Button5->click();
    EXPECT_EQ(scale.GetAsString(), QStringLiteral("320.0,72.0,-0.06000,0.06000"));
    form->Button7->click();
    EXPECT_EQ(scale.GetAsString(), QStringLiteral("320.0,72.0,-0.05000,0.05000"));
    // The box keeps its state in the form's section.
    EXPECT_EQ(store->ReadString("", "FormScaleZoom-Params", "CheckBoxXY1", "<none>"), QStringLiteral("1"));
}

TEST_F(ZoomForm, ClosingFreesTheWindowAndAFreedSurfaceClosesIt) {
    QPointer<TFormScaleZoom> form = ShowZoom(&scale);
    form->ButtonOK->click();
    // No event loop runs here, so the deferred deletion has to be delivered by hand before the
    // pointer can turn null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());

    auto* other = new TScale;
    QPointer<TFormScaleZoom> second = ShowZoom(other);
    delete other;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(ShowZoom(nullptr), nullptr);
}
