// An edit that keeps its text in the settings store.
//
// The text is loaded in the loaded step and saved when it changes; it is also
// saved (when it differs from what was stored) the first time the edit's
// window goes after it was made, and when the edit is freed, so that a change
// the change handler could not save (made while its form was being built, or
// with AutoSave off) is not lost. A window that is rebuilt saves a change once,
// not on every rebuild.
#pragma once

#include "platform/ui/component.h"
#include "vcomp/controls/vFreeSave.h"
#include "vcomp/persist/vIniSave.h"

#include <QLineEdit>
#include <QString>

class TWindowWatch;

class TEditIni : public QLineEdit, public platform::Component {
    Q_OBJECT
    Q_PROPERTY(TIniSave* Ini READ Ini)
    Q_PROPERTY(QString Text READ Text WRITE SetText)

public:
    explicit TEditIni(QWidget* Parent = nullptr);
    ~TEditIni() override;

    TIniSave* Ini() const { return FIni; }
    QString Text() const { return text(); }
    void SetText(const QString& Value) { setText(Value); }

    // After every change of the text, user's or code's.
    platform::TNotifyEvent OnChange;

    void Loaded() override;

private:
    void FinalSave();

    TIniSave* FIni;
    TWindowWatch* FWatch = nullptr;
    // Declared after FIni, which it uses.
    TFreeSave FFreeSave{this, [this] { FinalSave(); }};
};
