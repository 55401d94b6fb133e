// Validity checks and option buttons: a window's checks decide whether OK
// and Save keep its settings; Cancel and Restore bring the kept ones back.
#include "vcomp/controls/vEditIni.h"
#include "vcomp/looks/vColorChange.h"
#include "vcomp/dialogs/vModalForm.h"
#include "vcomp/panels/vCheckLegal.h"
#include "vcomp/panels/vOptionButton.h"

#include "controlstest.h"

#include <QTimer>

using controlstest::ControlsTest;
using platform::NewComponent;

// An ini-bound edit with a colour and a check, as the program's number edits
// have them.
class TCheckedEdit : public TEditIni {
    Q_OBJECT
    Q_PROPERTY(TCheckLegal* Check READ Check)
    Q_PROPERTY(int Color READ Color WRITE SetColor)

public:
    // The check is given the edit itself, and the OnCheck handlers get back to it through
    // Control(). Check and Color are declared as Qt properties, so code that knows just a QWidget
    // can reach them by name.
    explicit TCheckedEdit(QWidget* Parent = nullptr) : TEditIni(Parent), FCheck(new TCheckLegal(this)) {}
    TCheckLegal* Check() const { return FCheck; }
    int Color() const { return FColor; }
    void SetColor(int Value) { FColor = Value; }

private:
    TCheckLegal* FCheck;
    // White is the colour that has to return once the check passes again.
    int FColor = 0xFFFFFF;
};

namespace {

class OptionButton : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // A failed assertion in the base SetUp returns from that function alone, so this one has
        // to look for itself before it goes on.
        if (!inst) return;
        // Collects the reasons in place of showing them. The hook is static and captures this
        // fixture, so TearDown must clear it before the fixture is gone.
        TOptionButton::ShowReasons = [this](QWidget*, const QString& r) { shown << r; };
    }
    void TearDown() override {
        TOptionButton::ShowReasons = {};
        ControlsTest::TearDown();
    }
    // A dialog with two checked edits: Limit must be a number below 100,
    // Name must not be empty.
    struct Dialog {
        // Only the form is owned here. The other pointers lead to parts made for that form, so
        // keep the Dialog alive while using them.
        std::unique_ptr<TModalForm> form;
        TCheckedEdit* limit;
        TCheckedEdit* name;
        TOptionButton* button;
    };
    // Builds the form, marked as loading until its parts, checks and button type are in place, and
    // then finishes and shows it. Values a test wants in the store beforehand are Put before this
    // call.
    Dialog Make(TOptionButton::TOptionButtonType type) {
        Dialog d;
        d.form = std::make_unique<TModalForm>();
        // The name decides where the edits are stored: section "FormParams-Params", one entry per
        // edit name.
        platform::SetName(d.form.get(), "FormParams");
        platform::SetLoading(d.form.get(), true);
        d.limit = NewComponent<TCheckedEdit>(d.form.get(), "EditLimit", d.form.get());
        d.name = NewComponent<TCheckedEdit>(d.form.get(), "EditName", d.form.get());
        // With automatic saving off, a stored value can be credited to the button and not to the
        // typing.
        for (auto* e : {d.limit, d.name}) e->Ini()->SetAutoSave(false);
        // toInt clears ok for an empty text or letters, so these fail along with 100 and above.
        // The reason is set on success too; it counts only while the check is illegal.
        d.limit->Check()->OnCheck = [](TCheckLegal* c) {
            bool ok = false;
            const int v = qobject_cast<QLineEdit*>(c->Control())->text().toInt(&ok);
            c->SetLegal(ok && v < 100);
            c->SetReason("Limit below 100");
        };
        d.name->Check()->OnCheck = [](TCheckLegal* c) {
            c->SetLegal(!qobject_cast<QLineEdit*>(c->Control())->text().isEmpty());
            c->SetReason("A name is needed");
        };
        // Made without a name, since SetButtonType gives it one.
        d.button = NewComponent<TOptionButton>(d.form.get(), "", d.form.get());
        d.button->setText("Button1");
        d.button->SetButtonType(type);
        Finish(d.form.get());
        d.form->show();
        return d;
    }
    QStringList shown;
};

TEST_F(OptionButton, TheTypeNamesTheButtonAndSetsADefaultCaption) {
    struct Case {
        TOptionButton::TOptionButtonType type;
        const char* caption;
        const char* name;
        const char* newCaption;
    };
    // A caption with "Button" in it, even "MyButton", counts as not chosen and gives way to the
    // type's own, while "Keep" stays. The name follows the type in each case.
    const Case cases[] = {
        {TOptionButton::obOK, "Button1", "ButtonOK", "OK"},
        {TOptionButton::obCancel, "Button2", "ButtonCancel", "Cancel"},
        {TOptionButton::obSave, "Button3", "ButtonSave", "&Save"},
        {TOptionButton::obRestore, "MyButton", "ButtonRestore", "&Restore"},
        {TOptionButton::obSave, "Keep", "ButtonSave", "Keep"},
    };
    for (const auto& c : cases) {
        TOptionButton b;
        b.setText(c.caption);
        b.SetButtonType(c.type);
        EXPECT_EQ(platform::Name(&b), c.name);
        EXPECT_EQ(b.text(), c.newCaption);
        EXPECT_EQ(b.isDefault(), c.type == TOptionButton::obOK);
    }
}

TEST_F(OptionButton, OkSavesAndClosesWhenTheChecksPass) {
    Dialog d = Make(TOptionButton::obOK);
    d.limit->setText("42");
    d.name->setText("Line 1");
    int clicked = 0;
    d.button->OnClick = [&](QObject*) { ++clicked; };
    d.button->click();
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(d.form->ModalResult(), mrOk);
    EXPECT_FALSE(d.form->isVisible());
    EXPECT_EQ(Stored("FormParams-Params", "EditLimit"), "42");
    EXPECT_EQ(Stored("FormParams-Params", "EditName"), "Line 1");
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(OptionButton, AFailingCheckKeepsTheWindowOpenAndShowsItsReason) {
    struct Case {
        bool checkAll;
        QString reasons;
    };
    // The name edit is left empty, so both checks fail. Without CheckAll the search stops at the
    // first, Limit; with it the reasons are joined by a line break.
    const Case cases[] = {{false, "Limit below 100"}, {true, "Limit below 100\nA name is needed"}};
    for (const auto& c : cases) {
        // The list belongs to the fixture and would otherwise still hold the previous case's text.
        shown.clear();
        Dialog d = Make(TOptionButton::obOK);
        d.button->SetShowReason(true);
        d.button->SetCheckAll(c.checkAll);
        d.limit->setText("500");
        d.button->click();
        EXPECT_TRUE(d.form->isVisible());
        EXPECT_EQ(d.form->ModalResult(), mrNone);
        // One list entry means one call of ShowReasons, even with two reasons.
        EXPECT_EQ(shown, QStringList(c.reasons));
        EXPECT_EQ(Stored("FormParams-Params", "EditLimit"), "<none>");
    }
}

TEST_F(OptionButton, SaveStaysOpenAndCancelAndRestoreBringTheKeptValuesBack) {
    Put("FormParams-Params", "EditLimit", "10");
    Put("FormParams-Params", "EditName", "A");
    // The three dialogs share a form name and so a section: what this one saves is what the later
    // ones go back to.
    Dialog save = Make(TOptionButton::obSave);
    save.limit->setText("20");
    save.button->click();
    EXPECT_TRUE(save.form->isVisible());
    EXPECT_EQ(Stored("FormParams-Params", "EditLimit"), "20");
    save.limit->setText("abc");  // fails its check: nothing saved
    save.button->click();
    EXPECT_EQ(Stored("FormParams-Params", "EditLimit"), "20");

    Dialog restore = Make(TOptionButton::obRestore);
    // 99 would pass its check, so the return to 20 is the work of Restore and not of a failed
    // check.
    restore.limit->setText("99");
    restore.button->click();
    EXPECT_EQ(restore.limit->text(), "20");
    EXPECT_TRUE(restore.form->isVisible());

    Dialog cancel = Make(TOptionButton::obCancel);
    cancel.name->setText("");  // checks do not matter for Cancel
    cancel.button->click();
    EXPECT_EQ(cancel.name->text(), "A");
    EXPECT_EQ(cancel.form->ModalResult(), mrCancel);
    EXPECT_FALSE(cancel.form->isVisible());
}

TEST_F(OptionButton, ShowModalAnswersTheButtonsResult) {
    Dialog d = Make(TOptionButton::obOK);
    // Make has already shown the form; it is hidden so that ShowModal opens it itself.
    d.form->hide();
    d.limit->setText("1");
    d.name->setText("x");
    // Queued first because ShowModal blocks. The click runs once the modal event loop turns.
    QTimer::singleShot(0, d.button, [&] { d.button->click(); });
    EXPECT_EQ(d.form->ShowModal(), mrOk);
    EXPECT_FALSE(d.form->isVisible());
}

TEST_F(OptionButton, ACheckColoursTheControlAndExtendsItsHintWhileIllegal) {
    QWidget parent;
    auto* edit = new TCheckedEdit(&parent);
    edit->setToolTip("Speed in m/min");
    TCheckLegal* check = edit->Check();
    check->SetWarningColor(0x0000FF);
    check->SetShowHint(true);
    QString reason = "Too fast";
    bool legal = true;
    // legal and reason are captured by reference, so changing them in the loop below steers the
    // next Check().
    check->OnCheck = [&](TCheckLegal* c) {
        c->SetLegal(legal);
        c->SetReason(reason);
    };
    struct Step {
        bool legal;
        const char* reason;
        int colour;
        const char* hint;
    };
    // The steps run in order on one edit. The second illegal step shows that the hint is built on
    // the original text: "Too slow" replaces "Too fast" and is not put in front of it. The last
    // step shows that colour and hint both return.
    const Step steps[] = {
        {true, "Too fast", 0xFFFFFF, "Speed in m/min"},
        {false, "Too fast", 0x0000FF, "Too fast Speed in m/min"},
        {false, "Too slow", 0x0000FF, "Too slow Speed in m/min"},
        {true, "", 0xFFFFFF, "Speed in m/min"},
    };
    for (const auto& s : steps) {
        legal = s.legal;
        reason = s.reason;
        EXPECT_EQ(check->Check(), s.legal);
        EXPECT_EQ(edit->Color(), s.colour) << s.reason;
        EXPECT_EQ(edit->toolTip(), s.hint) << s.reason;
    }
    // Starts with old text to show that the call empties it even when it finds no failing check.
    QString reasons = "old";
    EXPECT_EQ(CheckAllLegal(&parent, false, reasons), nullptr);  // owns nothing
    EXPECT_EQ(reasons, "");
}

}  // namespace

#include "test_optionbutton.moc"
