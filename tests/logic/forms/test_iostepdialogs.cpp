// The dialogs of the I/O and counter steps, filled and taken without their
// modal loop.
#include "formstest.h"
#include "io/v6cio.h"
#include "io/vIoBits.h"
#include "logic/forms/iostepdialogs.h"
#include "logic/iosteps.h"
#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

class IoStepDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        formstest::EnsureApp();
        InitLogicSteps();
        InitSimulatedIo();
        InstallSimulatedDriver();
        QStringList names;
        for (int k = 0; k < 48; ++k) names << QString::number(k);
        // Every other name is just its number. This one differs, so the test can tell whether a
        // step writes the bit's name or its index.
        names[4] = "4 lamp";
        ASSERT_TRUE(platform::WriteTextLines(dir.filePath("ionames.txt"), names));
        bits = std::make_unique<TvIoBits>(dir.filePath("ionames.txt"), dir.filePath("posnames.txt"));
        // Only a raw pointer is handed over; the fixture keeps the ownership, and TearDown takes
        // the pointer back before the table is destroyed.
        SetCurrentIoBits(bits.get());
    }
    void TearDown() override { SetCurrentIoBits(nullptr); }
    QTemporaryDir dir;
    std::unique_ptr<TvIoBits> bits;
};

}  // namespace

TEST_F(IoStepDialogs, TheBitListSelectsTheStepsBitAndTakesTheChosenOne) {
    TStepDoAOutOn step;
    // A name that is not in the table leaves the step unreadable, and the dialog then opens with
    // no row selected. Apply refuses until a row is chosen. Row 4 makes the step readable again,
    // with BitIndex 4 and the table's name as its text.
    step.ParseArgs("no such bit");
    ASSERT_TRUE(step.IsUnreadable());
    TFormIOStep dialog(step);
    EXPECT_EQ(dialog.Caption(), "DoAOutOn");
    EXPECT_EQ(dialog.ListBits->count(), 48);
    EXPECT_EQ(dialog.ListBits->currentRow(), -1);
    EXPECT_FALSE(dialog.Apply()) << "nothing chosen";
    dialog.ListBits->setCurrentRow(4);
    ASSERT_TRUE(dialog.Apply());
    EXPECT_FALSE(step.IsUnreadable());
    EXPECT_EQ(step.BitIndex, 4);
    EXPECT_EQ(step.ArgsText(), "4 lamp");
    TFormIOStep again(step);
    EXPECT_EQ(again.ListBits->currentRow(), 4);
}

TEST_F(IoStepDialogs, TheCounterDialogStoresRowValuePopAndMap) {
    TStepSetCnt set;
    // The text holds the value first and the row second, so 2.5 goes to EditValue and 3 to
    // EditRow. A checked Map box adds a third part, m.
    set.ParseArgs("2.5;3");
    TFormCounterStep dialog(set);
    EXPECT_EQ(dialog.Caption(), "SetCounter");
    EXPECT_EQ(dialog.EditRow->value(), 3);
    EXPECT_DOUBLE_EQ(dialog.EditValue->value(), 2.5);
    ASSERT_NE(dialog.CheckBoxMap, nullptr);
    dialog.EditRow->setValue(7);
    dialog.EditValue->setValue(4);
    dialog.CheckBoxMap->setChecked(true);
    dialog.Apply();
    EXPECT_EQ(set.ArgsText(), "4.0;7;m");

    TStepCondMove move;
    // Pop stands in the place of the value and shows as a checked box. Once it is unchecked, Apply
    // writes the number from EditValue instead, and row 2 is kept.
    move.ParseArgs("Pop;2");
    TFormCounterStep cond(move);
    EXPECT_EQ(cond.CheckBoxMap, nullptr) << "no Map for the conditions";
    EXPECT_TRUE(cond.CheckBoxPop->isChecked());
    cond.CheckBoxPop->setChecked(false);
    cond.EditValue->setValue(-12.5);
    cond.Apply();
    EXPECT_EQ(move.ArgsText(), "-12.5;2");
}
