// The settings window "485 comm parameters" of one RS-485 port.
//
// Its parameters and switches save themselves (section: the window's name +
// "-Params"). After the window has loaded them it hands them to its port,
// with the baud rate and port number its creator gives (0 keeps the saved
// value); "OK" hands the edited settings over and reopens the port, "Cancel"
// only closes the window. The port is a separate object, so worker threads
// using it never touch this window.
#pragma once

#include "platform/ui/form.h"
#include "vcomp/bus/vCom485.h"

class QComboBox;
class QPushButton;
class QTabWidget;
class TComboBoxIni;
class TSavePos;
class TvCheckBox;
class TvParam;

class TForm485 : public platform::TForm {
    Q_OBJECT

public:
    // The window's name is the port's object name.
    TForm485(TCom485& Com, int Baud, int Port, QWidget* Parent = nullptr);

    TCom485::TSettings Edited() const;
    void ButtonOKClick();

    QTabWidget* NB;
    TvParam *ParamBaud, *ParamPort, *ParamReadIntervalTimeout, *ParamReadTotalTimeoutMultiplier,
        *ParamReadTotalTimeoutConstant, *ParamWriteTotalTimeoutMultiplier, *ParamWriteTotalTimeoutConstant;
    TComboBoxIni *CBParity, *CBStopBits, *CBDataBits;
    TvCheckBox *CBSetDTR, *CBClearDTR, *CBSetRTS, *CBClearRTS, *CBWaitTXEmpty, *CBWaitSame, *CBSetPrio;
    QPushButton *ButtonOK, *ButtonCancel;
    TSavePos* SavePos;

protected:
    void Loaded() override;

private:
    TCom485& FCom;
    int FBaud, FPort;
};
