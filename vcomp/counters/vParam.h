// Parameters: counters the operator sets. A click opens the number pad with
// the parameter's prompt and limits; an accepted value is saved at once and
// reported to ParamChangeHook.
//
// Worker threads read Value (and may write it) as with any counter; asking
// runs on the user-interface thread.
#pragma once

#include "vcomp/counters/vCounter.h"

#include <QString>

#include <functional>

// Called with Name + ": " + the old AsIniString + " -> " + the new value
// written with RealToStr(Desim + IniDesim) whenever the operator accepts a
// value; none at start. The main program points it at the parameter-change
// log channel. User-interface thread.
extern std::function<void(const QString& Text)> ParamChangeHook;

class TvParam : public TCounter {
    Q_OBJECT
    Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(QString Prompt READ Prompt WRITE SetPrompt)

public:
    // Handlers of the ask; Value may be changed, false stops the ask.
    using TAskEvent = std::function<bool(QObject* Sender, double& Value)>;

    explicit TvParam(QWidget* Parent = nullptr);

    double MinValue() const { return FMinValue; }
    void SetMinValue(double V) { FMinValue = V; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double V) { FMaxValue = V; }
    QString Prompt() const { return FPrompt; }
    void SetPrompt(const QString& P) { FPrompt = P; }

    // Before the pad opens: false keeps it closed.
    TAskEvent BeforeAsk;
    // After OK: false drops the value.
    TAskEvent AfterAsk;
    // After the value is set and saved: its answer is AskValue's.
    TAskEvent AfterSet;

    // The OnClick of a parameter.
    virtual void ClickAsk();
    // Asks the operator for a new value (from another thread: on the
    // user-interface thread, answering false when the caller is told to stop).
    // True when a value was taken, or AfterSet's answer. A cancelled or
    // refused ask leaves the value, the settings and the hook untouched.
    virtual bool AskValue();

    // Prompt, else the hint (tool tip), else Caption, else the name.
    QString PromptText() const;

private:
    bool AskOnUiThread();
    double FMinValue = 0;
    double FMaxValue = 100000;
    QString FPrompt;
};
