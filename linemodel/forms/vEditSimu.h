// The operator's edit windows of the drawing objects: position, size,
// reference point and sides and colour, and for motors and roller lines their
// own values. With "Auto apply" checked the window is shown without being
// modal and every change applies at once; otherwise it is modal and applies
// on OK.
#pragma once

#include "linemodel/model/SimuEdit.h"
#include "linemodel/model/SimuObject.h"
#include "platform/ui/form.h"

#include <QPointer>

class QButtonGroup;
class QLabel;
class QPushButton;
class TSavePos;
class TvCheckBox;
class TvParam;

class TFormEditSimuObject : public platform::TForm {
    Q_OBJECT

public:
    explicit TFormEditSimuObject(QWidget* Parent = nullptr);

    TvCheckBox* CBAutoApply;
    QPushButton* ButtonColor;
    QLabel* PanelColor;
    TvParam* ParamPX;
    TvParam* ParamPY;
    TvParam* ParamDpX;
    TvParam* ParamDpY;
    TvParam* ParamOrigoX;
    TvParam* ParamOrigoY;
    QButtonGroup* rgRefX;
    QButtonGroup* rgRefY;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;
    TSavePos* SavePos;

    // The object the window edits (weak: a freed object closes the window).
    TaSimuObject* Object() const { return FObject.data(); }
    void SetObject(TaSimuObject* Object);

    // Shows the colour and its 6-digit hexadecimal value.
    virtual void ShowColor(int Color);
    // Copies the object's values in, applying nothing back.
    virtual void LoadFrom(const TaSimuObject& Object);
    virtual void ApplyTo(TaSimuObject& Object);
    // A field changed: with Auto apply the values go to the object, and the
    // object's OnAfterChange runs.
    virtual void Changed();
    bool AutoApply() const;

protected:
    virtual TSimuEditValues Values() const;
    virtual void ShowValues(const TSimuEditValues& V);
    TvParam* AddParam(const QString& Name, const QString& Caption, int Desim, double Min, double Max);

    int FColor = 0;
    bool FCopying = false;

private:
    QPointer<TaSimuObject> FObject;
};

class TFormEditVSimMot : public TFormEditSimuObject {
    Q_OBJECT

public:
    explicit TFormEditVSimMot(QWidget* Parent = nullptr);
    TvParam* ParamRpm;
    TvParam* ParamRatio;

protected:
    TSimuEditValues Values() const override;
    void ShowValues(const TSimuEditValues& V) override;
};

class TFormEditVSimLine : public TFormEditVSimMot {
    Q_OBJECT

public:
    explicit TFormEditVSimLine(QWidget* Parent = nullptr);
    TvParam* ParamRollCount;

protected:
    TSimuEditValues Values() const override;
    void ShowValues(const TSimuEditValues& V) override;
};

// The window class for an object: lines, motors, or every other object.
TFormEditSimuObject* NewEditForm(const TaSimuObject& Object);

// The operator edits the object: an open window of the object comes up;
// otherwise a new one, shown without being modal with "Auto apply", else
// modal (OK applies), after which the object's OnAfterEdit runs. Answers the
// window while it stays open, else null.
TFormEditSimuObject* EditSimuObject(TaSimuObject* Object);
