/*
 * Checks how the TForm485 window passes serial settings to its TCom485: values saved when one
 * window closes are loaded by the next, the baud and port given at creation can override them, and
 * only OK applies edits and opens the port.
 */
#include "vcomp/bus/forms/vCom485Form.h"

#include "tests/bus/busfixtures.h"
#include "tests/vcomp/controlstest.h"
#include "vcomp/controls/vCheckBoxIni.h"
#include "vcomp/controls/vComboBoxIni.h"
#include "vcomp/counters/vParam.h"

#include <QPushButton>

#include <memory>

namespace {

using Com485Form = controlstest::ControlsTest;

TEST_F(Com485Form, TheSavedSettingsReachThePortWithTheCreatorsBaudAndPort) {
    busfixtures::PtyPair pty;
    TCom485 com(QStringLiteral("Form485Line1"));
    com.SetDevicePathOf([&](int) { return pty.path(); });
    {
        // Destroying this window at the end of the block saves its fields, which the second window
        // then loads.
        std::unique_ptr<TForm485> form(platform::NewForm<TForm485>(nullptr, com, 19200, 0));
        form->CBParity->SetAsString(QStringLiteral("Odd"));
        form->CBWaitSame->SetChecked(true);
        form->ParamPort->SetValue(4);
    }
    // A baud of 0 keeps the saved 19200, while port 7 replaces the saved 4.
    std::unique_ptr<TForm485> form(platform::NewForm<TForm485>(nullptr, com, 0, 7));
    const TCom485::TSettings s = com.Settings();
    EXPECT_EQ(s.Parity.toStdString(), "Odd");
    EXPECT_TRUE(s.WaitSame);
    EXPECT_EQ(s.Baud, 19200);  // saved by the first window
    EXPECT_EQ(s.Port, 7);
    EXPECT_EQ(form->windowTitle().toStdString(), "485 comm parameters");
}

TEST_F(Com485Form, OkReopensThePortWithTheEditedSettingsAndCancelDoesNot) {
    busfixtures::PtyPair pty;
    TCom485 com(QStringLiteral("Form485Line2"));
    com.SetDevicePathOf([&](int) { return pty.path(); });
    std::unique_ptr<TForm485> form(platform::NewForm<TForm485>(nullptr, com, 0, 0));
    form->ParamReadTotalTimeoutConstant->SetValue(123);
    form->ButtonCancel->click();
    EXPECT_FALSE(com.Opened());
    EXPECT_EQ(com.Settings().ReadTotalTimeoutConstant, 500);
    // Cancel left the edited 123 in the field, so OK on the same window can still apply it.
    form->ButtonOK->click();
    EXPECT_TRUE(com.Opened());
    EXPECT_EQ(com.Settings().ReadTotalTimeoutConstant, 123);
}

}  // namespace
