/*
 * Shows the users table as a form for logging in and for editing users, and hands the level of the
 * user taken to the access control. QueryAllUsers holds the file and is what gets saved;
 * QueryUsers, a cursor on the same data, feeds the grid and the editing; FCheck is a further
 * cursor for checking and changing numbers, so those searches leave the grid's row alone. A
 * successful choice ends in TakeUser, a change of the table in StoreUsers. Timer1 hides the form
 * when it is not used, and the next mouse press brings it back.
 */
#include "vcomp/security/users/vUsers.h"

#include "platform/kernel/report.h"
#include "vcomp/controls/vDBGrid.h"
#include "vcomp/data/vDataSet.h"
#include "vcomp/dialogs/vNumerot.h"
#include "vcomp/persist/vIniSave.h"
#include "vcomp/security/core/vPersonalId.h"
#include "vcomp/security/forms/vFormSecurity.h"
#include "vcomp/security/users/vUsersTable.h"
#include "vcomp/translate/vTranslate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

TFormUsers* FormUsers = nullptr;

namespace {
const QString kNick = QStringLiteral("Nick name");
const QString kName = QStringLiteral("Name");
const QString kPasswd = QStringLiteral("Passwd");
const QString kLevel = QStringLiteral("SecLevel");
}  // namespace

TFormUsers::TFormUsers(const QString& FileName, QWidget* Parent) : TModalForm(Parent) {
    platform::SetName(this, QStringLiteral("FormUsers"));
    SetCaption(QStringLiteral("Users"));
    resize(430, 300);

    QueryAllUsers = platform::NewComponent<platform::DataSet>(this, QStringLiteral("QueryAllUsers"));
    // The table has to be open before the two cursors below are cloned from it.
    OpenUsersTable(*QueryAllUsers, FileName.isEmpty() ? UsersFileName() : FileName);
    QueryUsers = platform::NewComponent<platform::DataSet>(this, QStringLiteral("QueryUsers"));
    QueryUsers->SetIndexName(QStringLiteral("nr"));
    QueryUsers->CloneCursor(*QueryAllUsers, false, true);
    QueryUsers->SetIndexName(QStringLiteral("nr"));
    QueryUsers->First();
    // Whether a number is set, never the number.
    QueryUsers->AddCalcField(QStringLiteral("PasswdSet"), platform::ftString, 3);
    QueryUsers->OnCalcFields = [](platform::DataSet& d) {
        d.FieldByName(QStringLiteral("PasswdSet")).SetAsString(HasPersonalId(d) ? QStringLiteral("yes") : QString());
    };
    FCheck = new platform::DataSet(this);
    FCheck->CloneCursor(*QueryAllUsers, true);

    auto* layout = new QVBoxLayout(this);
    Notebook = platform::NewComponent<QStackedWidget>(this, QStringLiteral("Notebook"), this);
    auto* main = new QWidget(Notebook);
    main->setObjectName(QStringLiteral("Main"));
    auto* mainLayout = new QVBoxLayout(main);
    DBGridUsers = platform::NewComponent<TDBGrid>(this, QStringLiteral("DBGridUsers"), main);
    DBGridUsers->AddColumn(QStringLiteral("Nr"));
    DBGridUsers->AddColumn(kName, 255);
    DBGridUsers->AddColumn(kNick);
    DBGridUsers->AddColumn(QStringLiteral("PasswdSet"), -1, kPasswd);
    DBGridUsers->AddColumn(kLevel, 69);
    DBGridUsers->SetDataSet(QueryUsers);
    mainLayout->addWidget(DBGridUsers);

    // Makes a bar with one button for each pair of text and action. A button's object name is the
    // bar's name, "_" and the text, such as "DBNavigator1_Insert".
    auto nav = [this, main](const QString& name, std::initializer_list<std::pair<QString, std::function<void()>>> bs) {
        auto* bar = platform::NewComponent<QWidget>(this, name, main);
        auto* l = new QHBoxLayout(bar);
        l->setContentsMargins(0, 0, 0, 0);
        for (const auto& [text, act] : bs) {
            auto* b = new QPushButton(text, bar);
            b->setObjectName(name + QLatin1Char('_') + text);
            connect(b, &QPushButton::clicked, this, act);
            l->addWidget(b);
        }
        return bar;
    };
    auto* navs = new QHBoxLayout;
    DBNavigator1 = nav(QStringLiteral("DBNavigator1"), {{QStringLiteral("Insert"), [this] { InsertClick(); }},
                                                        {QStringLiteral("Delete"), [this] { DeleteClick(); }},
                                                        {QStringLiteral("Edit"), [this] { EditClick(); }},
                                                        {QStringLiteral("Post"), [this] { PostClick(); }},
                                                        {QStringLiteral("Cancel"), [this] { CancelClick(); }}});
    DBNavigator2 = nav(QStringLiteral("DBNavigator2"), {{QStringLiteral("First"), [this] { QueryUsers->First(); }},
                                                        {QStringLiteral("Prior"), [this] { QueryUsers->Prior(); }},
                                                        {QStringLiteral("Next"), [this] { QueryUsers->Next(); }},
                                                        {QStringLiteral("Last"), [this] { QueryUsers->Last(); }}});
    DBEdit1 = platform::NewComponent<QLineEdit>(this, QStringLiteral("DBEdit1"), main);
    DBEdit1->setMaxLength(10);
    DBEdit1->setReadOnly(true);
    navs->addWidget(DBNavigator1);
    navs->addWidget(DBNavigator2);
    navs->addWidget(DBEdit1);
    mainLayout->addLayout(navs);
    PanelEdit = platform::NewComponent<QWidget>(this, QStringLiteral("PanelEdit"), main);
    auto* edits = new QHBoxLayout(PanelEdit);
    EditNr = platform::NewComponent<QLineEdit>(this, QStringLiteral("EditNr"), PanelEdit);
    EditName = platform::NewComponent<QLineEdit>(this, QStringLiteral("EditName"), PanelEdit);
    EditName->setMaxLength(30);
    EditLevel = platform::NewComponent<QLineEdit>(this, QStringLiteral("EditLevel"), PanelEdit);
    for (QLineEdit* e : {EditNr, EditName, EditLevel}) edits->addWidget(e);
    mainLayout->addWidget(PanelEdit);
    // Every data event brings the edit lines up to date through ShowRow. The returned handle is
    // kept because the destructor needs it to take the listener off again.
    FRowListener = QueryUsers->AddDataListener([this](platform::DataSet&, platform::DataEvent) { ShowRow(); });
    auto* buttons = new QHBoxLayout;
    ButtonOK = platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonOK"), QStringLiteral("OK"), main);
    // Unlike Exit and Cancel, this button carries no ModalResult: OKClick decides whether the form
    // may end.
    ButtonOK->setDefault(true);
    ButtonExit = platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonExit"), QStringLiteral("Exit"), main);
    ButtonExit->setProperty("ModalResult", int(mrCancel));
    ButtonCancel =
        platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonCancel"), QStringLiteral("Cancel"), main);
    ButtonCancel->setProperty("ModalResult", int(mrCancel));
    ButtonChangePasswd = platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonChangePasswd"),
                                                             QStringLiteral("Change Passwd"), main);
    for (QPushButton* b : {ButtonOK, ButtonExit, ButtonCancel, ButtonChangePasswd}) buttons->addWidget(b);
    mainLayout->addLayout(buttons);
    Notebook->addWidget(main);
    auto* changing = new QWidget(Notebook);
    changing->setObjectName(QStringLiteral("ChangingLevel"));
    auto* changingLayout = new QVBoxLayout(changing);
    LabelChangingLevel = new QLabel(QStringLiteral("Changing security levels! Wait!"), changing);
    LabelChangingLevel->setAlignment(Qt::AlignCenter);
    changingLayout->addWidget(LabelChangingLevel);
    Notebook->addWidget(changing);
    layout->addWidget(Notebook);

    Timer1 = platform::NewComponent<platform::TTimer>(this, QStringLiteral("Timer1"), this);
    Timer1->SetEnabled(false);
    Timer1->SetInterval(10000);
    Timer1->SetOnTimer([this](QObject*) { TimerHide(); });

    SecurityControl1 = platform::NewComponent<TSecurityControl>(this, QStringLiteral("SecurityControl1"));
    SecurityControl1->SetDefaultSecurity(QStringLiteral("4"));
    SecurityControl1->SetComponents({QStringLiteral("*")});
    // The last matching line decides, so the number pad's form stays out although "*" names every
    // form.
    SecurityControl1->SetForms({QStringLiteral("*"), QStringLiteral("-*FormNumerot*")});
    SecurityForForm1 = platform::NewComponent<TSecurityForForm>(this, QStringLiteral("SecurityForForm1"));
    SecurityForForm1->SetNames({QStringLiteral("-*")});
    SecurityForForm1->SetAddFromSecurity(false);
    SecurityForForm1->SetSecurityControl(SecurityControl1);
    SavePos1 = platform::NewComponent<TSavePos>(this, QStringLiteral("SavePos1"), this);
    // These two are entered by hand, since the pattern "-*" above leaves out every component of
    // this form. ChangePasswdClick later asks the navigator's entry whether the user may change
    // other users' numbers.
    SecurityForForm1->Items().Add(DBNavigator1, 4);
    SecurityForForm1->Items().Add(SavePos1, 4);
    // ShowEditing and ShowRow use the grid, the edit lines and Timer1, so they can only run after
    // all of these have been made.
    ShowEditing(false);
    ShowRow();

    connect(ButtonOK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(ButtonExit, &QPushButton::clicked, this, [this] { ExitClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(ButtonChangePasswd, &QPushButton::clicked, this, [this] { ChangePasswdClick(); });
    connect(DBGridUsers, &QAbstractItemView::doubleClicked, this, [this] { OKClick(); });
    // A click in the grid counts as use: switching the timer off and on starts its waiting time
    // anew. A timer that is already stopped stays so.
    connect(DBGridUsers, &QAbstractItemView::clicked, this, [this] {
        if (Timer1->Enabled()) {
            Timer1->SetEnabled(false);
            Timer1->SetEnabled(true);
        }
    });
}

TFormUsers::~TFormUsers() {
    if (FWaitingForPress) qApp->removeEventFilter(this);
    // The listener uses the edit lines and must be gone before they are deleted with the form.
    QueryUsers->RemoveDataListener(FRowListener);
    try {
        // Writes changes that have not reached the file yet. An exception leaving a destructor
        // would end the program, so a failed write is only reported.
        if (QueryAllUsers->Active() && QueryAllUsers->ChangeCount() > 0) SaveDataSet(QueryAllUsers);
    } catch (const std::exception& e) {
        Report(QStringLiteral("The users file could not be written: ") + QString::fromUtf8(e.what()));
    }
}

void TFormUsers::Report(const QString& Text) { platform::ReportError("FormUsers", Text.toStdString()); }

// Nick names are found whatever their case. An empty nick finds nobody, so checks made for an
// empty FCurrentUser fail.
bool TFormUsers::LocateNick(platform::DataSet& Table, const QString& Nick) {
    if (Nick.isEmpty()) return false;
    return Table.Locate(kNick, Nick, platform::loCaseInsensitive);
}

// Does no checking of its own: the caller must have settled beforehand that this user may be
// taken. The name, the caption and the level in force change here together.
void TFormUsers::TakeUser(const QString& Nick, int Level) {
    FCurrentUser = Nick;
    SetCaption(TranslateText(QStringLiteral("Curent user ")) + Nick);
    SecurityControl1->SetUserSecurityLevel(Level);
}

void TFormUsers::UserChanged() {
    if (FOnUserChange) FOnUserChange(this);
}

// Looks at the first user in the order of the index "nr". An empty table fails; a first user
// without a number is taken without the form being shown; otherwise the form runs modally and the
// user chooses.
bool TFormUsers::Login() {
    QueryUsers->First();
    if (QueryUsers->IsEmpty()) return false;
    if (!HasPersonalId(*QueryUsers)) {
        TakeUser(QueryUsers->FieldByName(kNick).AsString(), QueryUsers->FieldByName(kLevel).AsInteger());
        return true;
    }
    // ExitClick sets this flag, and it would still be set from an earlier run.
    FExitFlag = false;
    // 10000000 ms are about 2.8 hours, so the form in practice stays up while a login is awaited.
    // ShowBriefly sets the short time again.
    Timer1->SetInterval(10000000);
    const int result = ShowModal();
    // OK alone is not enough: the form must not have been left by Exit, and there must be a
    // current user.
    return result == mrOk && !FExitFlag && !FCurrentUser.isEmpty();
}

// Takes both names from the row the table stands on, so the caller has to locate the user first.
// Without the leading "::" the call below would mean this member and not the free function that
// does the hashing.
std::optional<std::int32_t> TFormUsers::PersonalIdValue(platform::DataSet& Table, int Id, bool MakeKey) {
    QString error;
    auto v = ::PersonalIdValue(Id, Table.FieldByName(kNick).AsString(), Table.FieldByName(kName).AsString(), MakeKey,
                               &error);
    if (!v) Report(QStringLiteral("Personal numbers cannot be checked: ") + error);
    return v;
}

// An unknown nick fails and a user without a number passes unasked. Otherwise the number typed is
// turned into a check number and compared with the stored one; the personal number itself is not
// in the table to compare with.
bool TFormUsers::AskPersonalIdOf(const QString& Nick, const QString& Prompt) {
    if (!LocateNick(*FCheck, Nick)) return false;
    if (!HasPersonalId(*FCheck)) return true;
    const QString prompt = Prompt.isEmpty() ? TranslateText(QStringLiteral("Give personal id")) : Prompt;
    int id = 0;
    if (!AskHiddenNumber(Nick + QStringLiteral(": ") + prompt, id)) return false;
    // The pad may have run the event loop: find the row again.
    if (!LocateNick(*FCheck, Nick) || !HasPersonalId(*FCheck)) return false;
    const auto v = PersonalIdValue(*FCheck, id);
    const double stored = FCheck->FieldByName(kPasswd).AsFloat();
    // A double holds every 32-bit integer exactly, so going through the float field loses nothing.
    // NaN and infinity are refused before the cast, because converting them to an integer is
    // undefined.
    return v && std::isfinite(stored) && std::int64_t(stored) == std::int64_t(*v);
}

bool TFormUsers::AskPersonalId(const QString& Prompt) { return AskPersonalIdOf(FCurrentUser, Prompt); }

// The value is set to 0 first, so the pad does not start from an earlier number. The range up to
// 9999 allows four digits.
bool TFormUsers::AskHiddenNumber(const QString& Prompt, int& Value) {
    Value = 0;
    return AskInteger(Prompt, Value, 0, 9999, true);
}

void TFormUsers::ShowMessage(const QString& Text) {
    QMessageBox::information(this, platform::ApplicationTitle(), Text);
}

// Takes the selected user. An open edit is posted first, and when that fails the form simply stays
// in editing. Choosing the current user again asks for no number and leaves the level as it is.
void TFormUsers::OKClick() {
    if (Editing()) {
        PostClick();
        if (Editing()) return;
    }
    // Stopped before a number is asked, so the form does not hide behind the pad. A failed check
    // starts it again.
    Timer1->SetEnabled(false);
    if (QueryUsers->IsEmpty()) return;
    // Nick and level are copied before the pad opens, so the user taken is the one checked even if
    // the current row moves meanwhile.
    const QString nick = QueryUsers->FieldByName(kNick).AsString();
    const int level = QueryUsers->FieldByName(kLevel).AsInteger();
    if (nick.compare(FCurrentUser, Qt::CaseInsensitive) == 0 && !FCurrentUser.isEmpty()) {
        SetModalResult(mrOk);
        UserChanged();
        return;
    }
    // Without a number nobody rises above the level in force.
    const bool open = !HasPersonalId(*QueryUsers);
    // With level 2 in force, a user without a number is taken at level 2 or below and refused at
    // level 3. For a user with a number the levels are not compared; the number decides.
    const bool ok = open ? level <= GetSecurityLevel() : AskPersonalIdOf(nick, QString());
    if (!ok) {
        Timer1->SetEnabled(true);
        return;
    }
    Notebook->setCurrentIndex(1);
    // Page 1 holds the text that asks to wait. It must be painted now, because no events are
    // handled while TakeUser sets the new level.
    QCoreApplication::processEvents();
    TakeUser(nick, level);
    Notebook->setCurrentIndex(0);
    SetModalResult(mrOk);
    UserChanged();
}

// The flag makes a waiting Login return false. The handler is still called, though FCurrentUser
// has not changed.
void TFormUsers::ExitClick() {
    FExitFlag = true;
    hide();
    SetModalResult(mrCancel);
    UserChanged();
}

// Asks for the old number once and the new one twice, and writes only when both entries agree.
// Every step that is cancelled or fails returns before the table is touched.
void TFormUsers::ChangePasswdClick() {
    Timer1->SetEnabled(false);
    if (FCurrentUser.isEmpty() || Editing()) return;
    // Another user's number needs the editing level; the old number asked is
    // always the logged-in user's own.
    QString target = FCurrentUser;
    if (!QueryUsers->IsEmpty()) {
        const QString selected = QueryUsers->FieldByName(kNick).AsString();
        TvSecurity* editing = SecurityForForm1->ItemOf(DBNavigator1);
        if (selected.compare(FCurrentUser, Qt::CaseInsensitive) != 0 && editing && editing->LevelAllowed())
            target = selected;
    }
    if (!AskPersonalId(TranslateText(QStringLiteral("Give OLD id")))) return;
    int first = 0, second = 0;
    if (!AskHiddenNumber(target + QStringLiteral(": ") + TranslateText(QStringLiteral("Give NEW personal id")), first))
        return;
    if (!AskHiddenNumber(target + QStringLiteral(": ") + TranslateText(QStringLiteral("Write one more time")), second))
        return;
    if (first != second) {
        ShowMessage(TranslateText(QStringLiteral("The two numbers did not match!")));
        return;
    }
    // The check of the old number left FCheck on the logged-in user's row. It has to move to the
    // target first, as both the hash and the write use the current row.
    if (!LocateNick(*FCheck, target)) return;
    // The true lets a missing key file be made, since a number is about to be stored. If no check
    // number can be made, the old one stays in the table.
    const auto v = PersonalIdValue(*FCheck, first, true);
    if (!v) return;
    FCheck->Edit();
    FCheck->FieldByName(kPasswd).SetAsFloat(double(*v));
    FCheck->Post();
    StoreUsers();
}

// The directory is made first, because it may not exist at the first save. A failed write is
// reported and the change stays in memory; the destructor tries once more if the table still
// counts changes.
bool TFormUsers::StoreUsers() {
    try {
        QDir().mkpath(QFileInfo(QueryAllUsers->FileName()).absolutePath());
        SaveDataSet(QueryAllUsers);
        return true;
    } catch (const std::exception& e) {
        Report(QStringLiteral("The users file could not be written: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool TFormUsers::Editing() const {
    return QueryUsers->State() == platform::dsEdit || QueryUsers->State() == platform::dsInsert;
}

// Changes between the narrow form for choosing and the wide one for editing. Columns 0, 3 and 4
// are "Nr", "PasswdSet" and "SecLevel", so these are seen only while editing.
void TFormUsers::ShowEditing(bool On) {
    for (int c : {0, 3, 4}) DBGridUsers->setColumnHidden(c, !On);
    PanelEdit->setVisible(On);
    DBEdit1->setReadOnly(!On);
    // Tells resizeEvent that this change of size is the form's own and not made by the user.
    FResizing = true;
    resize(On ? 640 : 430, height());
    FResizing = false;
    // The form must not hide itself during an edit, and while it is not visible there is nothing
    // to hide.
    Timer1->SetEnabled(!On && isVisible());
}

// Does nothing during an edit, because a data event would otherwise overwrite what is being typed.
// For the same reason callers use it before an edit begins or after it has ended. Without a row
// all lines are emptied.
void TFormUsers::ShowRow() {
    if (Editing()) return;
    const bool any = QueryUsers->Active() && !QueryUsers->IsEmpty();
    DBEdit1->setText(any ? QueryUsers->FieldByName(kNick).AsString() : QString());
    EditNr->setText(any ? QueryUsers->FieldByName(QStringLiteral("Nr")).AsString() : QString());
    EditName->setText(any ? QueryUsers->FieldByName(kName).AsString() : QString());
    EditLevel->setText(any ? QueryUsers->FieldByName(kLevel).AsString() : QString());
}

void TFormUsers::InsertClick() {
    if (Editing()) return;
    ShowRow();
    QueryUsers->Insert();
    // ShowRow does not touch the lines during an edit, so the values of the row selected before
    // must be cleared here.
    for (QLineEdit* e : {EditNr, EditName, EditLevel, DBEdit1}) e->clear();
    ShowEditing(true);
}

void TFormUsers::EditClick() {
    if (Editing() || QueryUsers->IsEmpty()) return;
    ShowRow();
    QueryUsers->Edit();
    ShowEditing(true);
}

// Checks the lines, copies them into the record and posts it. On a missing or unreadable value, or
// an error of the data set, it returns before ShowEditing(false), so the lines stay open with what
// was typed; OKClick notices this through Editing().
void TFormUsers::PostClick() {
    if (!Editing()) return;
    try {
        bool okNr = false, okLevel = false;
        const double nr = EditNr->text().trimmed().toDouble(&okNr);
        const int level = EditLevel->text().trimmed().toInt(&okLevel);
        if (!okNr || !okLevel || DBEdit1->text().trimmed().isEmpty()) {
            ShowMessage(TranslateText(QStringLiteral("Nr, Nick name and SecLevel are needed")));
            return;
        }
        QueryUsers->FieldByName(QStringLiteral("Nr")).SetAsFloat(nr);
        QueryUsers->FieldByName(kName).SetAsString(EditName->text());
        // Read before the field is overwritten, since the tests for a rename below need the old
        // nick.
        const QString oldNick = QueryUsers->FieldByName(kNick).AsString();
        QueryUsers->FieldByName(kNick).SetAsString(DBEdit1->text().trimmed());
        QueryUsers->FieldByName(kLevel).SetAsInteger(level);
        // The check number belongs to the nick name and name it was made
        // with: a renamed user sets a new number.
        if (QueryUsers->State() == platform::dsEdit && oldNick.compare(DBEdit1->text().trimmed()) != 0)
            QueryUsers->FieldByName(kPasswd).Clear();
        // When the logged-in user is renamed, FCurrentUser must follow, or later searches for it
        // would find nobody. A new record has an empty old nick; the second test keeps it from
        // matching when there is no current user.
        const bool renamedCurrent = oldNick.compare(FCurrentUser, Qt::CaseInsensitive) == 0 && !FCurrentUser.isEmpty();
        QueryUsers->Post();
        if (renamedCurrent) FCurrentUser = QueryUsers->FieldByName(kNick).AsString();
    } catch (const platform::DataSetError& e) {
        ShowMessage(e.Message());
        return;
    }
    ShowEditing(false);
    StoreUsers();
    ShowRow();
}

// The order matters: only after Cancel has ended the edit does ShowRow put the stored values back
// into the lines.
void TFormUsers::CancelClick() {
    if (!Editing()) return;
    QueryUsers->Cancel();
    ShowEditing(false);
    ShowRow();
}

void TFormUsers::DeleteClick() {
    if (Editing() || QueryUsers->IsEmpty()) return;
    // The logged-in user's own row stays.
    if (QueryUsers->FieldByName(kNick).AsString().compare(FCurrentUser, Qt::CaseInsensitive) == 0) return;
    QueryUsers->Delete();
    StoreUsers();
}

// The filter on the application waits for a mouse press anywhere in the program, and the flag
// keeps it from being installed a second time. hide() also runs hideEvent, which moves the grid
// back to the current user.
void TFormUsers::TimerHide() {
    Timer1->SetEnabled(false);
    hide();
    if (!FWaitingForPress) {
        FWaitingForPress = true;
        qApp->installEventFilter(this);
    }
}

// The press that brings the form back is taken, so it does not also work on what lies under the
// mouse. The form is shown from the event loop, after the press has been dealt with.
bool TFormUsers::eventFilter(QObject* Watched, QEvent* e) {
    if (FWaitingForPress && e->type() == QEvent::MouseButtonPress) {
        FWaitingForPress = false;
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { show(); });
        return true;
    }
    return TModalForm::eventFilter(Watched, e);
}

// A change of size made by the user counts as use, so the form then no longer hides itself.
void TFormUsers::resizeEvent(QResizeEvent* e) {
    TModalForm::resizeEvent(e);
    if (isVisible() && !FResizing) Timer1->SetEnabled(false);
}

void TFormUsers::ShowBriefly() {
    // Set anew each time, since Login leaves a very long interval behind.
    Timer1->SetInterval(10000);
    Timer1->SetEnabled(true);
    show();
}

// However the form was left, it comes up on the main page with the waiting time running.
void TFormUsers::showEvent(QShowEvent* e) {
    TModalForm::showEvent(e);
    Notebook->setCurrentIndex(0);
    Timer1->SetEnabled(true);
}

void TFormUsers::hideEvent(QHideEvent* e) {
    TModalForm::hideEvent(e);
    Timer1->SetEnabled(false);
    // A row that was only looked at is not kept: the grid goes back to the current user, so OK at
    // the next showing does not pick someone else by accident. With no current user the row stays.
    if (!QueryUsers->IsEmpty() &&
        QueryUsers->FieldByName(kNick).AsString().compare(FCurrentUser, Qt::CaseInsensitive) != 0)
        LocateNick(*QueryUsers, FCurrentUser);
}

// The editor opens without blocking, so true means that it was shown, not that it has been closed;
// false means the user's level is too low.
bool TFormUsers::ShowSecurityEditor() { return ::ShowSecurityEditor(SecurityControl1, false) != nullptr; }

bool TFormUsers::ApplySecurity() {
    SecurityControl1->ApplyToForms();
    return true;
}
