// The users form: login, switching users, the personal-number check and its
// change, and what the users file keeps.
#include "tests/vcomp/widgetapp.h"

#include "platform/kernel/report.h"
#include "vcomp/security/core/vPersonalId.h"
#include "vcomp/controls/vDBGrid.h"
#include "vcomp/persist/vIniSave.h"
#include "vcomp/security/users/vUsers.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <optional>

namespace {

// WriteUsers turns the plain number in id into a check value made from the number, nick and name,
// so the number itself never goes into the row. An empty id leaves Passwd null.
struct UserRow {
    int nr;
    QString name, nick;
    std::optional<int> id;  // the personal number; none: no stored number
    int level;
};

// Stands in for the number pad and the message box, so a test can drive the form without anyone at
// the screen. What the form asks and says is recorded for the test to compare.
class TTestUsers : public TFormUsers {
public:
    using TFormUsers::TFormUsers;
    // Each request takes the front entry, so the order must match the order of the prompts. Once
    // the queue is empty every further request counts as cancelled, and assigning a new list drops
    // what was left over.
    std::deque<std::optional<int>> answers;  // none: the pad is cancelled
    QStringList prompts, messages;

protected:
    // Value is written only when true is returned; a cancelled request leaves the caller's
    // variable as it was.
    bool AskHiddenNumber(const QString& Prompt, int& Value) override {
        prompts << Prompt;
        if (answers.empty()) return false;
        const auto a = answers.front();
        answers.pop_front();
        if (!a) return false;
        Value = *a;
        return true;
    }
    void ShowMessage(const QString& Text) override { messages << Text; }
};

// A test writes the users file first, then calls Make, then logs in; Make gives the form only the
// path. The changes, reports, prompts and messages gathered on the way are what the tests compare.
class Users : public vcomptest::ComponentTest {
protected:
    void SetUp() override {
        vcomptest::ComponentTest::SetUp();
        // The base class skips the test when there is no widget application and leaves inst null.
        // TearDown still runs after a skip, which is why it tests inst as well.
        if (!inst) return;
        SetPersonalIdKeyFile(inst->root + "/keys/personal-ids.key");
        file = inst->prog + "/xml/users.xml";
        QDir().mkpath(inst->prog + "/xml");
        // The reporter captures this fixture, so TearDown must put the saved one back before the
        // fixture is destroyed.
        savedReporter = platform::SetErrorReporter(
            [this](const std::string&, const std::string& t) { reports << QString::fromStdString(t); });
    }
    void TearDown() override {
        // The form goes first, while the store, the key file setting and the reporter are still in
        // place. Left to the member's destructor, it would outlive the store that the base
        // TearDown destroys.
        form.reset();
        if (inst) platform::SetErrorReporter(savedReporter);
        SetPersonalIdKeyFile({});
        vcomptest::ComponentTest::TearDown();
    }
    void WriteUsers(const std::vector<UserRow>& rows) {
        platform::DataSet t;
        auto& d = t.FieldDefs();
        d.Add("Nr", platform::ftFloat);
        d.Add("Name", platform::ftString, 30);
        d.Add("Nick name", platform::ftString, 10);
        d.Add("Passwd", platform::ftFloat);
        d.Add("SecLevel", platform::ftInteger);
        t.CreateDataSet();
        for (const UserRow& r : rows) {
            t.Append();
            t.FieldByName("Nr").SetAsFloat(r.nr);
            t.FieldByName("Name").SetAsString(r.name);
            t.FieldByName("Nick name").SetAsString(r.nick);
            // The value is bound to this row's nick and name, so both must be the ones stored
            // beside it. The last argument is true here and under other.key, where the test has
            // not used that key path before; the later checks under the existing key leave it out.
            if (r.id) t.FieldByName("Passwd").SetAsFloat(*PersonalIdValue(*r.id, r.nick, r.name, true));
            t.FieldByName("SecLevel").SetAsInteger(r.level);
            t.Post();
        }
        t.SaveToFile(file, platform::pcMerged);
    }
    // Without a file at the path the form still comes up, with a default user. The callback is set
    // before any login, so changes would also count a call made by the start-up login.
    void Make() {
        form = std::make_unique<TTestUsers>(file);
        platform::FinishCreation(form.get());
        form->SetOnUserChange([this](TFormUsers*) { ++changes; });
    }
    // Moves only the cursor of the query; the logged-in user stays until OKClick accepts the row.
    // A failed assertion here ends this helper, not the calling test.
    void Select(const QString& nick) { ASSERT_TRUE(form->QueryUsers->Locate("Nick name", nick)); }
    // Login through the modal dialog: Act runs once it is open.
    bool ModalLogin(std::function<void()> Act) {
        // Login does not return while its dialog is open, so the action has to be queued
        // beforehand and run from the dialog's own event loop. The timer has the form as its
        // context and is dropped if the form is destroyed first.
        QTimer::singleShot(0, form.get(), [this, Act] {
            vcomptest::ProcessUntil([this] { return form->Modal(); });
            Act();
        });
        return form->Login();
    }

    // The first row decides how Login goes: Oper has no number and is taken at once at level 1.
    const std::vector<UserRow> openFirst{{1, "Operator", "Oper", std::nullopt, 1},
                                         {2, "The Boss", "Boss", 1234, 4},
                                         {3, "Viewer", "View", std::nullopt, 3}};
    // Here the first row has a number, so Login opens the dialog and the level stays 0 until 1234
    // is given.
    const std::vector<UserRow> lockedFirst{{1, "The Boss", "Boss", 1234, 4}, {2, "Operator", "Oper", std::nullopt, 0}};
    QString file;
    std::unique_ptr<TTestUsers> form;
    int changes = 0;
    QStringList reports;
    platform::ErrorReporter savedReporter;
};

TEST_F(Users, AFirstUserWithoutANumberLogsInWithoutADialog) {
    WriteUsers(openFirst);
    Make();
    EXPECT_TRUE(form->Login());
    EXPECT_TRUE(form->prompts.isEmpty());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->CurrentUser(), "Oper");
    EXPECT_EQ(form->GetSecurityLevel(), 1);
    EXPECT_EQ(form->Caption(), "Curent user Oper");
}

// WriteUsers is left out on purpose. The user is again Oper, but at level 0 instead of the 1 that
// openFirst would give.
TEST_F(Users, WithoutAFileTheDefaultUserLogsInAtLevelZero) {
    Make();
    EXPECT_TRUE(form->Login());
    EXPECT_EQ(form->CurrentUser(), "Oper");
    EXPECT_EQ(form->GetSecurityLevel(), 0);
}

TEST_F(Users, AWrongNumberKeepsTheUserAndLevelAndStartsTheHideTimer) {
    WriteUsers(openFirst);
    Make();
    ASSERT_TRUE(form->Login());
    Select("Boss");
    form->answers = {1111};
    form->OKClick();
    EXPECT_EQ(form->prompts, QStringList{"Boss: Give personal id"});
    EXPECT_EQ(form->CurrentUser(), "Oper");
    EXPECT_EQ(form->GetSecurityLevel(), 1);
    EXPECT_TRUE(form->Timer1->Enabled());
    // Zero also shows that the start-up login does not call the callback.
    EXPECT_EQ(changes, 0);
}

TEST_F(Users, TheRightNumberSwitchesAndCallsTheCallbackOnce) {
    WriteUsers(openFirst);
    Make();
    ASSERT_TRUE(form->Login());
    Select("Boss");
    form->answers = {1234};
    form->OKClick();
    EXPECT_EQ(form->CurrentUser(), "Boss");
    EXPECT_EQ(form->GetSecurityLevel(), 4);
    EXPECT_EQ(form->ModalResult(), mrOk);
    EXPECT_EQ(changes, 1);
}

TEST_F(Users, AUserWithoutANumberIsNotTakenAboveTheLevelInForce) {
    WriteUsers(openFirst);
    Make();
    ASSERT_TRUE(form->Login());
    // The level in force is 1 and this row asks for 3, so the switch is refused. Boss reaches 4
    // from the same level because a number backs the switch.
    Select("View");  // level 3, no number
    form->OKClick();
    EXPECT_EQ(form->CurrentUser(), "Oper");
    EXPECT_EQ(form->GetSecurityLevel(), 1);
}

TEST_F(Users, ExitDuringTheStartUpLoginMakesLoginFalse) {
    WriteUsers(lockedFirst);
    Make();
    // The level stays 0 although the cursor is on Boss, whose row has level 4: leaving the dialog
    // takes over nothing from the row.
    EXPECT_FALSE(ModalLogin([this] { form->ExitClick(); }));
    EXPECT_TRUE(form->ExitFlag());
    EXPECT_EQ(form->GetSecurityLevel(), 0);
}

TEST_F(Users, TheStartUpLoginWithTheRightNumber) {
    WriteUsers(lockedFirst);
    Make();
    // The answer must be queued before the dialog opens, since OKClick asks for it inside. No
    // Select is needed, as the cursor starts on the first row, Boss.
    form->answers = {1234};
    EXPECT_TRUE(ModalLogin([this] { form->OKClick(); }));
    EXPECT_EQ(form->CurrentUser(), "Boss");
    EXPECT_EQ(form->GetSecurityLevel(), 4);
}

TEST_F(Users, AskPersonalIdAsksTheLoggedInUserWhereverTheCursorIs) {
    WriteUsers(lockedFirst);
    Make();
    form->answers = {1234};
    ASSERT_TRUE(ModalLogin([this] { form->OKClick(); }));
    Select("Oper");  // no number on this row
    form->prompts.clear();
    // One answer for each call below: 4321 is wrong, 1234 is right, and the empty one cancels. If
    // the check followed the cursor, the prompts would begin with "Oper".
    form->answers = {4321, 1234, std::nullopt};
    EXPECT_FALSE(form->AskPersonalId("Start the press"));
    EXPECT_TRUE(form->AskPersonalId("Start the press"));
    EXPECT_FALSE(form->AskPersonalId());
    EXPECT_EQ(form->prompts, (QStringList{"Boss: Start the press", "Boss: Start the press", "Boss: Give personal id"}));
}

TEST_F(Users, ChangingTheNumberWithTwoDifferentEntriesKeepsTheOldOne) {
    WriteUsers(openFirst);
    Make();
    ASSERT_TRUE(form->Login());
    Select("Boss");
    form->answers = {1234};
    form->OKClick();
    // In order: the old number, the new one and its repetition. As 5555 and 5556 differ, nothing
    // is stored and 1234 must still check afterwards.
    form->answers = {1234, 5555, 5556};
    form->ChangePasswdClick();
    EXPECT_EQ(form->messages, QStringList{"The two numbers did not match!"});
    form->answers = {1234};
    EXPECT_TRUE(form->AskPersonalId());
}

TEST_F(Users, ChangingTheNumberStoresOnlyACheckValueThatNeedsTheKey) {
    WriteUsers(openFirst);
    Make();
    ASSERT_TRUE(form->Login());
    form->answers = {4711, 4711};  // Oper has no number: no old one is asked
    form->ChangePasswdClick();
    EXPECT_TRUE(form->messages.isEmpty());
    form->answers = {4711};
    EXPECT_TRUE(form->AskPersonalId());
    form->answers = {4712};
    EXPECT_FALSE(form->AskPersonalId());
    // The form is destroyed before a second data set opens the file, so the comparison is with
    // what reached the disk.
    form.reset();

    platform::DataSet stored;
    stored.SetFileName(file);
    stored.Open();
    ASSERT_TRUE(stored.Locate("Nick name", "Oper"));
    const double passwd = stored.FieldByName("Passwd").AsFloat();
    EXPECT_NE(passwd, 4711.0);
    EXPECT_EQ(passwd, double(*PersonalIdValue(4711, "Oper", "Operator")));
    // Under another key the same number gives another value.
    SetPersonalIdKeyFile(inst->root + "/keys/other.key");
    EXPECT_NE(double(*PersonalIdValue(4711, "Oper", "Operator", true)), passwd);
    // The value belongs to the row: another nick name does not check.
    SetPersonalIdKeyFile(inst->root + "/keys/personal-ids.key");
    EXPECT_NE(double(*PersonalIdValue(4711, "Boss", "Operator")), passwd);
}

TEST_F(Users, WithoutTheKeyFileNoNumberChecksAndItIsReported) {
    WriteUsers(lockedFirst);
    Make();
    form->answers = {1234};
    ASSERT_TRUE(ModalLogin([this] { form->OKClick(); }));
    // The login just before proved that 1234 checks while the key exists, so the refusal below
    // comes from the missing file alone. It also shows that the key is needed again at each check,
    // not just at login.
    ASSERT_TRUE(QFile::remove(inst->root + "/keys/personal-ids.key"));
    form->answers = {1234};
    EXPECT_FALSE(form->AskPersonalId());
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_TRUE(reports.last().contains("cannot be checked"));
}

TEST_F(Users, ApplySecurityControlsTheFormsWithTheUsersLevel) {
    WriteUsers(openFirst);
    Make();
    ASSERT_TRUE(form->Login());
    auto* other = platform::NewForm<platform::TForm>(qApp);
    platform::SetName(other, "FormOther");
    auto* button = platform::NewComponent<QPushButton>(other, "Button1", other);
    EXPECT_TRUE(form->ApplySecurity());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(form->ButtonOK->isEnabled()) << "the users form's own buttons take no part";
    Select("Boss");
    form->answers = {1234};
    form->OKClick();
    // ApplySecurity is not called a second time: the switch from level 1 to 4 itself brings the
    // other form up to date.
    EXPECT_TRUE(button->isEnabled());
    delete other;
}

}  // namespace

namespace {

// The example installation starts logged in as its first user, at level 0.
TEST_F(Users, TheDemoUsersFileStartsLoggedInAsItsFirstUserAtLevelZero) {
    const QString demo = QDir::cleanPath(QStringLiteral(VILO_TEST_DATA) + "/../../../demo/xml/users.xml");
    ASSERT_TRUE(QFile::exists(demo));
    // QFile::copy does not overwrite, so an existing target would make it fail.
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(demo, file));
    Make();
    EXPECT_TRUE(form->Login());
    EXPECT_EQ(form->CurrentUser(), "Oper");
    EXPECT_EQ(form->GetSecurityLevel(), 0);
    form->QueryUsers->First();
    for (; !form->QueryUsers->Eof(); form->QueryUsers->Next())
        EXPECT_TRUE(form->QueryUsers->FieldByName("Passwd").IsNull()) << "the demo ships no stored number";
}

}  // namespace

namespace {

// Reads the model's display text, which is what the grid shows, not the stored field. Row and
// column count from zero, so with openFirst row 0 is Oper and row 1 is Boss.
QString GridText(TFormUsers& f, int row, int col) { return f.DBGridUsers->model()->index(row, col).data().toString(); }

TEST_F(Users, EditingNeedsLevelFourAndShowsOnlyWhetherANumberIsSet) {
    WriteUsers(openFirst);
    Make();
    ASSERT_TRUE(form->Login());
    form->ApplySecurity();
    EXPECT_FALSE(form->DBNavigator1->isEnabled()) << "level 1 does not edit users";
    Select("Boss");
    form->answers = {1234};
    form->OKClick();
    EXPECT_TRUE(form->DBNavigator1->isEnabled());
    form->EditClick();
    EXPECT_TRUE(form->Editing());
    EXPECT_FALSE(form->DBGridUsers->isColumnHidden(3));
    EXPECT_EQ(form->DBGridUsers->model()->headerData(3, Qt::Horizontal).toString(), "Passwd");
    // Boss has a stored number and shows "yes"; Oper has none and shows an empty cell. The check
    // value itself does not appear.
    EXPECT_EQ(GridText(*form, 1, 3), "yes");
    EXPECT_EQ(GridText(*form, 0, 3), "");
    form->CancelClick();
    EXPECT_TRUE(form->DBGridUsers->isColumnHidden(3));
}

TEST_F(Users, AnInsertedUserIsStoredAndARenamedUserLosesTheNumber) {
    WriteUsers(openFirst);
    Make();
    ASSERT_TRUE(form->Login());
    form->InsertClick();
    form->EditNr->setText("7");
    form->EditName->setText("New One");
    form->DBEdit1->setText("New");
    form->EditLevel->setText("2");
    form->PostClick();
    EXPECT_FALSE(form->Editing());
    // The insert has moved the cursor, so Boss must be located again before editing.
    Select("Boss");
    form->EditClick();
    form->DBEdit1->setText("Chief");
    form->PostClick();
    form.reset();
    platform::DataSet stored;
    stored.SetFileName(file);
    stored.Open();
    ASSERT_TRUE(stored.Locate("Nick name", "New"));
    EXPECT_EQ(stored.FieldByName("SecLevel").AsInteger(), 2);
    ASSERT_TRUE(stored.Locate("Nick name", "Chief"));
    // The check value was made with the nick name Boss and could not match under Chief, so the
    // rename clears it and the user needs a new number.
    EXPECT_TRUE(stored.FieldByName("Passwd").IsNull());
}

TEST_F(Users, AtTheEditingLevelChangePasswdSetsTheSelectedUsersNumber) {
    WriteUsers(openFirst);
    Make();
    ASSERT_TRUE(form->Login());
    form->ApplySecurity();
    Select("Boss");
    form->answers = {1234};
    form->OKClick();
    Select("Oper");
    form->prompts.clear();
    // The first answer is the editor's own number, asked of Boss; the other two are the new number
    // for the selected row, Oper.
    form->answers = {1234, 2222, 2222};
    form->ChangePasswdClick();
    EXPECT_EQ(form->prompts,
              (QStringList{"Boss: Give OLD id", "Oper: Give NEW personal id", "Oper: Write one more time"}));
    Select("Oper");
    form->answers = {2222};
    form->ExitClick();  // leaves the form; the current user stays
    // ExitClick has set the flag, so it is cleared before the form is used further.
    form->SetExitFlag(false);
    Select("Boss");
    form->answers = {1234};
    EXPECT_TRUE(form->AskPersonalId()) << "the logged-in user's own number is unchanged";
}

}  // namespace

namespace {

TEST_F(Users, TheHideTimerHidesAndTheNextPressShowsTheFormAgain) {
    WriteUsers(openFirst);
    Make();
    ASSERT_TRUE(form->Login());
    form->ShowBriefly();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_EQ(form->Timer1->Interval(), 10000);
    // Called directly so that the test need not wait the ten seconds of the interval.
    form->TimerHide();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Timer1->Enabled());
    QWidget elsewhere;
    elsewhere.show();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The press goes to an unrelated window, so the form must notice presses anywhere in the
    // application. It stops waiting at once, but showing itself may take a turn of the event loop,
    // hence ProcessUntil.
    QApplication::sendEvent(&elsewhere, &press);
    EXPECT_FALSE(form->WaitingForPress());
    EXPECT_TRUE(vcomptest::ProcessUntil([this] { return form->isVisible(); }));
}

}  // namespace

namespace {

TEST_F(Users, TheWindowPositionIsKeptOnlyAtLevelFour) {
    WriteUsers(openFirst);
    Make();
    ASSERT_TRUE(form->Login());
    form->ApplySecurity();
    EXPECT_FALSE(form->SavePos1->Enabled());
    Select("Boss");
    form->answers = {1234};
    form->OKClick();
    // As with the other controls, the switch to level 4 is enough; ApplySecurity ran only at level
    // 1.
    EXPECT_TRUE(form->SavePos1->Enabled());
}

}  // namespace
