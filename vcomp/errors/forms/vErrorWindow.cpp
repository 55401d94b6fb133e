/*
 * Shows the registry's lines in a read-only list and ties the buttons and settings to the
 * registry. The constructor builds the controls, sets the log error handler and the wake hook, and
 * attaches as sink last. From then on a reported line leads to a queued call on the user-interface
 * thread, which drains a slice; the registry hands the lines back through AddScreenLine. The
 * destructor undoes the ties.
 */
#include "vcomp/errors/forms/vErrorWindow.h"

#include "platform/ui/uithread.h"
#include "vcomp/counters/vParam.h"
#include "vcomp/errors/forms/vErrorComment.h"
#include "vcomp/log/vLog.h"
#include "vcomp/persist/vIniSave.h"
#include "vcomp/translator/vTranslator.h"

#include <QCheckBox>
#include <QHideEvent>
#include <QShowEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

TErrors* ErrorWindow = nullptr;

// ShowLogFileError is looked up at each call, so it may be set or changed after this default is
// made.
std::function<void(const QString& Message)> TErrors::ShowLogError = [](const QString& Message) {
    if (ShowLogFileError) ShowLogFileError(Message);
};

TErrors::TErrors(TErrorChannels& Channels, QWidget* Parent) : TForm(Parent), FChannels(Channels) {
    platform::SetName(this, QStringLiteral("Errors"));
    SetCaption(QStringLiteral("Errors"));
    resize(640, 300);
    const auto button = [this](const char* name, const char* caption, int left) {
        auto* b = platform::NewComponent<QPushButton>(this, QString::fromLatin1(name), this);
        b->setText(QString::fromUtf8(caption));
        b->setGeometry(left, 4, 70, 24);
        return b;
    };
    CheckBoxErr = platform::NewComponent<QCheckBox>(this, QStringLiteral("CheckBoxErr"), this);
    CheckBoxErr->setText(QStringLiteral("Show Errors"));
    // Ticked before toggled is connected, so the registry hears nothing yet; showEvent passes the
    // state on.
    CheckBoxErr->setChecked(true);
    CheckBoxErr->setGeometry(6, 6, 100, 20);
    ButtonMark = button("ButtonMark", "&Mark", 110);
    ButtonMark->setToolTip(QStringLiteral("Mark's a searchpoint"));
    ButtonClear = button("ButtonClear", "&Clear", 184);
    ButtonOptions = button("ButtonOptions", "&Options", 258);
    ParamErrorLimit = platform::NewComponent<TvParam>(this, QStringLiteral("ParamErrorLimit"), this);
    ParamErrorLimit->SetCaption(QStringLiteral("Error limit"));
    ParamErrorLimit->SetMaxValue(100000);
    ParamErrorLimit->SetLabelWidth(50);
    ParamErrorLimit->SetValue(5);
    ParamErrorLimit->setGeometry(334, 4, 84, 24);
    ParamErrorLimit->AfterChange = [this](QObject*, double Value) { FChannels.SetErrorLimit(Value); };
    // The value 5 was set before AfterChange existed, so the registry must be told of it here.
    FChannels.SetErrorLimit(ParamErrorLimit->Value());
    ButtonComment = button("ButtonComment", "Comm&ent", 420);
    ButtonClose = button("ButtonClose", "Clo&se", 494);
    FErrorScreen = platform::NewComponent<QPlainTextEdit>(this, QStringLiteral("FErrorScreen"), this);
    FErrorScreen->setReadOnly(true);
    FErrorScreen->setLineWrapMode(QPlainTextEdit::NoWrap);
    FErrorScreen->setGeometry(0, 32, 640, 268);
    SavePos = platform::NewComponent<TSavePos>(this, QStringLiteral("SavePos1"), this);
    platform::NewComponent<TvTranslator>(this, QStringLiteral("Translator"), this);
    // Made with the window and not at the first press of Options, so its hook for new channels is
    // in place from the start.
    FormErrorOpt = platform::NewForm<TFormErrorOpt>(this, Channels);

    connect(CheckBoxErr, &QCheckBox::toggled, this, [this](bool on) { FChannels.SetShowErrors(on); });
    connect(ButtonMark, &QPushButton::clicked, this, [this] { WriteMark(); });
    connect(ButtonClear, &QPushButton::clicked, this, [this] {
        FErrorScreen->clear();
        FChannels.ResetCount();
        // Otherwise a line equal to the last one before the clearing would be skipped as a repeat
        // and never appear in the emptied list.
        FChannels.ForgetLastText();
    });
    connect(ButtonOptions, &QPushButton::clicked, this, [this] { FormErrorOpt->show(); });
    connect(ButtonComment, &QPushButton::clicked, this, [] { AskAndReportComment(); });
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);

    // Lines reach the window through the user-interface queue, a slice at a
    // time, so a burst never holds the loop long.
    TErrorChannels* channels = &FChannels;
    // A queued drain that finds the window gone does nothing. No wake is lost by that, since the
    // destructor's SetWake clears the registry's due flag.
    QPointer<TErrors> self(this);
    // Set before Attach, whose drain writes to the log file and may already fail.
    FChannels.SetLogErrorHandler([](const QString& Message) {
        if (ShowLogError) ShowLogError(Message);
    });
    FChannels.SetWake([channels, self] {
        platform::QueueOnUiThread([channels, self] {
            if (self) channels->Drain(TErrorChannels::DrainSlice);
        });
    });
    FChannels.Attach(this);
}

TErrors::~TErrors() {
    // The wake goes first, so lines reported from here on queue no call for a dying window. Detach
    // then drains into the list, which still exists, and the error handler goes last because that
    // drain can fail to write.
    FChannels.SetWake({});
    FChannels.Detach(this);
    FChannels.SetLogErrorHandler({});
}

void TErrors::ShowWindow() {
    // Widgets may be touched on the user-interface thread only, so a call from another thread is
    // queued.
    if (platform::IsUiThread()) {
        show();
        return;
    }
    QPointer<TErrors> self(this);
    platform::QueueOnUiThread([self] {
        if (self) self->show();
    });
}

void TErrors::SetExtraWriter(std::function<void(const QString& Line)> Writer) {
    FChannels.SetExtraWriter(std::move(Writer));
}

void TErrors::AddScreenLine(const QString& Line) { FErrorScreen->appendPlainText(Line); }

// A spontaneous hide or show is the window being minimised or restored,
// which leaves the list as it is.
void TErrors::showEvent(QShowEvent* e) {
    if (!e->spontaneous()) {
        // With the box unticked the window opens but its list gets no new lines.
        FChannels.SetShowErrors(CheckBoxErr->isChecked());
        FChannels.ResetCount();
    }
    TForm::showEvent(e);
}

void TErrors::hideEvent(QHideEvent* e) {
    if (!e->spontaneous()) {
        FChannels.SetShowErrors(false);
        FChannels.ResetCount();
    }
    TForm::hideEvent(e);
}

TErrors* MakeErrorWindow(QObject* Owner) { return platform::CreateForm(ErrorWindow, Owner, ErrorChannels()); }
