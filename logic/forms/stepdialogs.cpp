#include "logic/forms/stepdialogs.h"

#include "logic/flowsteps.h"
#include "logic/stepmodel.h"
#include "vcomp/dialogs/vNumerot.h"

#include <typeinfo>

bool EditStepValue(TStepBasic& Step) {
    auto* value = dynamic_cast<TStepDouble*>(&Step);
    if (!value) return false;
    double v = value->GetValue();
    if (!AskNumber(value->Keyword() + QStringLiteral(" = ") + value->Explanation(), v, value->Decimals(), -100000,
                   100000, false))
        return false;
    value->SetValue(v);
    return true;
}

void InstallStepDialogs() {
    SetStepEditor([](TStepBasic& step, TStepEditKind kind) {
        const bool plainValue = typeid(step) == typeid(TStepDouble) || typeid(step) == typeid(TStepWait);
        if (kind == TStepEditKind::EditNew && dynamic_cast<TStepDouble*>(&step)) return EditStepValue(step);
        if (kind != TStepEditKind::EditComment && plainValue) return EditStepValue(step);
        return !step.HasDialog();
    });
}
