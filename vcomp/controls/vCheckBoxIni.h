// Check boxes that keep their state in the settings store, and the hook that
// hears of every change.
//
// AsString is the state as one digit: 0 unchecked, 1 checked, 2 grayed. A
// stored number outside 0..2 is brought into it ("7" loads grayed), any other
// text loads unchecked. The state is loaded in the loaded step and saved when
// it changes and when the box is freed (each only when it differs from what
// was stored).
//
// Worker threads read and write the state directly: it lives in an atomic
// cell that any thread may use; the box shows the cell on the user-interface
// thread. A write from another thread posts one refresh (however many writes
// come before it runs), and the refresh shows the last state written; the
// click handler, the save and the hook then run on the user-interface thread.
//
// Setting the state in code (SetState, SetChecked, AsString; not the Qt
// setters of the base) fires the click handler, as a user's click does.
// Clicking cycles unchecked -> checked -> unchecked, or with AllowGrayed
// unchecked -> grayed -> checked -> unchecked.
#pragma once

#include "platform/ui/component.h"
#include "vcomp/controls/vFreeSave.h"
#include "vcomp/persist/vIniSave.h"

#include <QCheckBox>
#include <QString>

#include <atomic>
#include <functional>

// Called on the user-interface thread after the state of an ini-bound check
// box changed, with its name, " : ", the old state, " -> " and the new state
// ("CBUsePunch : 0 -> 1"). Empty at start; the main program points it at the
// parameter-change log. Not called for what the form's constructor sets nor
// for the state loaded from the store.
extern std::function<void(const QString& Text)> CheckBoxChangeHook;

class TCheckBoxIni : public QCheckBox, public platform::Component {
    Q_OBJECT

public:
    enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
    Q_ENUM(TCheckBoxState)

private:
    Q_PROPERTY(TIniSave* Ini READ Ini)
    Q_PROPERTY(QString AsString READ GetAsString WRITE SetAsString)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(TCheckBoxState State READ State WRITE SetState)
    Q_PROPERTY(bool AllowGrayed READ AllowGrayed WRITE SetAllowGrayed)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit TCheckBoxIni(QWidget* Parent = nullptr);
    ~TCheckBoxIni() override;

    TIniSave* Ini() const { return FIni; }

    // Any thread.
    TCheckBoxState State() const { return TCheckBoxState(FCell.load()); }
    bool Checked() const { return State() == cbChecked; }
    void SetState(TCheckBoxState Value);
    // Checked or unchecked; unchecking a grayed box leaves it unchecked.
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }

    QString GetAsString() const;
    void SetAsString(const QString& Value);

    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value);
    QString Caption() const { return text(); }
    void SetCaption(const QString& Value) { setText(Value); }

    // After every change of the state, user's or code's.
    platform::TNotifyEvent OnClick;

    void Loaded() override;

protected:
    void nextCheckState() override;

private:
    // User-interface thread: shows State and, when it differs from what was
    // shown, runs the click.
    void Show(int Value);
    void Click(int Old, int New);
    void NameChanged(const QString& NewName);

    void FinalSave();

    TIniSave* FIni;
    // Declared after FIni, which it uses.
    TFreeSave FFreeSave{this, [this] { FinalSave(); }};
    std::atomic<int> FCell{cbUnchecked};
    std::atomic<bool> FRefreshPending{false};
    int FShown = cbUnchecked;
    bool FAllowGrayed = false;
    QString FName;
};

// The check box of the program's forms; it adds nothing to its base but its
// class name (its key stem and caption rule use "vCheckBox").
class TvCheckBox : public TCheckBoxIni {
    Q_OBJECT

public:
    explicit TvCheckBox(QWidget* Parent = nullptr) : TCheckBoxIni(Parent) {}
};
