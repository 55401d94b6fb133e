// The security editor: the test level, quick keys, containers lowered, and
// what closing it gives back.
#include "tests/vcomp/widgetapp.h"

#include "platform/ui/form.h"
#include "vcomp/controls/vCheckBoxIni.h"
#include "vcomp/security/forms/vFormSecurity.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

namespace {

// Named FormA so that its requirements are stored under Security-FormA. Button3 sits inside Panel1
// to exercise the container rule, Button2 directly on the form.
class TEditorTestForm : public platform::TForm {
public:
    TEditorTestForm() {
        platform::SetName(this, "FormA");
        Panel1 = platform::NewComponent<QWidget>(this, "Panel1", this);
        Button3 = platform::NewComponent<QPushButton>(this, "Button3", Panel1);
        Button2 = platform::NewComponent<QPushButton>(this, "Button2", this);
    }
    QWidget* Panel1;
    QPushButton *Button3, *Button2;
};

class SecurityEditor : public vcomptest::ComponentTest {
protected:
    void SetUp() override {
        vcomptest::ComponentTest::SetUp();
        if (!inst) return;
        control = std::make_unique<TSecurityControl>();
        form.reset(platform::NewForm<TEditorTestForm>(qApp));
        control->ApplyToForms();
        auto* sf = qobject_cast<TSecurityForForm*>(platform::FindComponent(form.get(), "SecurityForForm"));
        ASSERT_NE(sf, nullptr);
        // Entries exist only once ApplyToForms has run, so the levels are set after it. The panel
        // and Button3 need 3, Button2 needs 2, and the user's 4 starts with all of them enabled.
        sf->ItemOf(form->Panel1)->SetLevel(3);
        sf->ItemOf(form->Button3)->SetLevel(3);
        sf->ItemOf(form->Button2)->SetLevel(2);
        control->SetUserSecurityLevel(4);
    }
    // The editor works on the form and the control, so it goes first. The QPointer is null if the
    // window was never opened or is already gone, and deleting null does nothing.
    void TearDown() override {
        delete editor.data();
        form.reset();
        control.reset();
        vcomptest::ComponentTest::TearDown();
    }
    void Open() {
        editor = ShowSecurityEditor(control.get(), false);
        ASSERT_NE(editor.data(), nullptr);
        ASSERT_GE(editor->ListBoxForms->count(), 1);
        // Other forms may be listed too, so the row is looked up by exact name instead of assumed
        // to be the first.
        const auto found = editor->ListBoxForms->findItems("FormA", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        editor->ChooseForm(editor->ListBoxForms->row(found.first()));
    }
    // Maps a component to its grid row through the entry behind each row; -1 means that it is not
    // listed.
    int RowOf(QObject* c) {
        for (int r = 0; r < editor->StringGridControls->rowCount(); ++r)
            if (editor->RowItem(r)->ItemToControl() == c) return r;
        return -1;
    }

    std::unique_ptr<TSecurityControl> control;
    std::unique_ptr<TEditorTestForm> form;
    QPointer<TFormSecurity> editor;
};

TEST_F(SecurityEditor, ATestLevelShowsLessWhileOpenAndClosingRestoresTheUsersLevel) {
    Open();
    // A test level replaces the user's only downwards. At 2, Button3 with 3 goes off and Button2
    // with 2 stays on; 9 is capped at the user's 4.
    editor->SetTestLevel(2);
    EXPECT_FALSE(form->Button3->isEnabled());
    EXPECT_TRUE(form->Button2->isEnabled());
    editor->SetTestLevel(9);
    EXPECT_EQ(control->AppliedLevel(), 4) << "a test level never shows more than the user's";
    editor->SetTestLevel(2);
    control->SetUserSecurityLevel(3);  // another user logged in meanwhile
    // Closing clears the test level to -1, meaning none, and applies the level current at that
    // moment: 3, not the 4 that held when the editor opened. Button3 needs 3 and comes back on.
    delete editor.data();
    EXPECT_EQ(control->TestLevel(), -1);
    EXPECT_EQ(control->AppliedLevel(), 3);
    EXPECT_TRUE(form->Button3->isEnabled());
}

TEST_F(SecurityEditor, QuickKeysSetAndSaveTheLevel) {
    Open();
    editor->SetTestLevel(-1);
    editor->SelectRow(RowOf(form->Button2));
    EXPECT_FALSE(editor->QuickKey('7')) << "nothing happens while no quick box is ticked";
    editor->CBQuickLevel->SetChecked(true);
    struct {
        QChar key;
        QString text;
    } steps[] = {{'7', "7;0"}, {' ', "0;0"}, {'-', "-1;0"}};
    // The steps act on the same entry in turn. With just the level box ticked, the visibility
    // stays 0 throughout, and each accepted key is saved at once.
    for (const auto& s : steps) {
        EXPECT_TRUE(editor->QuickKey(s.key));
        EXPECT_EQ(control->SecurityFile()->ReadString("Security-FormA", "Button2", ""), s.text);
    }
    EXPECT_FALSE(editor->QuickKey('x'));
}

TEST_F(SecurityEditor, TypedLevelAndVisibilityCellsAreTakenAsIntegers) {
    Open();
    editor->SetTestLevel(-1);
    const int row = RowOf(form->Button2);
    editor->SelectRow(row);
    // Column 3 is the level and column 4 the visibility. The cases build on each other: 5;0, then
    // 5;7, unchanged after "x", and finally 1;7, so their order matters.
    struct Case {
        int column;
        const char* typed;
        const char* stored;
    } cases[] = {
        {3, "5", "5;0"},
        {4, "7", "5;7"},
        {3, "x", "5;7"},  // not a number: the old value stays
        {3, " 1 ", "1;7"},
    };
    for (const Case& c : cases) {
        // Setting the text makes the table signal a change, just as typing does, and the file must
        // hold the result by the time the call returns.
        editor->StringGridControls->item(row, c.column)->setText(c.typed);
        EXPECT_EQ(control->SecurityFile()->ReadString("Security-FormA", "Button2", ""), c.stored) << c.typed;
    }
    EXPECT_EQ(editor->StringGridControls->item(row, 3)->text(), "1") << "the row shows what was taken";
    EXPECT_FALSE(editor->StringGridControls->item(row, 0)->flags() & Qt::ItemIsEditable) << "names are not typed";
}

TEST_F(SecurityEditor, ALevelBelowItsPanelsLowersThePanel) {
    Open();
    editor->SelectRow(RowOf(form->Button3));
    editor->CBQuickLevel->SetChecked(true);
    // Button3 drops from 3 to 1, below its panel's 3. The quick key must lower the panel as well
    // and save both, without a separate call.
    ASSERT_TRUE(editor->QuickKey('1'));
    auto* sf = qobject_cast<TSecurityForForm*>(platform::FindComponent(form.get(), "SecurityForForm"));
    EXPECT_EQ(sf->ItemOf(form->Panel1)->Level(), 1);
    EXPECT_EQ(control->SecurityFile()->ReadString("Security-FormA", "Panel1", ""), "1;0");
}

TEST_F(SecurityEditor, OpeningNeedsTheEditorsLevel) {
    // Level 3 is refused with a null result and 4 is enough. A second call while the editor exists
    // returns the same window.
    control->SetUserSecurityLevel(3);
    EXPECT_EQ(ShowSecurityEditor(control.get(), false), nullptr);
    control->SetUserSecurityLevel(4);
    editor = ShowSecurityEditor(control.get(), false);
    EXPECT_NE(editor.data(), nullptr);
    EXPECT_EQ(ShowSecurityEditor(control.get(), false), editor.data()) << "made once";
    EXPECT_TRUE(editor->ButtonClose->isEnabled()) << "the editor's own controls take no part";
}

}  // namespace

namespace {

TEST_F(SecurityEditor, FindSelectsTheRowOfTheControlUnderTheNextPress) {
    form->resize(300, 200);
    form->Panel1->setGeometry(10, 10, 200, 100);
    // Relative to the panel, Button3 covers x from 10 to 90 and y from 10 to 40. The later point
    // (150, 80) is thus on the panel but clear of the button.
    form->Button3->setGeometry(10, 10, 80, 30);
    form->Button2->setGeometry(10, 150, 80, 30);
    form->show();
    Open();
    // Find hides the editor so that it does not cover the form, and waits. FindAt supplies the
    // press, ends the search and shows the editor again.
    editor->Find();
    EXPECT_TRUE(editor->Finding());
    EXPECT_FALSE(editor->isVisible());
    editor->FindAt(form->Button3->mapToGlobal(QPoint(5, 5)));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->Finding());
    ASSERT_GE(editor->SelectedRow(), 0);
    // The point lies in both the button and its panel; the innermost control wins.
    EXPECT_EQ(editor->RowItem(editor->SelectedRow())->ItemToControl(), form->Button3);
    editor->Find();
    editor->FindAt(form->Panel1->mapToGlobal(QPoint(150, 80)));
    EXPECT_EQ(editor->RowItem(editor->SelectedRow())->ItemToControl(), form->Panel1);
}

}  // namespace
