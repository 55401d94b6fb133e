// The security gate beside the program's own Enabled and Visible.
#include "platform/ui/component.h"
#include "platform/ui/securitygate.h"

#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Each test builds its own set, so no gate or Enabled state carries over from one case to the
// next. The member order matters: the panel is built from top and the button from the panel. Only
// top is owned here; Qt deletes the panel and the button with it.
struct Widgets {
    std::unique_ptr<QWidget> top = std::make_unique<QWidget>();
    QWidget* panel = new QWidget(top.get());
    QPushButton* button = new QPushButton(panel);
    // The window is shown after its children are added, because Qt then shows them with it. A
    // child added to a window already visible would stay hidden until shown itself, and the
    // Visible cases would start from the wrong state.
    Widgets() { top->show(); }
};

// The steps get a fresh Widgets whose button is enabled and ungated. The name becomes part of the
// test's name, so it must be unique in the list and hold only letters, digits and underscores.
struct EnabledCase {
    const char* name;
    std::function<void(Widgets&)> steps;
    bool enabled;  // the button's state at the end
    bool programEnabled;
};

class GateEnabled : public ::testing::TestWithParam<EnabledCase> {};

// The two checks separate the effect from the program's wish. A case ending in false, true is a
// button the program wants enabled but the gate holds back; false, false means the program itself
// wants it disabled.
TEST_P(GateEnabled, TheButtonIsEnabledOnlyWhenProgramAndGateAllow) {
    Widgets w;
    GetParam().steps(w);
    EXPECT_EQ(w.button->isEnabled(), GetParam().enabled);
    EXPECT_EQ(platform::ProgramEnabled(w.button), GetParam().programEnabled);
}

// In SetSecurityAllowed the first flag governs Enabled and the second Visible. The cases up to the
// stop controls keep the second true, so that only the Enabled side of the gate is at work.
INSTANTIATE_TEST_SUITE_P(
    Cases, GateEnabled,
    ::testing::Values(EnabledCase{"forbidden", [](Widgets& w) { platform::SetSecurityAllowed(w.button, false, true); },
                                  false, true},
                      EnabledCase{"program_enables_forbidden",
                                  [](Widgets& w) {
                                      platform::SetSecurityAllowed(w.button, false, true);
                                      // A plain Qt call, not one of the platform's, must also fail
                                      // to get past the gate.
                                      w.button->setEnabled(true);
                                  },
                                  false, true},
                      EnabledCase{"property_enables_forbidden",
                                  [](Widgets& w) {
                                      platform::SetSecurityAllowed(w.button, false, true);
                                      // The same wish through the property's name must end the
                                      // same way as the direct call.
                                      platform::SetPropByName(w.button, "Enabled", true);
                                  },
                                  false, true},
                      EnabledCase{"program_disables_while_forbidden_then_allowed",
                                  [](Widgets& w) {
                                      platform::SetSecurityAllowed(w.button, false, true);
                                      // The button is already disabled here, so nothing changes on
                                      // screen, yet the wish must be remembered: lifting the gate
                                      // afterwards must not enable the button.
                                      w.button->setEnabled(false);
                                      platform::SetSecurityAllowed(w.button, true, true);
                                  },
                                  false, false},
                      EnabledCase{"program_disables_enables_while_forbidden_then_allowed",
                                  [](Widgets& w) {
                                      platform::SetSecurityAllowed(w.button, false, true);
                                      w.button->setEnabled(false);
                                      // The last wish counts. The program's state goes true,
                                      // false, true while the button stays disabled, and the final
                                      // true takes effect once the gate allows it.
                                      w.button->setEnabled(true);
                                      platform::SetSecurityAllowed(w.button, true, true);
                                  },
                                  true, true},
                      EnabledCase{"disabled_before_forbidden_stays_disabled_when_allowed",
                                  [](Widgets& w) {
                                      // The wish comes before the gate this time, so forbidding
                                      // must not overwrite it and allowing must not simply enable
                                      // the button.
                                      w.button->setEnabled(false);
                                      platform::SetSecurityAllowed(w.button, false, true);
                                      platform::SetSecurityAllowed(w.button, true, true);
                                  },
                                  false, false},
                      EnabledCase{"parent_enabled_again_keeps_forbidden_child_disabled",
                                  [](Widgets& w) {
                                      platform::SetSecurityAllowed(w.button, false, true);
                                      w.panel->setEnabled(false);
                                      // Qt enables a panel's children again along with it, except
                                      // those disabled on their own account. The forbidden button
                                      // must count among those, while ProgramEnabled stays true
                                      // because the program disabled the panel, not the button.
                                      w.panel->setEnabled(true);
                                  },
                                  false, true},
                      EnabledCase{"allowed_under_disabled_parent_follows_parent",
                                  [](Widgets& w) {
                                      platform::SetSecurityAllowed(w.button, false, true);
                                      w.panel->setEnabled(false);
                                      // The gate opens while the panel is still disabled. The
                                      // button must then go back to following its parent, so that
                                      // enabling the panel alone brings it back; a button left
                                      // disabled on its own account would fail here.
                                      platform::SetSecurityAllowed(w.button, true, true);
                                      w.panel->setEnabled(true);
                                  },
                                  true, true},
                      EnabledCase{"stop_control_ignores_the_gate",
                                  [](Widgets& w) {
                                      platform::MarkAsStopControl(w.button);
                                      // Both flags are false, yet the button stays enabled because
                                      // it was marked first.
                                      platform::SetSecurityAllowed(w.button, false, false);
                                  },
                                  true, true},
                      EnabledCase{"marking_a_forbidden_control_as_stop_lifts_the_gate",
                                  [](Widgets& w) {
                                      platform::SetSecurityAllowed(w.button, false, false);
                                      // The reverse order of the case before: the mark must also
                                      // undo a gate already in force, not just keep out later
                                      // ones.
                                      platform::MarkAsStopControl(w.button);
                                  },
                                  true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The two expectations run in opposite senses: true, true is a button that is hidden although the
// program wants it visible, and false, true is one that is shown as wished.
struct VisibleCase {
    const char* name;
    std::function<void(Widgets&)> steps;
    bool hidden;  // isHidden() of the button at the end
    bool programVisible;
};

class GateVisible : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(GateVisible, TheButtonIsShownOnlyWhenProgramAndGateAllow) {
    Widgets w;
    GetParam().steps(w);
    // isHidden() tells the button's own state, whereas isVisible() would also be false whenever
    // the panel or the window is hidden.
    EXPECT_EQ(w.button->isHidden(), GetParam().hidden);
    EXPECT_EQ(platform::ProgramVisible(w.button), GetParam().programVisible);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GateVisible,
    ::testing::Values(VisibleCase{"forbidden", [](Widgets& w) { platform::SetSecurityAllowed(w.button, true, false); },
                                  true, true},
                      VisibleCase{"program_shows_forbidden",
                                  [](Widgets& w) {
                                      platform::SetSecurityAllowed(w.button, true, false);
                                      // The direct Qt call must leave the button hidden but still
                                      // be recorded as the program's wish.
                                      w.button->show();
                                  },
                                  true, true},
                      VisibleCase{"property_shows_forbidden",
                                  [](Widgets& w) {
                                      platform::SetSecurityAllowed(w.button, true, false);
                                      platform::SetPropByName(w.button, "Visible", true);
                                  },
                                  true, true},
                      VisibleCase{"program_hides_while_forbidden_then_allowed",
                                  [](Widgets& w) {
                                      platform::SetSecurityAllowed(w.button, true, false);
                                      // Hiding a button the gate already hides changes nothing to
                                      // see, but it must keep the button hidden after the gate
                                      // opens.
                                      w.button->hide();
                                      platform::SetSecurityAllowed(w.button, true, true);
                                  },
                                  true, false},
                      VisibleCase{"program_hides_and_shows_while_forbidden_then_allowed",
                                  [](Widgets& w) {
                                      platform::SetSecurityAllowed(w.button, true, false);
                                      w.button->hide();
                                      // The later show() replaces the hide() before it, so the
                                      // button appears when the gate allows it, without a further
                                      // call by the program.
                                      w.button->show();
                                      platform::SetSecurityAllowed(w.button, true, true);
                                  },
                                  false, true},
                      VisibleCase{"hidden_before_forbidden_stays_hidden_when_allowed",
                                  [](Widgets& w) {
                                      w.button->hide();
                                      platform::SetSecurityAllowed(w.button, true, false);
                                      // Opening the gate gives back the state the program chose
                                      // before it closed, here hidden.
                                      platform::SetSecurityAllowed(w.button, true, true);
                                  },
                                  true, false},
                      VisibleCase{"parent_shown_again_keeps_forbidden_child_hidden",
                                  [](Widgets& w) {
                                      platform::SetSecurityAllowed(w.button, true, false);
                                      w.panel->hide();
                                      // Showing a panel shows the children that are not hidden
                                      // themselves, so the gate's hiding must hold on the button
                                      // itself and not depend on the panel.
                                      w.panel->show();
                                  },
                                  true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SecurityGate, AWidgetWithoutAGateIsQtsOwn) {
    QWidget top;
    // Declared after top, so it is destroyed first and leaves its parent's list; in the other
    // order top would try to delete an object on the stack.
    QPushButton b(&top);
    EXPECT_TRUE(platform::SecurityEnabledAllowed(&b));
    EXPECT_TRUE(platform::SecurityVisibleAllowed(&b));
    b.setEnabled(false);
    EXPECT_FALSE(platform::ProgramEnabled(&b));
    // Allowing both on a widget that was never forbidden succeeds but does not enable it: the
    // program's false from above still decides.
    EXPECT_TRUE(platform::SetSecurityAllowed(&b, true, true));
    EXPECT_FALSE(b.isEnabled());
    // A null widget is answered with false instead of being dereferenced.
    EXPECT_FALSE(platform::SetSecurityAllowed(nullptr, false, false));
}

}  // namespace
