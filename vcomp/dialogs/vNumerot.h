// The number pad "Input": every number the operator types goes through it.
// Large digit buttons, a four-function calculator, the starting value, and
// the limits beside the entry; OK is shown only while the result lies within
// the limits. The same pad asks the personal number at login with every
// character hidden.
//
// One pad for the process: NumberPad() makes it on first use through the
// factory that start-up chose (TFormNumerot by default) into FormNumerot,
// owned by the application, and it lives to the end of the program.
//
// While an ask runs the pad holds three numbers: the left operand (0 to 3
// decimals shown), the entry being typed (up to 6 decimals typed, whatever
// the asked decimals) and the result (exactly the asked decimals shown), and
// the pending operator (a blank when none). After every action:
//   with an operator   the entry line is left operand, operator and entry;
//                      the result is left op entry (x / 0 gives x)
//   without one        the result is the entry's value; the line shows the
//                      result's text while the entry is fresh, else the entry
//   a fresh entry's text is selected, so that typing replaces it;
//   "Over" shows while the result > Max, "Under" while < Min, OK otherwise
//   (and takes the focus).
//
// Keys (the form previews them; every key is consumed): '+', '-', '*', 'x',
// '/' operators; backspace; ',' and '.' the decimal point; '0'..'9'; '=' the
// result; Delete back to the starting value; Enter presses OK when it shows;
// Escape cancels.
#pragma once

#include "vcomp/dialogs/cDesim.h"
#include "vcomp/dialogs/vModalForm.h"

#include <QLabel>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class TCounter;
class TSavePos;
class TSpinButton;

// A label that reports its mouse presses (button and modifier keys).
class TClickLabel : public QLabel {
    Q_OBJECT

public:
    explicit TClickLabel(QWidget* Parent = nullptr) : QLabel(Parent) {}
    std::function<void(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers)> OnMouseDown;

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class TFormNumerot : public TModalForm {
    Q_OBJECT

public:
    explicit TFormNumerot(QWidget* Parent = nullptr);
    ~TFormNumerot() override;

    // Asks for a number. Value is shown as the starting value with Decimals;
    // true only on OK with the result inside [Min, Max] (the limits of this
    // ask, see RemoveLimit), and then Value holds the result with every
    // decimal typed. OK outside the limits shows the pad again.
    virtual bool Ask(const QString& Prompt, double& Value, double Min, double Max, int Decimals);

    // Every character of the line (entry, left operand, operator, result) is
    // shown as '*', and the starting value is neither shown nor kept.
    void SetHidden(bool Hidden);
    bool Hidden() const { return FHidden; }

    // The steps of an ask, for callers that drive the pad without its modal
    // loop: Begin makes the three numbers and shows the texts, End frees them.
    void BeginAsk(const QString& Prompt, double Value, double Min, double Max, int Decimals);
    void EndAsk();
    bool Asking() const { return FEntry.has_value(); }
    double Result() const;
    bool ResultInLimits() const;

    // The actions of the buttons and keys.
    void PressDigit(int D);
    void PressOperator(QChar Op);  // '+', '-', 'x', '/'
    void PressResult();
    void PressDecimalPoint();
    void PressSign();
    void PressBackspace();
    void PressSpin(int Delta);
    void BackToStart();
    void TakeLimit(bool Over);
    // For this ask only: Max becomes 1e300 (Over) or Min -1e300.
    void RemoveLimit(bool Over);
    // A key as the form's preview sees it; true when it was consumed.
    bool KeyPress(int Key, const QString& Text);

    // Components, by the names the form gives them.
    QPushButton* Button[10] = {};
    QPushButton* ButtonPlus;
    QPushButton* ButtonMiinus;
    QPushButton* ButtonMul;
    QPushButton* ButtonDiv;
    QPushButton* ButtonResult;
    QPushButton* ButtonDes;
    QPushButton* ButtonSign;
    QPushButton* ButtonBS;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;
    QLabel* LabelPrompt;
    QLineEdit* EditLuku;
    TClickLabel* LabelTo;
    TSpinButton* SpinButtonLuku;
    TClickLabel* ErrorOver;
    TClickLabel* ErrorUnder;
    TCounter* CounterOrig;
    TSavePos* SavePos1;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void Refresh();
    double Calculated() const;
    void LimitClick(bool Over, Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers);

    std::optional<cDesim> FLeft, FEntry, FResult;
    QChar FOperator = QLatin1Char(' ');
    double FStart = 0;
    double FMin = 0, FMax = 0;
    int FDecimals = 0;
    bool FHidden = false;
};

// The pad of the process; null before NumberPad() first made it.
extern TFormNumerot* FormNumerot;
// Makes the pad's form (the constructor only); NumberPad finishes it. Set by
// start-up before the first ask, to make a subclass instead.
using TNumberPadFactory = std::function<TFormNumerot*()>;
void SetNumberPadFactory(TNumberPadFactory Factory);
// FormNumerot, made once.
TFormNumerot* NumberPad();

// The modal pad. True only on OK, and then Value holds the result. Hidden
// hides every character for this ask only.
bool AskNumber(const QString& Prompt, double& Value, int Decimals, double Min, double Max, bool Hidden);
// AskNumber with 0 decimals; on OK Value is the result rounded (halves to
// even) and held in the int range.
bool AskInteger(const QString& Prompt, int& Value, int Min, int Max, bool Hidden);
