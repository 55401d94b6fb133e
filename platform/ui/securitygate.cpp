#include "platform/ui/securitygate.h"

#include <QEvent>
#include <QWidget>

namespace platform {

namespace {

const char* const kStopProperty = "_vilo_stop_control";

// Lives as a child of its widget and watches it.
//
// Enabled: while forbidden, the widget is disabled (Qt's WA_Disabled) but
// its WA_ForceDisabled, the flag Qt's setEnabled keeps for the widget's own
// wish, is set back to the program's wish. A setEnabled(false) of the
// program then just sets that flag; a setEnabled(true) enables the widget,
// which the filter sees and undoes, keeping the wish.
//
// Visible: while forbidden, the widget is hidden with its
// WA_WState_ExplicitShowHide cleared, so that every setVisible of the
// program, also a hide of the hidden widget, reaches the widget and shows up
// as ShowToParent or HideToParent; the filter notes the wish and keeps it
// hidden.
class Gate : public QObject {
public:
    explicit Gate(QWidget* w) : QObject(w), w_(w) {
        setObjectName(QStringLiteral("_vilo_security_gate"));
        wantVisible_ = !w->isHidden();
        w->installEventFilter(this);
    }

    bool allowEnabled = true;
    bool allowVisible = true;

    bool WantEnabled() const { return !w_->testAttribute(Qt::WA_ForceDisabled); }
    bool WantVisible() const { return allowVisible ? !w_->isHidden() : wantVisible_; }

    void Set(bool enabled, bool visible) {
        if (enabled != allowEnabled) {
            allowEnabled = enabled;
            ++applying_;
            const bool want = WantEnabled();
            if (enabled) {
                w_->setEnabled(want);
            } else {
                w_->setEnabled(false);
                w_->setAttribute(Qt::WA_ForceDisabled, !want);
            }
            --applying_;
        }
        if (visible != allowVisible) {
            ++applying_;
            if (visible) {
                allowVisible = true;
                w_->setVisible(wantVisible_);
            } else {
                wantVisible_ = !w_->isHidden();
                allowVisible = false;
                w_->setVisible(false);
                w_->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
            }
            --applying_;
        }
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o != w_ || applying_ > 0) return false;
        switch (e->type()) {
        case QEvent::EnabledChange:
            if (!allowEnabled && w_->isEnabled()) {
                ++applying_;
                w_->setEnabled(false);
                w_->setAttribute(Qt::WA_ForceDisabled, false);  // the program enabled it
                --applying_;
            }
            break;
        case QEvent::ShowToParent:
            if (!allowVisible) {
                wantVisible_ = true;
                ++applying_;
                w_->setVisible(false);
                w_->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
                --applying_;
            }
            break;
        case QEvent::HideToParent:
            if (!allowVisible) {
                wantVisible_ = false;
                w_->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* w_;
    bool wantVisible_ = true;
    int applying_ = 0;
};

Gate* FindGate(const QObject* c) {
    auto* w = qobject_cast<const QWidget*>(c);
    if (!w) return nullptr;
    return w->findChild<Gate*>(QStringLiteral("_vilo_security_gate"), Qt::FindDirectChildrenOnly);
}

}  // namespace

bool SetSecurityAllowed(QObject* c, bool enabled, bool visible) {
    auto* w = qobject_cast<QWidget*>(c);
    if (!w || IsStopControl(c)) return false;
    Gate* g = FindGate(w);
    if (!g) {
        if (enabled && visible) return true;
        g = new Gate(w);
    }
    g->Set(enabled, visible);
    return true;
}

bool SecurityEnabledAllowed(const QObject* c) {
    const Gate* g = FindGate(c);
    return !g || g->allowEnabled;
}

bool SecurityVisibleAllowed(const QObject* c) {
    const Gate* g = FindGate(c);
    return !g || g->allowVisible;
}

bool ProgramEnabled(const QObject* c) {
    auto* w = qobject_cast<const QWidget*>(c);
    if (!w) return c && c->property("enabled").toBool();
    return !w->testAttribute(Qt::WA_ForceDisabled);
}

bool ProgramVisible(const QObject* c) {
    auto* w = qobject_cast<const QWidget*>(c);
    if (!w) return c && c->property("visible").toBool();
    const Gate* g = FindGate(c);
    return g ? g->WantVisible() : !w->isHidden();
}

bool HasSecurityGate(const QObject* c) { return qobject_cast<const QWidget*>(c) != nullptr; }

void MarkAsStopControl(QObject* c) {
    if (!c) return;
    if (Gate* g = FindGate(c)) g->Set(true, true);
    c->setProperty(kStopProperty, true);
}

bool IsStopControl(const QObject* c) { return c && c->property(kStopProperty).toBool(); }

}  // namespace platform
