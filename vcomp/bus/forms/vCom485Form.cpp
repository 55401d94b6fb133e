/*
 * Builds a settings window of three tabs in code and turns its controls into one settings record
 * for a serial port. The constructor creates the controls with defaults, Loaded lays the creator's
 * values over the loaded ones and hands the result to the port, and the OK button hands over the
 * edited values and opens it. Both ways go through Edited, so a new setting needs a control in the
 * constructor and a line there. The port is held by reference and must outlive the window.
 */
#include "vcomp/bus/forms/vCom485Form.h"

#include "vcomp/controls/vCheckBoxIni.h"
#include "vcomp/controls/vComboBoxIni.h"
#include "vcomp/counters/vParam.h"
#include "vcomp/persist/vIniSave.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>

TForm485::TForm485(TCom485& Com, int Baud, int Port, QWidget* Parent)
    : TForm(Parent), FCom(Com), FBaud(Baud), FPort(Port) {
    // The section of the saved values is made from this name, so two ports need different object
    // names to keep their settings apart.
    platform::SetName(this, Com.objectName());
    SetCaption(QStringLiteral("485 comm parameters"));
    resize(300, 300);
    NB = platform::NewComponent<QTabWidget>(this, QStringLiteral("NB485"), this);
    NB->setGeometry(4, 4, 292, 250);
    auto* sending = new QWidget;
    auto* timeouts = new QWidget;
    auto* data = new QWidget;
    NB->addTab(sending, QStringLiteral("485 Sending"));
    NB->addTab(timeouts, QStringLiteral("Timeouts"));
    NB->addTab(data, QStringLiteral("Data settings"));
    auto* group = new QGroupBox(QStringLiteral("Sending"), sending);
    group->setGeometry(4, 4, 276, 210);

    int top = 20;
    // Each call places a box and moves top down by 26, so the order of the calls is the order on
    // the page. Seven boxes start at 20 and the last at 176, ending at 196 within the group's
    // height of 210.
    auto box = [&](const char* Name, const char* Caption) {
        auto* b = platform::NewComponent<TvCheckBox>(this, QLatin1String(Name), group);
        b->SetCaption(QLatin1String(Caption));
        b->setGeometry(10, top, 250, 20);
        top += 26;
        return b;
    };
    CBSetDTR = box("CBSetDTR", "Set DTR before");
    CBClearDTR = box("CBClearDTR", "Clear DTR after");
    CBSetRTS = box("CBSetRTS", "Set RTS before");
    CBClearRTS = box("CBClearRTS", "Clear RTS after");
    CBWaitTXEmpty = box("CBWaitTXEmpty", "Wait TX Empty");
    CBWaitSame = box("CBWaitSame", "Wait send chars");
    CBSetPrio = box("CBSetPrio", "SetPriority TC");

    // Starts again at the top, as the next controls go on another page. The rows here are 30
    // apart: 10, 40, 70, 100 and 130.
    top = 10;
    auto param = [&](QWidget* Page, const char* Name, const char* Caption, double Default, double Max) {
        auto* p = platform::NewComponent<TvParam>(this, QLatin1String(Name), Page);
        p->SetCaption(QLatin1String(Caption));
        // The limit comes before the value, so the default is set with its range already in place.
        p->SetMaxValue(Max);
        p->SetValue(Default);
        p->setGeometry(10, top, 260, 24);
        top += 30;
        return p;
    };
    ParamReadIntervalTimeout = param(timeouts, "ParamReadIntervalTimeout", "Read interval", 100, 100000);
    ParamReadTotalTimeoutMultiplier =
        param(timeouts, "ParamReadTotalTimeoutMultiplier", "Read total multiplier", 20, 100000);
    ParamReadTotalTimeoutConstant =
        param(timeouts, "ParamReadTotalTimeoutConstant", "Read total constant", 500, 100000);
    ParamWriteTotalTimeoutMultiplier =
        param(timeouts, "ParamWriteTotalTimeoutMultiplier", "Write total multiplier", 20, 100000);
    ParamWriteTotalTimeoutConstant =
        param(timeouts, "ParamWriteTotalTimeoutConstant", "Write total constant", 500, 100000);

    // The two numbers and the three lists share this page and one running top, so the lists follow
    // at 70, 100 and 130.
    top = 10;
    ParamBaud = param(data, "ParamBaud", "Baud", 9600, TCom485::kMaxBaud);
    ParamPort = param(data, "ParamPort", "Port", 1, 255);
    auto combo = [&](const char* Name, const QStringList& Items, const QString& Default) {
        auto* c = platform::NewComponent<TComboBoxIni>(this, QLatin1String(Name), data);
        c->SetStyle(TComboBoxIni::csDropDownList);
        // The items must be there before the default is chosen from them.
        c->SetItems(Items);
        c->SetAsString(Default);
        c->setGeometry(10, top, 120, 24);
        top += 30;
        return c;
    };
    // The parity and stop bit texts must be spelt as in the lists of vCom485.cpp: SetSettings
    // replaces a text it does not know by "None" or "1".
    CBParity = combo("CBParity", {"Even", "Odd", "None", "Mark", "Space"}, QStringLiteral("None"));
    CBStopBits = combo("CBStopBits", {"1", "1.5", "2"}, QStringLiteral("1"));
    CBDataBits = combo("CBDataBits", {"4", "5", "6", "7", "8"}, QStringLiteral("8"));

    ButtonOK = platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonOK"), this);
    ButtonOK->setText(QStringLiteral("OK"));
    ButtonOK->setGeometry(60, 264, 80, 26);
    ButtonCancel = platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonCancel"), this);
    ButtonCancel->setText(QStringLiteral("Cancel"));
    ButtonCancel->setGeometry(160, 264, 80, 26);
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QWidget::close);
    SavePos = platform::NewComponent<TSavePos>(this, QStringLiteral("SavePos1"), this);
}

// Reads the controls as they stand and changes neither window nor port. The numbers lose any
// fraction in the conversion to int, while stop bits stay text because "1.5" is one of the
// choices.
TCom485::TSettings TForm485::Edited() const {
    TCom485::TSettings s;
    s.Baud = int(ParamBaud->Value());
    s.Port = int(ParamPort->Value());
    s.Parity = CBParity->GetAsString();
    s.StopBits = CBStopBits->GetAsString();
    s.DataBits = CBDataBits->GetAsString();
    s.ReadIntervalTimeout = int(ParamReadIntervalTimeout->Value());
    s.ReadTotalTimeoutMultiplier = int(ParamReadTotalTimeoutMultiplier->Value());
    s.ReadTotalTimeoutConstant = int(ParamReadTotalTimeoutConstant->Value());
    s.WriteTotalTimeoutMultiplier = int(ParamWriteTotalTimeoutMultiplier->Value());
    s.WriteTotalTimeoutConstant = int(ParamWriteTotalTimeoutConstant->Value());
    s.SetDTR = CBSetDTR->Checked();
    s.ClearDTR = CBClearDTR->Checked();
    s.SetRTS = CBSetRTS->Checked();
    s.ClearRTS = CBClearRTS->Checked();
    s.WaitTXEmpty = CBWaitTXEmpty->Checked();
    s.WaitSame = CBWaitSame->Checked();
    s.SetPrio = CBSetPrio->Checked();
    return s;
}

void TForm485::Loaded() {
    // The base goes first: the loaded values must be in the controls before the creator's values
    // replace them, or they would overwrite those.
    TForm::Loaded();
    // Baud and port are decided separately: with 19200 and 0 the window takes 19200 baud and keeps
    // its saved port number.
    if (FBaud != 0) ParamBaud->SetValue(FBaud);
    if (FPort != 0) ParamPort->SetValue(FPort);
    // Hands the settings over without opening the port; that is left to OK or to the port's user.
    FCom.SetSettings(Edited());
}

void TForm485::ButtonOKClick() {
    // The settings must go first, because Open takes port, baud rate, parity and stop bits from
    // them. The window closes whether or not the port could be opened.
    FCom.SetSettings(Edited());
    FCom.Open();
    close();
}
