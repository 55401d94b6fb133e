/*
 * Checks a check box whose state is tied to a settings store, from loading and clicking to saving,
 * captions and writes from a worker thread. A test builds a form with NewForm, makes the box on it
 * and calls Finish, which is when the stored text is read; anything to be loaded must be Put
 * before that. Results are then compared in four places: the box's own State, the check state Qt
 * shows, the texts the change hook received and the writes the store recorded. Put clears the
 * recorded writes, so those left come from the box. Worker writes change State at once, but the
 * shown state, hook and click follow when posted events are delivered.
 */
#include "vcomp/controls/vCaptionName.h"
#include "vcomp/controls/vCheckBoxIni.h"

#include "controlstest.h"

#include <QCoreApplication>

#include <atomic>
#include <thread>

using controlstest::ControlsTest;
using platform::NewComponent;

namespace {

// Records what the change hook is told. The hook is a global that captures this fixture, so
// TearDown empties it before the fixture goes; otherwise a later change would call into a dead
// object.
class CheckBoxIni : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        CheckBoxChangeHook = [this](const QString& text) { hooked << text; };
    }
    void TearDown() override {
        CheckBoxChangeHook = {};
        ControlsTest::TearDown();
    }
    QStringList hooked;
};

}  // namespace

// Numbers outside the range go to the nearest end: 7 loads as grayed and -3 as unchecked. Text
// that is not wholly a number, such as "1x", loads as unchecked, and so does an empty one.
TEST_F(CheckBoxIni, StoredTextLoadsAsAState) {
    struct Case {
        const char* stored;
        TCheckBoxIni::TCheckBoxState state;
    } cases[] = {
        {"0", TCheckBoxIni::cbUnchecked}, {"1", TCheckBoxIni::cbChecked},    {"2", TCheckBoxIni::cbGrayed},
        {"7", TCheckBoxIni::cbGrayed},    {"-3", TCheckBoxIni::cbUnchecked}, {"a", TCheckBoxIni::cbUnchecked},
        {"", TCheckBoxIni::cbUnchecked},  {"1x", TCheckBoxIni::cbUnchecked},
    };
    for (const Case& c : cases) {
        // The section is the form's name with "-Params", and the key is the box's name without its
        // leading "CheckBoxIni".
        Put("FormTest-Params", "UsePunch", c.stored);
        auto form = NewForm();
        auto* box = NewComponent<TCheckBoxIni>(form.get(), "CheckBoxIniUsePunch", form.get());
        // A box that starts checked shows that a stored text also unchecks it.
        box->SetChecked(true);
        // Loading happens here and replaces the checked state set just before, without a report or
        // a write.
        Finish(form.get());
        EXPECT_EQ(box->State(), c.state) << "stored '" << c.stored << "'";
        // The states are matched case by case because the numbers differ: Qt has 1 for partially
        // checked and 2 for checked, while the box stores 1 for checked and 2 for grayed.
        EXPECT_EQ(int(box->checkState()), int(c.state == TCheckBoxIni::cbGrayed    ? Qt::PartiallyChecked
                                              : c.state == TCheckBoxIni::cbChecked ? Qt::Checked
                                                                                   : Qt::Unchecked))
            << "shown for stored '" << c.stored << "'";
        EXPECT_EQ(box->GetAsString(), QString::number(int(c.state)));
        // The load itself is no change of anyone's making.
        EXPECT_TRUE(hooked.isEmpty()) << hooked.join(" ; ").toStdString();
        EXPECT_TRUE(store->Writes.isEmpty()) << store->Writes.join(" ; ").toStdString();
        // The list lasts through all rows, so an unexpected report in one must not fail the rows
        // after it.
        hooked.clear();
    }
}

// One real change gives exactly one hook text, one write and one click, whether it comes from the
// user or from code.
TEST_F(CheckBoxIni, TickingReportsTheChangeAndSavesIt) {
    auto form = NewForm("FormV3700");
    // The name doesn't begin with "CheckBoxIni", so nothing is cut and the whole name serves as
    // the key.
    auto* box = NewComponent<TCheckBoxIni>(form.get(), "CBUsePunch", form.get());
    int clicks = 0;
    box->OnClick = [&](QObject* sender) {
        EXPECT_EQ(sender, box);
        ++clicks;
    };
    Finish(form.get());
    form->show();

    box->click();  // what a mouse click or the space key does
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(hooked, QStringList("CBUsePunch : 0 -> 1"));
    EXPECT_EQ(store->Writes, QStringList("FormV3700-Params|CBUsePunch=1"));
    EXPECT_EQ(clicks, 1);

    // Setting the state in code is a click too; setting it again is none.
    box->SetChecked(false);
    // Already unchecked, so this call adds nothing: the click, the first SetChecked and
    // SetAsString make the three changes counted below.
    box->SetChecked(false);
    box->SetAsString("2");
    EXPECT_EQ(hooked, QStringList({"CBUsePunch : 0 -> 1", "CBUsePunch : 1 -> 0", "CBUsePunch : 0 -> 2"}));
    EXPECT_EQ(store->Writes, QStringList({"FormV3700-Params|CBUsePunch=1", "FormV3700-Params|CBUsePunch=0",
                                          "FormV3700-Params|CBUsePunch=2"}));
    EXPECT_EQ(clicks, 3);

    // Without a hook the change is still saved.
    CheckBoxChangeHook = {};
    box->SetChecked(true);
    EXPECT_EQ(Stored("FormV3700-Params", "CBUsePunch"), "1");
}

// With grayed allowed, a click goes from unchecked to grayed, to checked and back to unchecked.
// Without it a click just toggles, and a box that is grayed all the same becomes checked.
TEST_F(CheckBoxIni, ClicksCycleAsTheFormLibrarysDo) {
    struct Case {
        bool allowGrayed;
        TCheckBoxIni::TCheckBoxState from, to;
    } cases[] = {
        {false, TCheckBoxIni::cbUnchecked, TCheckBoxIni::cbChecked},
        {false, TCheckBoxIni::cbChecked, TCheckBoxIni::cbUnchecked},
        {false, TCheckBoxIni::cbGrayed, TCheckBoxIni::cbChecked},
        {true, TCheckBoxIni::cbUnchecked, TCheckBoxIni::cbGrayed},
        {true, TCheckBoxIni::cbGrayed, TCheckBoxIni::cbChecked},
        {true, TCheckBoxIni::cbChecked, TCheckBoxIni::cbUnchecked},
    };
    for (const Case& c : cases) {
        auto form = NewForm();
        auto* box = NewComponent<TCheckBoxIni>(form.get(), "CheckBoxIniMode", form.get());
        box->SetAllowGrayed(c.allowGrayed);
        Finish(form.get());
        // Code may set grayed even where clicks can't reach it, as the third row needs.
        box->SetState(c.from);
        // SetState may itself have been reported; dropping that leaves the click's report alone in
        // the list.
        hooked.clear();
        box->click();
        EXPECT_EQ(box->State(), c.to) << "from " << c.from << " grayed allowed " << c.allowGrayed;
        EXPECT_EQ(hooked, QStringList(QString("CheckBoxIniMode : %1 -> %2").arg(c.from).arg(c.to)));
    }
}

TEST_F(CheckBoxIni, SavedWhenFreedOnlyWhenChanged) {
    Put("FormTest-Params", "Heat", "1");
    {
        auto form = NewForm();
        NewComponent<TvCheckBox>(form.get(), "vCheckBoxHeat", form.get());
        Finish(form.get());
    }
    // The stored 1 was loaded and not changed, so freeing the form wrote nothing.
    EXPECT_TRUE(store->Writes.isEmpty()) << store->Writes.join(" ; ").toStdString();
    {
        // AutoSave off: the click does not save; freeing does not either,
        // since SaveIfChanged follows AutoSave.
        auto form = NewForm();
        auto* box = NewComponent<TvCheckBox>(form.get(), "vCheckBoxHeat", form.get());
        box->Ini()->SetAutoSave(false);
        Finish(form.get());
        box->SetChecked(false);
    }
    EXPECT_TRUE(store->Writes.isEmpty()) << store->Writes.join(" ; ").toStdString();
    {
        // Changed while its form was being built: kept when freed.
        auto form = NewForm();
        auto* box = NewComponent<TvCheckBox>(form.get(), "vCheckBoxCool", form.get());
        box->SetChecked(true);
        Finish(form.get());
        EXPECT_TRUE(store->Writes.isEmpty());
        // With AutoSave off the change to 0 isn't written at once. Turning it on again before the
        // block ends lets the pending change be kept, so the store sees a single write of 0 and
        // not the 1 set during building.
        box->Ini()->SetAutoSave(false);
        box->SetChecked(false);
        box->Ini()->SetAutoSave(true);
    }
    // The key stem is the class's own: "vCheckBox" is cut from the name.
    EXPECT_EQ(store->Writes, QStringList("FormTest-Params|Cool=0"));
}

// A caption follows the name as long as it was made from it. "Heat" is the tail of "CBHeat", so a
// rename to "CBCool" keeps the prefix "CB" and gives "Cool"; a rename to "Other" lacks that prefix
// and leaves "Heat". A caption beginning with the class's own stem loses the stem, and other
// wording, such as "Cooling", stays.
TEST_F(CheckBoxIni, CaptionFollowsTheName) {
    struct Case {
        const char* className;
        const char* oldName;
        const char* newName;
        const char* text;
        const char* expected;
    } cases[] = {
        {"TCheckBoxIni", "", "CheckBoxIniUsePunch", "", "UsePunch"},
        {"TCheckBoxIni", "", "checkboxiniUsePunch", "", "UsePunch"},
        {"TCheckBoxIni", "", "CBUsePunch", "", "CBUsePunch"},
        {"TCheckBoxIni", "CheckBoxIni1", "CheckBoxIniHeat", "1", "Heat"},
        {"TCheckBoxIni", "CBHeat", "CBCool", "Heat", "Cool"},
        {"TCheckBoxIni", "CBHeat", "Other", "Heat", "Heat"},
        {"TCheckBoxIni", "Box1", "Box2", "Box1", "Box2"},
        {"TCheckBoxIni", "Box1", "Other", "CheckBoxIniHeat", "Heat"},
        {"TCheckBoxIni", "Box1", "Other", "Cooling", "Cooling"},
        {"TComboBoxIni", "", "ComboBoxIniSpeed", "", "Speed"},
        {"TvCheckBox", "", "vCheckBoxHeat", "", "Heat"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptionForNewName(c.className, c.oldName, c.newName, c.text), c.expected)
            << c.className << " '" << c.oldName << "' -> '" << c.newName << "' text '" << c.text << "'";

    // On the box itself: the name is given before the caption, which wins.
    auto form = NewForm();
    auto* box = NewComponent<TCheckBoxIni>(form.get(), "CheckBoxIniUsePunch", form.get());
    EXPECT_EQ(box->Caption(), "UsePunch");
    box->SetCaption("Use the punch");
    // A rename after the caption was set by hand: "Use the punch" is no tail of the old name, so
    // it stays.
    platform::SetName(box, "CheckBoxIniPunch2");
    EXPECT_EQ(box->Caption(), "Use the punch");
    Finish(form.get());
}

TEST_F(CheckBoxIni, WorkerWritesAreShownOnceWithTheLastState) {
    auto form = NewForm();
    auto* box = NewComponent<TCheckBoxIni>(form.get(), "CheckBoxIniRun", form.get());
    int clicks = 0;
    box->OnClick = [&](QObject*) { ++clicks; };
    Finish(form.get());

    // Many writes before the user-interface thread looks: one refresh.
    std::thread worker([box] {
        // The loop ends on unchecked (i is 9999), so grayed, set after it, is a real last change.
        for (int i = 0; i < 10000; ++i) box->SetState(i % 2 ? TCheckBoxIni::cbUnchecked : TCheckBoxIni::cbChecked);
        box->SetState(TCheckBoxIni::cbGrayed);
    });
    // join() serves no events, so whatever the worker posted is still waiting and the next two
    // lines can tell the state from its display.
    worker.join();
    EXPECT_EQ(box->State(), TCheckBoxIni::cbGrayed);  // the cell, read at once
    EXPECT_EQ(box->checkState(), Qt::Unchecked);      // not shown yet
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(clicks, 1);
    // The report runs from the last state shown to the current one, so the 10000 writes in between
    // leave no trace in the hook.
    EXPECT_EQ(hooked, QStringList("CheckBoxIniRun : 0 -> 2"));
    EXPECT_EQ(Stored("FormTest-Params", "Run"), "2");
}

// Meant to be run against real contention: the outcome checked is that both the state and its
// display settle on the worker's last write.
TEST_F(CheckBoxIni, WorkerAndUserInterfaceThreadShareTheState) {
    auto form = NewForm();
    auto* box = NewComponent<TCheckBoxIni>(form.get(), "CheckBoxIniRun", form.get());
    Finish(form.get());
    CheckBoxChangeHook = {};

    // The worker writes while the user-interface thread shows and reads.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 20000; ++i) {
            box->SetChecked(i % 3 != 0);
            (void)box->Checked();
        }
        box->SetChecked(true);
        done = true;
    });
    // Serving events inside the loop lets refreshes run while the worker is still writing, and
    // isChecked() reads the display side at the same time.
    while (!done) {
        QCoreApplication::processEvents();
        (void)box->isChecked();
    }
    worker.join();
    // The last refresh may have been posted after the loop's final round of events, so deliver it
    // before comparing.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(box->checkState(), Qt::Checked);
}
