// The error window "Errors": the list of shown lines, the settings bar and
// the options form. It is the registry's sink while it exists: made, it
// attaches and shows the lines that waited; freed, it first writes every line
// still waiting for "errorlog.txt", then detaches.
//
// | event                 | behaviour                                         |
// |-----------------------|---------------------------------------------------|
// | shown                 | ShowErrors from "Show Errors"; the count restarts |
// | hidden                | ShowErrors off (list lines stop, file lines go    |
// |                       | on); the count restarts                           |
// | "Show Errors"         | ShowErrors from its state                         |
// | "&Clear"              | the list empties, the count restarts, the last    |
// |                       | text is forgotten                                 |
// | "&Mark"               | "Mark: " and 28 dashes on channel "ma"            |
// | "&Options"            | shows the options form                            |
// | "Comm&ent"            | the comment dialog                                |
// | "Clo&se"              | closes the window                                 |
//
// The "Error limit" parameter (5 at first, kept in the settings) is the
// registry's limit of counted lines.
#pragma once

#include "platform/ui/form.h"
#include "vcomp/errors/forms/vErrorOpt.h"
#include "vcomp/errors/vErrors.h"

#include <QString>

#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class TSavePos;
class TvParam;

class TErrors : public platform::TForm, public TErrorSink {
    Q_OBJECT

public:
    explicit TErrors(TErrorChannels& Channels, QWidget* Parent = nullptr);
    ~TErrors() override;

    bool AddKind(TCommError*& Kind, const QString& Id, const QString& Text, bool IsError, bool Show, bool Log) {
        return FChannels.AddKind(Kind, Id, Text, IsError, Show, Log);
    }
    void Report(TCommError& Kind, const QString& Line) { FChannels.Report(Kind, Line); }
    void ShowWindow();
    void WriteMark() { FChannels.WriteMark(); }
    bool AutoShow() const { return FChannels.AutoShow(); }
    void SetAutoShow(bool Value) { FChannels.SetAutoShow(Value); }
    // The extra writer (the plug-in): gets every line of a channel with Ext.
    void SetExtraWriter(std::function<void(const QString& Line)> Writer);
    TErrorChannels& Channels() const { return FChannels; }

    // TErrorSink
    void AddScreenLine(const QString& Line) override;
    void ShowErrorWindow() override { ShowWindow(); }

    // The error log's failure message, shown once per run of failures; by
    // default the general log's report (ShowLogFileError).
    static std::function<void(const QString& Message)> ShowLogError;

    QPlainTextEdit* FErrorScreen;
    QCheckBox* CheckBoxErr;
    QPushButton* ButtonMark;
    QPushButton* ButtonClear;
    QPushButton* ButtonOptions;
    TvParam* ParamErrorLimit;
    QPushButton* ButtonComment;
    QPushButton* ButtonClose;
    TSavePos* SavePos;
    TFormErrorOpt* FormErrorOpt;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    TErrorChannels& FChannels;
};

// The program's error window; null until MakeErrorWindow and after it goes.
extern TErrors* ErrorWindow;
// Makes the error window on the program's registry, owned by Owner (the
// application): it attaches as the registry's sink, so lines reach it and
// "errorlog.txt" through the user-interface thread from then on.
TErrors* MakeErrorWindow(QObject* Owner);
