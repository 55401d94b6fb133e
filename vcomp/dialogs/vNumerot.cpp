/*
 * Implements a calculator-like number entry whose state is three numbers, a pending operator and
 * two limits. BeginAsk creates the numbers, button clicks and filtered key presses change them
 * through the Press methods, and Refresh then derives the result, the text line, the limit marks
 * and the OK button from them. Ask wraps this in the modal loop and EndAsk drops the numbers,
 * after which the actions do nothing. AskNumber and AskInteger run it on the one shared pad, so
 * the hidden setting has to be set before each ask and cleared after it.
 */
#include "vcomp/dialogs/vNumerot.h"

#include "platform/ui/component.h"
#include "vcomp/counters/vCounter.h"
#include "vcomp/dialogs/vSpinButton.h"
#include "vcomp/persist/vIniSave.h"
#include "vcomp/text/vdouble.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <limits>

using platform::NewComponent;

TFormNumerot* FormNumerot = nullptr;

namespace {

// A local static is built at its first use, so a factory can be set whatever the order in which
// other globals are initialised.
TNumberPadFactory& Factory() {
    static TNumberPadFactory factory;
    return factory;
}

constexpr double NoLimit = 1e300;

}  // namespace

void TClickLabel::mousePressEvent(QMouseEvent* e) {
    QLabel::mousePressEvent(e);
    if (OnMouseDown) OnMouseDown(e->button(), e->modifiers());
}

// Builds the controls and wires them to the actions. The event filter loop must stay last, because
// it reaches only the children that exist by then.
TFormNumerot::TFormNumerot(QWidget* Parent) : TModalForm(Parent) {
    platform::SetName(this, QStringLiteral("FormNumerot"));
    SetCaption(QStringLiteral("Input"));
    QFont big = font();
    big.setPointSize(big.pointSize() * 2);

    auto* grid = new QGridLayout(this);
    LabelPrompt = NewComponent<QLabel>(this, QStringLiteral("LabelPrompt"), this);
    LabelPrompt->setWordWrap(true);
    grid->addWidget(LabelPrompt, 0, 0, 1, 5);

    EditLuku = NewComponent<QLineEdit>(this, QStringLiteral("EditLuku"), this);
    EditLuku->setReadOnly(true);
    EditLuku->setAlignment(Qt::AlignRight);
    EditLuku->setFont(big);
    grid->addWidget(EditLuku, 1, 0, 1, 4);
    SpinButtonLuku = NewComponent<TSpinButton>(this, QStringLiteral("SpinButtonLuku"), this);
    SpinButtonLuku->OnUpClick = [this](QObject*) { PressSpin(1); };
    SpinButtonLuku->OnDownClick = [this](QObject*) { PressSpin(-1); };
    grid->addWidget(SpinButtonLuku, 1, 4);

    ErrorOver = NewComponent<TClickLabel>(this, QStringLiteral("ErrorOver"), this);
    ErrorUnder = NewComponent<TClickLabel>(this, QStringLiteral("ErrorUnder"), this);
    // The marks' captions become the limits of each ask.
    ErrorOver->setText(QStringLiteral("Over"));
    ErrorUnder->setText(QStringLiteral("Under"));
    ErrorOver->setToolTip(QStringLiteral("Over"));
    ErrorUnder->setToolTip(QStringLiteral("Under"));
    for (TClickLabel* l : {ErrorOver, ErrorUnder}) {
        l->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
        l->setVisible(false);
    }
    ErrorOver->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers m) { LimitClick(true, b, m); };
    ErrorUnder->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers m) { LimitClick(false, b, m); };
    grid->addWidget(ErrorOver, 2, 0, 1, 2);
    grid->addWidget(ErrorUnder, 2, 2, 1, 2);

    LabelTo = NewComponent<TClickLabel>(this, QStringLiteral("LabelTo"), this);
    LabelTo->setText(QStringLiteral("=>"));
    LabelTo->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers) {
        if (b == Qt::LeftButton) BackToStart();
    };
    grid->addWidget(LabelTo, 3, 0);
    CounterOrig = NewComponent<TCounter>(this, QStringLiteral("CounterOrig"), this);
    CounterOrig->SetCaption(QString());
    CounterOrig->OnClick = [this](QObject*) { BackToStart(); };
    grid->addWidget(CounterOrig, 3, 1, 1, 4);

    auto button = [this, &big](const char* name, const QString& caption) {
        auto* b = NewComponent<QPushButton>(this, QString::fromLatin1(name), this);
        b->setText(caption);
        b->setFont(big);
        // The pad keys take no focus, so clicking one leaves it where Refresh put it, on OK.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(56, 48);
        return b;
    };
    for (int d = 0; d < 10; ++d) {
        Button[d] = button(QStringLiteral("Button%1").arg(d).toLatin1().constData(), QString::number(d));
        platform::SetTag(Button[d], d);
        connect(Button[d], &QPushButton::clicked, this, [this, d] { PressDigit(int(platform::Tag(Button[d]))); });
    }
    ButtonPlus = button("ButtonPlus", QStringLiteral("+"));
    ButtonMiinus = button("ButtonMiinus", QStringLiteral("-"));
    ButtonMul = button("ButtonMul", QStringLiteral("x"));
    ButtonDiv = button("ButtonDiv", QStringLiteral("/"));
    // The first character of the caption is the operator itself, so these captions must match the
    // cases in Calculated.
    for (QPushButton* b : {ButtonPlus, ButtonMiinus, ButtonMul, ButtonDiv})
        connect(b, &QPushButton::clicked, this, [this, b] { PressOperator(b->text().at(0)); });
    ButtonResult = button("ButtonResult", QStringLiteral("="));
    connect(ButtonResult, &QPushButton::clicked, this, [this] { PressResult(); });
    ButtonDes = button("ButtonDes", QStringLiteral("."));
    connect(ButtonDes, &QPushButton::clicked, this, [this] { PressDecimalPoint(); });
    ButtonSign = button("ButtonSign", QStringLiteral("+/-"));
    connect(ButtonSign, &QPushButton::clicked, this, [this] { PressSign(); });
    ButtonBS = button("ButtonBS", QStringLiteral("<="));
    connect(ButtonBS, &QPushButton::clicked, this, [this] { PressBackspace(); });
    ButtonOK = button("ButtonOK", QStringLiteral("OK"));
    ButtonOK->setDefault(true);
    ButtonOK->setFocusPolicy(Qt::StrongFocus);
    SetButtonResult(ButtonOK, mrOk);
    ButtonCancel = button("ButtonCancel", QStringLiteral("Cancel"));
    SetButtonResult(ButtonCancel, mrCancel);

    // 7 8 9 /  <=
    // 4 5 6 x  +/-
    // 1 2 3 -  OK
    // 0 . = +  Cancel
    QPushButton* keys[4][5] = {{Button[7], Button[8], Button[9], ButtonDiv, ButtonBS},
                               {Button[4], Button[5], Button[6], ButtonMul, ButtonSign},
                               {Button[1], Button[2], Button[3], ButtonMiinus, ButtonOK},
                               {Button[0], ButtonDes, ButtonResult, ButtonPlus, ButtonCancel}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) grid->addWidget(keys[r][c], 4 + r, c);

    SavePos1 = NewComponent<TSavePos>(this, QStringLiteral("SavePos1"), this);

    // The form previews every key, whichever of its controls has the focus.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

TFormNumerot::~TFormNumerot() = default;

// During an ask this only redraws the line; whether the starting value shows is decided in
// BeginAsk, so set the flag before the ask.
void TFormNumerot::SetHidden(bool Hidden) {
    FHidden = Hidden;
    if (Asking()) Refresh();
}

// Creating FEntry is what makes Asking true, so Refresh has to come after the three numbers exist.
// All three start with the same limits, and the blank operator means that none is pending.
void TFormNumerot::BeginAsk(const QString& Prompt, double Value, double Min, double Max, int Decimals) {
    FStart = Value;
    FMin = Min;
    FMax = Max;
    FDecimals = Decimals;
    FLeft.emplace(0, 0, 3, Min, Max);
    FEntry.emplace(Value, 0, 6, Min, Max);
    FResult.emplace(Value, Decimals, Decimals, Min, Max);
    FOperator = QLatin1Char(' ');
    // A hidden number (a personal number) is not shown as the starting value,
    // and so never reaches the settings where the pad's counter is kept.
    CounterOrig->setVisible(!FHidden);
    if (!FHidden) {
        CounterOrig->SetDesim(Decimals);
        CounterOrig->SetValue(Value);
    }
    ErrorOver->setText(RealToStrN(Decimals, Max));
    ErrorUnder->setText(RealToStrN(Decimals, Min));
    LabelPrompt->setText(Prompt);
    Refresh();
}

// Emptying FEntry makes Asking false, which turns later actions into no-ops. The counter is shown
// again because a hidden ask had hidden it.
void TFormNumerot::EndAsk() {
    FLeft.reset();
    FEntry.reset();
    FResult.reset();
    FOperator = QLatin1Char(' ');
    EditLuku->clear();
    CounterOrig->setVisible(true);
}

bool TFormNumerot::Ask(const QString& Prompt, double& Value, double Min, double Max, int Decimals) {
    BeginAsk(Prompt, Value, Min, Max, Decimals);
    bool ok = false;
    for (;;) {
        // The numbers survive an mrOk outside the limits, so the pad comes back with the entry as
        // it was; any other result leaves Value untouched.
        if (ShowModal() != mrOk) break;
        if (ResultInLimits()) {
            Value = Result();
            ok = true;
            break;
        }
    }
    EndAsk();
    return ok;
}

double TFormNumerot::Result() const { return FResult ? FResult->Value() : 0; }

bool TFormNumerot::ResultInLimits() const { return FResult && Result() >= FMin && Result() <= FMax; }

// Reads FLeft and FEntry unchecked, so callers must test Asking first. A blank operator falls
// through the switch and gives the entry.
double TFormNumerot::Calculated() const {
    const double l = FLeft->Value(), e = FEntry->Value();
    switch (FOperator.unicode()) {
    case '+':
        return l + e;
    case '-':
        return l - e;
    case 'x':
        return l * e;
    case '/':
        // 12 / 0 stays 12, which also keeps the result finite while a divisor such as 0.5 is being
        // typed from its leading 0.
        return e == 0 ? l : l / e;
    }
    return e;
}

// Recomputes everything shown from the numbers, so the actions end here. With 12 as left operand,
// x and an entry of 3 the line is 12x3 and the result 36.
void TFormNumerot::Refresh() {
    if (!Asking()) return;
    QString text;
    int selStart = -1, selLength = 0;
    if (FOperator != QLatin1Char(' ')) {
        FResult->SetFresh(Calculated());
        const QString prefix = FLeft->Text() + FOperator;
        const QString entry = FEntry->Text();
        text = prefix + entry;
        // The selection covers the entry alone, past the prefix: after 12x it starts at 3.
        if (FEntry->IsFresh()) selStart = int(prefix.size()), selLength = int(entry.size());
    } else {
        FResult->SetFresh(FEntry->Value());
        text = FEntry->IsFresh() ? FResult->Text() : FEntry->Text();
        if (FEntry->IsFresh()) selStart = 0, selLength = int(text.size());
    }
    // Masking keeps the length, so the selection worked out above still fits.
    if (FHidden) text = QString(text.size(), QLatin1Char('*'));
    EditLuku->setText(text);
    if (selStart >= 0 && selLength > 0)
        EditLuku->setSelection(selStart, selLength);
    else
        EditLuku->setCursorPosition(int(text.size()));

    // The limits judge the calculated result, not the entry: with Max 100, 60 x 2 shows Over
    // though 60 and 2 are both allowed.
    const double r = FResult->Value();
    const bool over = r > FMax, under = r < FMin;
    ErrorOver->setVisible(over);
    ErrorUnder->setVisible(under);
    // Hiding OK also blocks Enter, since KeyPress clicks it only while it is visible.
    ButtonOK->setVisible(!over && !under);
    if (ButtonOK->isVisible()) ButtonOK->setFocus();
}

void TFormNumerot::PressDigit(int D) {
    if (!Asking()) return;
    FEntry->Digit(D);
    Refresh();
}

// A pending calculation is finished first, so operators work strictly from left to right: 2 + 3 x
// 4 becomes 5 x 4 and gives 20.
void TFormNumerot::PressOperator(QChar Op) {
    if (!Asking()) return;
    if (FOperator != QLatin1Char(' ')) PressResult();
    FLeft->SetFresh(FEntry->Value());
    FEntry->Clear();
    FOperator = Op;
    Refresh();
}

void TFormNumerot::PressResult() {
    if (!Asking()) return;
    const double r = FOperator != QLatin1Char(' ') ? Calculated() : FEntry->Value();
    FEntry->SetFresh(r);
    FLeft->SetFresh(0);
    FOperator = QLatin1Char(' ');
    Refresh();
}

void TFormNumerot::PressDecimalPoint() {
    if (!Asking()) return;
    FEntry->DecimalPoint();
    Refresh();
}

void TFormNumerot::PressSign() {
    if (!Asking()) return;
    FEntry->ToggleSign();
    Refresh();
}

void TFormNumerot::PressBackspace() {
    if (!Asking()) return;
    // Backspace answers false when the entry had nothing to remove. So 12+ with an empty entry
    // goes back to an editable 12.
    if (!FEntry->Backspace() && FOperator != QLatin1Char(' ')) {
        // Nothing left to remove: the operator goes and the left operand is
        // the entry again, for editing.
        FOperator = QLatin1Char(' ');
        FEntry->SetFresh(FLeft->Value());
        // SetFresh alone would leave the text selected, and the next digit would replace it
        // instead of extending it.
        FEntry->MakeEditable();
        FLeft->SetFresh(0);
    }
    Refresh();
}

void TFormNumerot::PressSpin(int Delta) {
    if (!Asking()) return;
    FEntry->Step(Delta);
    Refresh();
}

void TFormNumerot::BackToStart() {
    if (!Asking()) return;
    FEntry->SetFresh(FStart);
    FLeft->SetFresh(0);
    FOperator = QLatin1Char(' ');
    Refresh();
}

void TFormNumerot::TakeLimit(bool Over) {
    if (!Asking()) return;
    FEntry->SetFresh(Over ? FMax : FMin);
    Refresh();
}

// Each number carries its own copy of the limits, so changing FMin or FMax alone would not reach
// them. The next BeginAsk sets both limits anew.
void TFormNumerot::RemoveLimit(bool Over) {
    if (!Asking()) return;
    if (Over)
        FMax = NoLimit;
    else
        FMin = -NoLimit;
    for (cDesim* d : {&*FLeft, &*FEntry, &*FResult}) {
        d->Min = FMin;
        d->Max = FMax;
    }
    Refresh();
}

void TFormNumerot::LimitClick(bool Over, Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers) {
    if (Button == Qt::LeftButton)
        TakeLimit(Over);
    else if (Button == Qt::RightButton && (Modifiers & Qt::ControlModifier))
        RemoveLimit(Over);
}

// Answers true for unknown keys too, so Tab cannot move the focus and Space cannot press the
// focused OK.
bool TFormNumerot::KeyPress(int Key, const QString& Text) {
    switch (Key) {
    case Qt::Key_Backspace:
        PressBackspace();
        return true;
    case Qt::Key_Delete:
        BackToStart();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ButtonOK->isVisible()) ButtonOK->click();
        return true;
    case Qt::Key_Escape:
        ButtonCancel->click();
        return true;
    default:
        break;
    }
    if (Text.size() == 1) {
        const QChar c = Text.at(0);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            PressDigit(c.unicode() - '0');
        else if (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('/'))
            PressOperator(c);
        else if (c == QLatin1Char('*') || c == QLatin1Char('x'))
            PressOperator(QLatin1Char('x'));
        else if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            PressDecimalPoint();
        else if (c == QLatin1Char('='))
            PressResult();
    }
    return true;
}

// Sees a key before the child it was meant for. Answering true stops it there, so it does not go
// on to the form's keyPressEvent and act twice.
bool TFormNumerot::eventFilter(QObject* Watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        return KeyPress(k->key(), k->text());
    }
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();  // keys go to the preview, not to shortcuts
        return true;
    }
    return TModalForm::eventFilter(Watched, e);
}

void TFormNumerot::keyPressEvent(QKeyEvent* e) {
    KeyPress(e->key(), e->text());
    e->accept();
}

// The zero timer lets the show finish and, under ShowModal, the loop start, so that the close ends
// it with mrCancel.
void TFormNumerot::showEvent(QShowEvent* e) {
    TModalForm::showEvent(e);
    // Shown without an ask, the pad closes itself at once.
    if (!Asking()) QTimer::singleShot(0, this, [this] { close(); });
}

// The pad of the process -----------------------------------------------------

void SetNumberPadFactory(TNumberPadFactory F) { Factory() = std::move(F); }

// FormNumerot is set before FinishCreation, so a nested call returns this pad instead of making a
// second one.
TFormNumerot* NumberPad() {
    if (FormNumerot) return FormNumerot;
    TFormNumerot* pad = Factory() ? Factory()() : new TFormNumerot;
    FormNumerot = pad;
    platform::SetOnFree(pad, [pad] {
        if (FormNumerot == pad) FormNumerot = nullptr;
    });
    platform::SetOwner(pad, QCoreApplication::instance());
    platform::FinishCreation(pad);
    return pad;
}

// Decimals comes before the limits here but after them in Ask.
bool AskNumber(const QString& Prompt, double& Value, int Decimals, double Min, double Max, bool Hidden) {
    TFormNumerot* pad = NumberPad();
    pad->SetHidden(Hidden);
    const bool ok = pad->Ask(Prompt, Value, Min, Max, Decimals);
    // The pad is shared, so the flag must not carry over to the next ask.
    pad->SetHidden(false);
    return ok;
}

bool AskInteger(const QString& Prompt, int& Value, int Min, int Max, bool Hidden) {
    double v = Value;
    if (!AskNumber(Prompt, v, 0, Min, Max, Hidden)) return false;
    // The default rounding mode rounds halves to even.
    const double r = std::nearbyint(v);
    // Converting a double outside the int range is undefined, and RemoveLimit can let such a
    // result through, so it is clamped before the cast.
    if (r >= double(std::numeric_limits<int>::max()))
        Value = std::numeric_limits<int>::max();
    else if (r <= double(std::numeric_limits<int>::min()))
        Value = std::numeric_limits<int>::min();
    else
        Value = int(r);
    return true;
}
