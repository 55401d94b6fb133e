// Counters: a panel with a caption on one side and a number on the other,
// formatted with a fixed number of decimals and remembered in the settings.
//
// Threads: Value is an atomic cell (vValueCell.h). Any thread may read Value
// and call ShowValue, SetValue or AddValue; what shows the value (the panel
// text, AfterChange, the ini save) runs on the user-interface thread only. A
// write from another thread posts one coalesced refresh; every other member
// belongs to the user-interface thread.
//
// Texts of the value:
//   AsString     RealToStrN(Desim, Value): the locale's form, as shown
//   AsIniString  RealToStr(Desim + IniDesim, Value): '.' decimal point, as
//                stored; Ini's PropName (AutoSave off by default)
//   AsInteger    Value truncated toward zero (2.9 -> 2, -2.9 -> -2)
//
// AddValue adds in one atomic step, so that adds from several threads all
// count. ShowValue(X) shows X and, when it differs from the value shown before,
// fires AfterChange; it never saves (values that come from the machine).
// SetValue(X) does the same and, when the value changed and Ini.AutoSave is
// on, saves before AfterChange. The same value again does nothing but show.
//
// Lifecycle: the value is loaded in the loaded step and written (Ini.Save,
// whatever AutoSave says) when the counter is destroyed, if it was loaded; a
// counter whose Ini.IniSection or Ini.IniName is "-" keeps nothing.
#pragma once

#include "platform/ui/color.h"
#include "platform/ui/component.h"
#include "vcomp/controls/vFreeSave.h"
#include "vcomp/counters/vValueCell.h"
#include "vcomp/persist/vIniSave.h"

#include <QFrame>
#include <QLabel>

#include <functional>
#include <memory>

class QProgressBar;
class TCounter;

// An inner panel of a counter: text, colour and the two bevels of the form
// library's panel. Its clicks are the counter's.
class TCounterPanel : public QLabel {
    Q_OBJECT

public:
    enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
    Q_ENUM(TBevelCut)

    TCounterPanel(TCounter* Counter, QWidget* Parent);
    void SetColor(platform::TColor Color);
    platform::TColor Color() const { return FColor; }
    void SetParentColor();
    void SetBevels(TBevelCut Inner, TBevelCut Outer, int Width);
    TBevelCut BevelInner() const { return FInner; }
    TBevelCut BevelOuter() const { return FOuter; }
    int BevelWidth() const { return FWidth; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TCounter* FCounter;
    platform::TColor FColor = 0;
    TBevelCut FInner = bvNone, FOuter = bvNone;
    int FWidth = 1;
};

class TCounter : public QFrame, public platform::Component {
    Q_OBJECT
    Q_PROPERTY(TIniSave* Ini READ Ini)
    Q_PROPERTY(double Value READ Value WRITE SetValue)
    Q_PROPERTY(int Desim READ Desim WRITE SetDesim)
    Q_PROPERTY(int IniDesim READ IniDesim WRITE SetIniDesim)
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int DisabledColor READ DisabledColor WRITE SetDisabledColor)
    Q_PROPERTY(TCounterPanel::TBevelCut BevelInner READ BevelInner WRITE SetBevelInner)
    Q_PROPERTY(TCounterPanel::TBevelCut BevelOuter READ BevelOuter WRITE SetBevelOuter)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(TAlign LAlign READ LAlign WRITE SetLAlign)
    Q_PROPERTY(TAlignment LAlignment READ LAlignment WRITE SetLAlignment)
    Q_PROPERTY(int LabelWidth READ LabelWidth WRITE SetLabelWidth)
    Q_PROPERTY(int LabelHeight READ LabelHeight WRITE SetLabelHeight)
    Q_PROPERTY(QString AsString READ AsString WRITE SetAsString)
    Q_PROPERTY(QString AsIniString READ AsIniString WRITE SetAsIniString)
    Q_PROPERTY(int AsInteger READ AsInteger WRITE SetAsInteger)

public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)
    enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
    Q_ENUM(TAlign)

    using TChangeEvent = std::function<void(QObject* Sender, double Value)>;

    explicit TCounter(QWidget* Parent = nullptr);
    ~TCounter() override;

    TIniSave* Ini() const { return FIni; }

    // Any thread.
    double Value() const { return FCell.Load(); }
    virtual void SetValue(double X);
    virtual void ShowValue(double X);
    virtual void AddValue(double X);

    int Desim() const { return FDesim; }
    virtual void SetDesim(int N);
    int IniDesim() const { return FIniDesim; }
    void SetIniDesim(int N) { FIniDesim = N; }

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment A);
    platform::TColor Color() const { return FColor; }
    // While disabled the colour is only remembered.
    void SetColor(platform::TColor C);
    platform::TColor DisabledColor() const { return FDisabledColor; }
    void SetDisabledColor(platform::TColor C);
    TCounterPanel::TBevelCut BevelInner() const { return FValuePanel->BevelInner(); }
    void SetBevelInner(TCounterPanel::TBevelCut B);
    TCounterPanel::TBevelCut BevelOuter() const { return FValuePanel->BevelOuter(); }
    void SetBevelOuter(TCounterPanel::TBevelCut B);
    int BevelWidth() const { return FValuePanel->BevelWidth(); }
    void SetBevelWidth(int W);

    QString Caption() const { return FLabelPanel->text(); }
    void SetCaption(const QString& C);
    TAlign LAlign() const { return FLAlign; }
    // Only top, bottom, left and right are taken.
    void SetLAlign(TAlign A);
    TAlignment LAlignment() const { return FLAlignment; }
    void SetLAlignment(TAlignment A);
    int LabelWidth() const { return FLabelWidth; }
    void SetLabelWidth(int W);
    int LabelHeight() const { return FLabelHeight; }
    void SetLabelHeight(int H);

    virtual QString AsString() const;
    // Read as a typed number (StrToRealLocal); 0 when it is none.
    virtual void SetAsString(const QString& S);
    QString AsIniString() const;
    // Read as a stored number (StrToReal); 0 when it is none.
    void SetAsIniString(const QString& S);
    int AsInteger() const;
    // Ignored while the form is being built.
    void SetAsInteger(int V);

    // Fired by clicks on the counter and on either inner panel.
    platform::TNotifyEvent OnClick;
    TChangeEvent AfterChange;
    // Fires OnClick when a handler is assigned.
    virtual void ClickIfHandled();

    void Loaded() override;

    // The inner panels, for the forms that place or inspect them.
    TCounterPanel* ValuePanel() const { return FValuePanel; }
    TCounterPanel* LabelPanel() const { return FLabelPanel; }

protected:
    // Shows V on the user-interface thread; a derived counter adds its part.
    virtual void Display(double V);
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    struct TLink {
        TCounter* Counter = nullptr;  // read and cleared on the user-interface thread only
    };
    void Write(double X, bool Save);
    // After the cell went from old to X: shows it here, or posts the refresh.
    void Stored(double old, double X, bool Save);
    void Refresh();
    void Announce(double V, bool Save);
    void UpdateColor();
    void LayoutPanels();
    void NameChanged(const QString& NewName);

    TValueCell FCell;
    std::shared_ptr<TLink> FLink;
    double FShown = 0;  // the value AfterChange was last fired for (user-interface thread)
    TIniSave* FIni;
    TCounterPanel* FValuePanel;
    TCounterPanel* FLabelPanel;
    int FDesim = 0;
    int FIniDesim = 0;
    TAlignment FAlignment = taRightJustify;
    TAlignment FLAlignment = taLeftJustify;
    TAlign FLAlign = alLeft;
    platform::TColor FColor = 0x80FFFF;
    platform::TColor FDisabledColor = 0xC0C0C0;
    int FLabelWidth = 0;
    int FLabelHeight = 12;
    QString FOldName;
    TFreeSave FFreeSave;  // last: its save reads the members above
};

// A counter with a progress bar along the bottom of its value panel, showing
// the truncated value between MinValue and MaxValue.
class TProgCounter : public TCounter {
    Q_OBJECT
    Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)

public:
    explicit TProgCounter(QWidget* Parent = nullptr);

    double MinValue() const { return FMinValue; }
    virtual void SetMinValue(double V);
    double MaxValue() const { return FMaxValue; }
    virtual void SetMaxValue(double V);
    QProgressBar* Bar() const { return FBar; }

protected:
    void Display(double V) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void PlaceBar();
    QProgressBar* FBar;
    double FMinValue = 0;
    double FMaxValue = 100;
};

// The caption a counter gets when it is renamed from OldName to NewName
// (CN: the class name without its first letter; case ignored):
//   an empty caption becomes NewName without its first Length(CN) characters;
//   a caption that is the tail of OldName (OldName = prefix + caption), when
//   NewName begins with that prefix, becomes NewName without the prefix;
//   a caption that begins with CN loses it; otherwise it stays.
QString CounterCaptionFromName(const QString& CN, const QString& OldName, const QString& NewName,
                               const QString& Caption);
