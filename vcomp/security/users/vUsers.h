// The users form "Users" (global FormUsers): the operators, the login by a
// personal number, the change of one's own number, and the access
// controller (SecurityControl1) that gets the logged-in user's level.
//
// Who is asked for which number:
//
// | action                         | the number checked                         |
// |--------------------------------|--------------------------------------------|
// | Login at start-up              | none when the first user (by "Nr") has no  |
// |                                |  number: that user is taken at once        |
// | OK / double click on another   | the selected user's; a user without a      |
// |  user                          |  number is taken without one only when     |
// |                                |  their level is not above the current one  |
// | AskPersonalId (logic programs) | the logged-in user's row, found by its     |
// |                                |  nick name, wherever the grid cursor is    |
// | Change Passwd                  | the logged-in user's old one, then the new |
// |                                |  one twice; it is the logged-in user's    |
// |                                |  number that changes                       |
//
// "Passwd" holds PersonalIdValue of the number (a keyed hash, see
// vcomp/security/core/vPersonalId.h) and is never shown: while editing, the
// grid's "Passwd" column says only whether a number is set, and no editor
// reaches the field. A wrong number changes nothing and starts the hide
// timer. Editing the users (DBNavigator1) needs level 4; with that level,
// "Change Passwd" on another user's row sets that user's number after the
// logged-in user's own number.
#pragma once

#include "platform/dataset/dataset.h"
#include "platform/ui/timer.h"
#include "vcomp/dialogs/vModalForm.h"
#include "vcomp/security/vSecurityControl.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TDBGrid;
class TSavePos;

class TFormUsers : public TModalForm {
    Q_OBJECT

public:
    using TUserChange = std::function<void(TFormUsers* Sender)>;

    // The users file; empty: UsersFileName().
    explicit TFormUsers(const QString& FileName = QString(), QWidget* Parent = nullptr);
    ~TFormUsers() override;

    // True when a user is logged in: the first user at once when they have no
    // number, else when the modal login closes with OK.
    bool Login();
    bool AskPersonalId(const QString& Prompt = QString());
    // The check number of Id for the row at the cursor of Table (its nick name
    // and name); none when the key file cannot be used (reported).
    std::optional<std::int32_t> PersonalIdValue(platform::DataSet& Table, int Id, bool MakeKey = false);
    bool ApplySecurity();
    // Opens the security editor (not modal) when the user's level reaches
    // the editor's level; false otherwise.
    bool ShowSecurityEditor();
    int GetSecurityLevel() const { return SecurityControl1->UserSecurityLevel(); }
    void ShowBriefly();
    void SetOnUserChange(TUserChange Callback) { FOnUserChange = std::move(Callback); }
    void SetExitFlag(bool Value) { FExitFlag = Value; }
    bool ExitFlag() const { return FExitFlag; }
    QString CurrentUser() const { return FCurrentUser; }

    // The actions of the buttons.
    // The hide timer fired: the form hides and takes the next mouse press
    // of the program, which shows it again.
    void TimerHide();
    bool WaitingForPress() const { return FWaitingForPress; }
    void OKClick();
    void ExitClick();
    void ChangePasswdClick();
    // The navigator's insert and edit: the row editors and the hidden
    // columns show (width 640), the timer stops; Post stores the row, Cancel
    // drops it, and both go back to browsing (width 430, timer on).
    void InsertClick();
    void EditClick();
    void PostClick();
    void CancelClick();
    void DeleteClick();
    bool Editing() const;

    platform::DataSet* QueryAllUsers;
    platform::DataSet* QueryUsers;
    TDBGrid* DBGridUsers;
    QPushButton* ButtonOK;
    QPushButton* ButtonExit;
    QPushButton* ButtonCancel;
    QPushButton* ButtonChangePasswd;
    QWidget* DBNavigator1;  // insert, delete, edit, post, cancel
    QWidget* DBNavigator2;  // first, prior, next, last
    QLineEdit* DBEdit1;     // the nick name
    QWidget* PanelEdit;     // the row editors while editing
    QLineEdit* EditNr;
    QLineEdit* EditName;
    QLineEdit* EditLevel;
    QStackedWidget* Notebook;
    QLabel* LabelChangingLevel;
    platform::TTimer* Timer1;
    TSavePos* SavePos1;  // written only at level 4
    TSecurityControl* SecurityControl1;
    TSecurityForForm* SecurityForForm1;

protected:
    // The hidden number pad, 0 to 9999; true on OK.
    virtual bool AskHiddenNumber(const QString& Prompt, int& Value);
    virtual void ShowMessage(const QString& Text);
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    // Asks the number of the user with that nick name (a cursor of its own);
    // true at once when that row has no number.
    bool AskPersonalIdOf(const QString& Nick, const QString& Prompt);
    void TakeUser(const QString& Nick, int Level);
    void ShowEditing(bool On);
    void ShowRow();
    bool StoreUsers();
    void UserChanged();
    bool LocateNick(platform::DataSet& Table, const QString& Nick);
    void Report(const QString& Text);

    int FRowListener = 0;
    platform::DataSet* FCheck;  // finds rows by nick name without moving the grid
    QString FCurrentUser;
    bool FExitFlag = false;
    bool FWaitingForPress = false;
    bool FResizing = false;
    TUserChange FOnUserChange;
};

extern TFormUsers* FormUsers;
