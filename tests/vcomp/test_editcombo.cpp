/*
 * Checks how an edit and a combo box on a form load one stored value and save it again. Each test
 * builds a form with NewForm, adds the control with the form as owner, and calls Finish, which
 * loads the stored value; anything the loading depends on must be set before that. The section
 * comes from the owner's name and the key from the control's own name: EditIniSpeed on FormTest
 * uses FormTest-Params and Speed. Writes are read back from the shared store as
 * "section|key=value", so both the number and the order of saves are checked.
 */
#include "vcomp/controls/vComboBoxIni.h"
#include "vcomp/controls/vEditIni.h"

#include "controlstest.h"

#include <QWindow>

using controlstest::ControlsTest;
using platform::NewComponent;

namespace {

using EditIni = ControlsTest;
using ComboBoxIni = ControlsTest;

void DestroyWindow(controlstest::TTestForm* form) { form->DestroyWindow(); }
void CreateWindow(controlstest::TTestForm* form) { form->CreateWindow(); }

}  // namespace

TEST_F(EditIni, LoadsItsTextAndSavesEveryChange) {
    Put("FormTest-Params", "Speed", "12.5");
    auto form = NewForm();
    auto* edit = NewComponent<TEditIni>(form.get(), "EditIniSpeed", form.get());
    int changes = 0;
    // Set before Finish, so the load counts as a change too, although it writes nothing back to
    // the store.
    edit->OnChange = [&](QObject*) { ++changes; };
    Finish(form.get());
    EXPECT_EQ(edit->Text(), "12.5");
    EXPECT_TRUE(store->Writes.isEmpty()) << store->Writes.join(" ; ").toStdString();

    edit->SetText("13");
    // The same text again is no change: neither a write nor a call of OnChange follows.
    edit->SetText("13");
    edit->setText("14");  // the Qt setter is the same change
    EXPECT_EQ(store->Writes, QStringList({"FormTest-Params|Speed=13", "FormTest-Params|Speed=14"}));
    EXPECT_EQ(changes, 3);  // the load, 13, 14
    // 14 is already saved, so freeing the form must not write it a second time.
    form.reset();
    EXPECT_EQ(store->Writes.size(), 2);
}

TEST_F(EditIni, ARebuiltWindowSavesAChangeOnce) {
    auto form = NewForm();
    auto* edit = NewComponent<TEditIni>(form.get(), "EditIniName", form.get());
    Finish(form.get());
    form->show();

    // A change that its handler did not save.
    auto unsavedChange = [&](const QString& text) {
        // With AutoSave off the new text stays unsaved. Switching it on again does not write
        // either; the text waits until the window goes.
        edit->Ini()->SetAutoSave(false);
        edit->SetText(text);
        edit->Ini()->SetAutoSave(true);
    };
    unsavedChange("first");
    DestroyWindow(form.get());
    EXPECT_EQ(store->Writes, QStringList("FormTest-Params|Name=first"));
    // Nothing has changed since "first" was saved, so this second round of making and destroying
    // the window must leave one write.
    CreateWindow(form.get());
    DestroyWindow(form.get());
    CreateWindow(form.get());
    EXPECT_EQ(store->Writes.size(), 1);

    // Made again: the next change is kept when the window goes.
    unsavedChange("second");
    DestroyWindow(form.get());
    EXPECT_EQ(store->Writes, QStringList({"FormTest-Params|Name=first", "FormTest-Params|Name=second"}));
    CreateWindow(form.get());
    unsavedChange("third");
    // Here the form is freed without a DestroyWindow call first, and the waiting text must still
    // be saved.
    form.reset();
    EXPECT_EQ(store->Writes,
              QStringList({"FormTest-Params|Name=first", "FormTest-Params|Name=second", "FormTest-Params|Name=third"}));
}

TEST_F(EditIni, KeepsItsFormWhenFreedByIt) {
    auto form = NewForm();
    auto* edit = NewComponent<TEditIni>(form.get(), "EditIniName", form.get());
    Finish(form.get());
    edit->Ini()->SetAutoSave(false);
    edit->SetText("kept");
    edit->Ini()->SetAutoSave(true);
    // The form was never shown, so the save hangs on the freeing alone. The form's name must still
    // be readable at that moment, because the section is built from it.
    form.reset();
    // The section of its form, not "-Params" of a component without owner.
    EXPECT_EQ(store->Writes, QStringList("FormTest-Params|Name=kept"));
}

TEST_F(ComboBoxIni, WhatIsStoredFollowsTheStyle) {
    const QStringList items = {"Slow", "Fast", "Stop"};
    struct Case {
        TComboBoxIni::TComboBoxStyle style;
        const char* stored;
        int startIndex;
        const char* asString;  // after loading
        int itemIndex;
    } cases[] = {
        {TComboBoxIni::csDropDown, "fast", 0, "fast", 0},  // the edit text, as typed
        {TComboBoxIni::csDropDown, "Medium", 0, "Medium", 0},
        {TComboBoxIni::csDropDown, "", 0, "", 0},
        {TComboBoxIni::csDropDownList, "fast", 0, "Fast", 1},
        {TComboBoxIni::csDropDownList, "STOP", -1, "Stop", 2},
        {TComboBoxIni::csDropDownList, "Medium", 2, "Stop", 2},  // gone from the list: kept
        {TComboBoxIni::csDropDownList, "Medium", -1, "", -1},
        {TComboBoxIni::csSimple, "slow", 2, "Slow", 0},
        {TComboBoxIni::csSimple, "Medium", 1, "Fast", 1},
        {TComboBoxIni::csOwnerDrawFixed, "fast", 0, "Fast", 1},
        {TComboBoxIni::csOwnerDrawVariable, "Medium", 1, "Fast", 1},
    };
    // csDropDown takes the stored text as it is and leaves the index alone: "fast" keeps index 0
    // although item 1 is "Fast". The other styles look for an item without regard to case, so
    // "STOP" gives item 2 with the list's spelling, "Stop". Without a match the start index stays.
    for (const Case& c : cases) {
        Put("FormTest-Params", "Speed", c.stored);
        auto form = NewForm();
        auto* combo = NewComponent<TComboBoxIni>(form.get(), "ComboBoxIniSpeed", form.get());
        combo->SetStyle(c.style);
        combo->SetItems(items);
        combo->SetItemIndex(c.startIndex);
        Finish(form.get());
        EXPECT_EQ(combo->GetAsString(), c.asString) << "style " << c.style << " stored '" << c.stored << "'";
        EXPECT_EQ(combo->ItemIndex(), c.itemIndex) << "style " << c.style << " stored '" << c.stored << "'";
        EXPECT_TRUE(store->Writes.isEmpty()) << store->Writes.join(" ; ").toStdString();
        // Freed before the list is cleared, so a write made on the way out cannot reach the next
        // row's check.
        form.reset();
        store->Writes.clear();
    }
}

TEST_F(ComboBoxIni, SavesEveryChangeAndOnceWhenItsWindowGoes) {
    auto form = NewForm();
    auto* combo = NewComponent<TComboBoxIni>(form.get(), "ComboBoxIniMode", form.get());
    combo->SetStyle(TComboBoxIni::csDropDownList);
    combo->SetItems({"Single run", "Batch run"});
    Finish(form.get());
    form->show();
    EXPECT_EQ(combo->ItemIndex(), -1);

    combo->SetItemIndex(1);
    combo->SetAsString("single run");
    // No item has this text, so nothing is saved. "single run" above did match, and was saved in
    // the list's spelling.
    combo->SetAsString("Nothing");
    EXPECT_EQ(store->Writes, QStringList({"FormTest-Params|Mode=Batch run", "FormTest-Params|Mode=Single run"}));

    combo->Ini()->SetAutoSave(false);
    combo->SetItemIndex(1);
    combo->Ini()->SetAutoSave(true);
    DestroyWindow(form.get());
    DestroyWindow(form.get());
    form.reset();
    EXPECT_EQ(store->Writes, QStringList({"FormTest-Params|Mode=Batch run", "FormTest-Params|Mode=Single run",
                                          "FormTest-Params|Mode=Batch run"}));
}

TEST_F(ComboBoxIni, DropDownTextFollowsTheName) {
    auto form = NewForm();
    auto* combo = NewComponent<TComboBoxIni>(form.get(), "ComboBoxIniSpeed", form.get());
    EXPECT_EQ(combo->Text(), "Speed");
    // Until a text is set, the text is the name without its ComboBoxIni prefix and changes with
    // it. After SetText("12") a new name leaves it alone.
    platform::SetName(combo, "ComboBoxIniFeed");
    EXPECT_EQ(combo->Text(), "Feed");
    combo->SetText("12");
    platform::SetName(combo, "ComboBoxIniRate");
    EXPECT_EQ(combo->Text(), "12");
    Finish(form.get());
}

TEST_F(EditIni, FollowsTheWindowOfTheFormItMovesTo) {
    auto form = NewForm();
    auto* edit = NewComponent<TEditIni>(form.get(), "EditIniName", form.get());
    Finish(form.get());
    form->show();
    auto other = NewForm("FormOther");
    Finish(other.get());
    other->show();
    // Changes the Qt parent but not the owner: the window that triggers the save is now the other
    // form's, while the section still comes from the first.
    edit->setParent(other.get());

    edit->Ini()->SetAutoSave(false);
    edit->SetText("moved");
    edit->Ini()->SetAutoSave(true);
    DestroyWindow(form.get());  // the old form's window: nothing
    EXPECT_TRUE(store->Writes.isEmpty()) << store->Writes.join(" ; ").toStdString();
    DestroyWindow(other.get());
    // Still its owner's section: the owner did not change.
    EXPECT_EQ(store->Writes, QStringList("FormTest-Params|Name=moved"));
    // Locals are freed in reverse order, so without this line the Qt parent would go before the
    // owner.
    form.reset();
}
