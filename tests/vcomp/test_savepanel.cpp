/*
 * Checks a save panel and a track bar on forms built by the shared fixture. A panel loads its
 * caption from the store when Finish runs on the form, reports each change through AfterChange,
 * and writes back either at once or when it is destroyed, depending on AutoSave. Values must
 * therefore be put in the store before Finish, and writes are counted only after it.
 */
#include "vcomp/controls/vSavePanel.h"
#include "vcomp/controls/vTrackBar.h"

#include "controlstest.h"

#include <QMouseEvent>

using controlstest::ControlsTest;
using platform::NewComponent;

namespace {

using SavePanel = ControlsTest;
using TrackBar = ControlsTest;

}  // namespace

TEST_F(SavePanel, LoadsItsCaptionAndSavesWhenFreed) {
    // The key is the component's name without its "SavePanel" prefix: SavePanelRoll reads and
    // writes Roll in the section FormTest-Params.
    Put("FormTest-Params", "Roll", "R-1002");
    auto form = NewForm();
    auto* panel = NewComponent<TSavePanel>(form.get(), "SavePanelRoll", form.get());
    QStringList changes;
    panel->AfterChange = [&](QObject* sender) {
        EXPECT_EQ(sender, panel);
        changes << panel->Caption();
    };
    Finish(form.get());
    EXPECT_EQ(panel->Caption(), "R-1002");
    EXPECT_EQ(changes, QStringList("R-1002"));

    // AutoSave is off: a caption is saved when the panel goes.
    panel->SetCaption("  R-1003 ");
    EXPECT_TRUE(store->Writes.isEmpty()) << store->Writes.join(" ; ").toStdString();
    EXPECT_EQ(changes.last(), "  R-1003 ");
    EXPECT_EQ(panel->GetAsString(), "R-1003");
    // Freeing the form frees the panel with it, which triggers the one write. The stored text is
    // the trimmed one, although the caption kept its blanks; panel dangles from here on.
    form.reset();
    EXPECT_EQ(store->Writes, QStringList("FormTest-Params|Roll=R-1003"));
}

TEST_F(SavePanel, WithAutoSaveEveryCaptionIsSaved) {
    auto form = NewForm();
    auto* panel = NewComponent<TSavePanel>(form.get(), "SavePanelOrder", form.get());
    panel->Ini()->SetAutoSave(true);
    panel->SetCaption("built");  // while the form is built: not saved
    Finish(form.get());
    EXPECT_TRUE(store->Writes.isEmpty());
    // Only the blank is dropped on saving. The leading zeros survive because the value is handled
    // as text, not as a number.
    panel->SetAsString(" 000123");
    EXPECT_EQ(panel->Caption(), " 000123");
    EXPECT_EQ(store->Writes, QStringList("FormTest-Params|Order=000123"));
}

TEST_F(SavePanel, DefaultLook) {
    TSavePanel panel;
    EXPECT_EQ(panel.Color(), 0x80FFFF);
    EXPECT_EQ(panel.BevelInner(), TSavePanel::bvLowered);
    EXPECT_EQ(panel.BevelOuter(), TSavePanel::bvRaised);
    EXPECT_EQ(panel.BevelWidth(), 4);
    EXPECT_EQ(panel.Alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_FALSE(panel.Ini()->AutoSave());
    // Painted in its colour (BGR 80FFFF: a light yellow) inside its bevels.
    panel.resize(100, 30);
    const QImage image = panel.grab().toImage();
    // The middle of a 100 by 30 panel lies well inside the bevels, so the pixel shows the plain
    // fill.
    EXPECT_EQ(image.pixelColor(50, 15), QColor(0xFF, 0xFF, 0x80));
}

TEST_F(TrackBar, PublishesTheMouseUp) {
    TvTrackBar bar;
    bar.resize(200, 30);
    bar.setRange(0, 100);
    QList<QPoint> ups;
    bar.OnMouseUp = [&](QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
        EXPECT_EQ(sender, &bar);
        EXPECT_EQ(button, Qt::LeftButton);
        EXPECT_EQ(shift, Qt::ShiftModifier);
        ups << QPoint(x, y);
    };
    const QPoint at(150, 15);
    QMouseEvent press(QEvent::MouseButtonPress, at, bar.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::ShiftModifier);
    QCoreApplication::sendEvent(&bar, &press);
    EXPECT_TRUE(ups.isEmpty());
    // On release the button appears as the cause but no longer among the buttons held, hence
    // NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::ShiftModifier);
    QCoreApplication::sendEvent(&bar, &release);
    EXPECT_EQ(ups, QList<QPoint>({at}));
    EXPECT_TRUE(platform::SetPropByName(&bar, "Position", 40));
    EXPECT_EQ(bar.value(), 40);
}
