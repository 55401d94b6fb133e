// The security editor "Security levels": the administrator's window for the
// requirements of every controlled component.
//
// It lists the attached forms; the grid shows the chosen form's items
// (explicit ones first) with name, hint, value, level and visibility. The
// selected component is pointed at by a red arrow window and shown enabled
// while it is selected. Levels change by the number pad ("&Edit", a double
// click) or by single keys while "Quick &Level" or "Quick &Visibility" is
// ticked (a digit, a blank 0, "-" -1); every change lowers the containers
// (a control never needs less than its panel) and is saved at once.
//
// "&Test level" (-1 to 20, -1: none) applies a lower level while the editor
// is open; it is the controller's TestLevel, so testing shows less than the
// real user's level, never more. When the editor goes, the levels of
// whoever is logged in then come back, with the shown form's visibility and
// the selected component's real state.
//
// Opening needs the level of the setting [Security] "Editor level" of the
// program's ini file (default 4), whatever the security file says.
#pragma once

#include "platform/ui/form.h"
#include "vcomp/security/vSecurityControl.h"

#include <QPointer>
#include <QString>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class TCheckBoxIni;
class TvParam;
class TSavePos;

class TFormSecurity : public platform::TForm {
    Q_OBJECT

public:
    explicit TFormSecurity(TSecurityControl* Control, QWidget* Parent = nullptr);
    ~TFormSecurity() override;

    TSecurityControl* Control() const { return FControl.data(); }
    // Chooses a form of the list and fills the grid; Show shows the form too.
    void ChooseForm(int Index, bool Show = true);
    QObject* ShownForm() const { return FShown.data(); }
    void SelectRow(int Row);
    int SelectedRow() const { return FRow; }
    TvSecurity* RowItem(int Row) const;
    // The test level (-1: none) becomes the controller's.
    void SetTestLevel(int Level);
    // A quick key on the selected row; true when it changed a value.
    bool QuickKey(QChar Key);
    // The number pad for the selected row's level (or visibility).
    void AskLevel(bool Visibility);
    // A typed "Level" or "Visibility" cell: taken as an integer (a text that
    // is not one keeps the old value), applied, saved, and the row refreshed.
    void SetFromRow(int Row);
    void SaveAll();
    // "&Find": the chosen form comes up and the editor and the arrow hide;
    // the next mouse press anywhere in the program (taken, not passed on)
    // shows the editor again and, when it landed on an attached form,
    // chooses that form and the row of the deepest control under it that
    // has one (walking out through its containers).
    void Find();
    bool Finding() const { return FFinding; }
    // What the press at Global does at the end of a find.
    void FindAt(const QPoint& Global);

    QListWidget* ListBoxForms;
    QTableWidget* StringGridControls;
    QPushButton* ButtonClose;
    QPushButton* ButtonEdit;
    QPushButton* ButtonSaveAll;
    QPushButton* ButtonFind;
    TCheckBoxIni* CBQuickLevel;
    TCheckBoxIni* CBQuickVisibility;
    TvParam* ParamTestLevel;
    QWidget* Arrow;
    TSecurityForForm* SecurityForForm1;
    TSavePos* SavePos1;

protected:
    virtual bool AskNumberFor(const QString& Prompt, int& Value, int Max);
    bool eventFilter(QObject* Watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FillGrid();
    void RefreshRow(int Row);
    void AfterChange(TvSecurity* Item);
    void FocusChanged(QWidget* Now);

    QPointer<TSecurityControl> FControl;
    QPointer<QObject> FShown;
    bool FShownVisible = false;
    int FRow = -1;
    QPointer<QObject> FSelected;
    bool FFinding = false;
};

// The level the editor needs: [Security] "Editor level", default 4.
int SecurityEditorLevel();
// Makes the editor once (the controller keeps it while it exists) and shows
// it, modally when asked; null when the logged-in user's level is below
// SecurityEditorLevel.
TFormSecurity* ShowSecurityEditor(TSecurityControl* Control, bool Modal);
