/*
 * Runs the ask for a parameter's new value. A click reaches AskValue through ClickAsk, and
 * AskOnUiThread then takes its steps in a fixed order: BeforeAsk, the pad, AfterAsk, the hook,
 * SetValue, the save, AfterSet. A refusal in one of the first three returns before anything is
 * reported or stored.
 */
#include "vcomp/counters/vParam.h"

#include "platform/ui/uithread.h"
#include "vcomp/dialogs/vNumerot.h"
#include "vcomp/text/vdouble.h"

std::function<void(const QString& Text)> ParamChangeHook;

TvParam::TvParam(QWidget* Parent) : TCounter(Parent) {
    Ini()->SetGenName(QStringLiteral("Param"));
    Ini()->SetAutoSave(false);
    SetBevelWidth(1);
    SetLabelWidth(30);
    OnClick = [this](QObject*) { ClickAsk(); };
}

void TvParam::ClickAsk() { AskValue(); }

QString TvParam::PromptText() const {
    if (!FPrompt.isEmpty()) return FPrompt;
    if (!toolTip().isEmpty()) return toolTip();
    if (!Caption().isEmpty()) return Caption();
    return platform::Name(this);
}

bool TvParam::AskValue() {
    if (platform::IsUiThread()) return AskOnUiThread();
    return platform::CallOnUiThread<bool>([this] { return AskOnUiThread(); }).value_or(false);
}

bool TvParam::AskOnUiThread() {
    const QString prompt = PromptText();
    // Read before SetValue, because AsIniString follows the current value and the hook reports the
    // old one next to the new.
    const QString oldText = AsIniString();
    double value = Value();
    if (BeforeAsk && !BeforeAsk(this, value)) return false;
    if (!AskNumber(prompt, value, Desim(), FMinValue, FMaxValue, false)) return false;
    if (AfterAsk && !AfterAsk(this, value)) return false;
    if (ParamChangeHook)
        ParamChangeHook(platform::Name(this) + QStringLiteral(": ") + oldText + QStringLiteral(" -> ") +
                        RealToStr(Desim() + IniDesim(), value));
    SetValue(value);
    // An accepted value is always written at once.
    if (!Ini()->AutoSave()) Ini()->Save();
    if (AfterSet) return AfterSet(this, value);
    return true;
}
