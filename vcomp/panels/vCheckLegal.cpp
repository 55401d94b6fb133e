/*
 * Checks one control's value through OnCheck and marks the control while it is illegal, with a
 * warning colour and the reason in front of its hint. Check compares FLegal and FReason before and
 * after the handler: the step to illegal saves the control's look, and the step back restores it.
 * CheckAllLegal runs this for an owner's components and gathers the reasons.
 */
#include "vcomp/panels/vCheckLegal.h"

#include "platform/ui/component.h"
#include "vcomp/looks/vColorChange.h"

namespace {

// Flags the form library's controls have; a control without them keeps none.
QVariant Flag(const QWidget* w, const char* name) {
    const QMetaProperty p = platform::FindProperty(w, QString::fromLatin1(name), Qt::CaseSensitive);
    return p.isValid() ? p.read(w) : QVariant();
}

void SetFlag(QWidget* w, const char* name, const QVariant& v) {
    if (v.isValid()) platform::SetPropByName(w, QString::fromLatin1(name), v, Qt::CaseSensitive);
}

}  // namespace

TCheckLegal::TCheckLegal(QWidget* Control) : QObject(Control), FControl(Control) {}

TCheckLegal::~TCheckLegal() = default;

bool TCheckLegal::Check() {
    QWidget* control = FControl;
    if (!control) return FLegal;
    const bool wasLegal = FLegal;
    const QString previousReason = FReason;
    if (OnCheck) OnCheck(this);
    if (FWarningColor != 0) {
        if (wasLegal && !FLegal) {
            ControlColor(control, FSavedColor);
            FSavedParentColor = Flag(control, "ParentColor");
            SetControlColor(control, FWarningColor);
        } else if (!wasLegal && FLegal) {
            // A control without ParentColor saved an invalid value, which reads as false, so it
            // gets its saved colour back.
            if (FSavedParentColor.toBool()) {
                SetFlag(control, "ParentColor", true);
            } else {
                SetControlColor(control, FSavedColor);
            }
        }
    }
    if (FShowHint) {
        if (wasLegal && !FLegal) {
            FSavedHint = control->toolTip();
            FSavedShowHint = Flag(control, "ShowHint");
            FSavedParentShowHint = Flag(control, "ParentShowHint");
        }
        // Also runs when only the reason changes. FSavedHint still holds the hint from before the
        // first failure, so reasons don't pile up.
        if (!FLegal && (wasLegal || FReason != previousReason)) {
            SetFlag(control, "ShowHint", true);
            control->setToolTip(FReason + QLatin1Char(' ') + FSavedHint);
        } else if (!wasLegal && FLegal) {
            control->setToolTip(FSavedHint);
            SetFlag(control, "ShowHint", FSavedShowHint);
            SetFlag(control, "ParentShowHint", FSavedParentShowHint);
        }
    }
    return FLegal;
}

QWidget* CheckAllLegal(QObject* Owner, bool FirstOnly, QString& Reasons) {
    Reasons.clear();
    QWidget* first = nullptr;
    for (QObject* c : platform::Components(Owner)) {
        auto* check = qobject_cast<TCheckLegal*>(platform::GetObjectPropByName(c, QStringLiteral("Check")));
        // Check runs for each component even after a failure, so all illegal controls get marked;
        // FirstOnly only shortens Reasons.
        if (!check || check->Check()) continue;
        if (!first) {
            first = check->Control();
            Reasons = check->Reason();
        } else if (!FirstOnly) {
            Reasons += QLatin1Char('\n') + check->Reason();
        }
    }
    return first;
}
