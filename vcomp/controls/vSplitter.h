// A splitter that keeps its position in the settings store.
//
// It is a splitter bar between a neighbour that it sizes and the rest, as the
// form library's aligned splitter is: Align names the side the neighbour is
// on. Here the bar is the handle of a QSplitter of two (or more) panes; the
// neighbour is the first pane for alLeft and alTop and the last for alRight
// and alBottom, and it keeps its size when the splitter grows or shrinks.
//
// The stored text is the bar's Left and Top inside the splitter joined by ','.
// For alRight and alBottom each is measured from the far edge instead (width
// minus Left, height minus Top), so the neighbour keeps its size when the
// window is wider or taller at the next start. Reading a text (missing numbers
// keep the bar where it is) resizes the neighbour as if the bar had been
// dragged there, to at least MinSize.
//
// Key: the splitter's plain name. Loaded in the loaded step, saved when freed.
#pragma once

#include "platform/ui/component.h"
#include "vcomp/controls/vFreeSave.h"
#include "vcomp/persist/vIniSave.h"

#include <QSplitter>
#include <QString>

class TvSplitter : public QSplitter, public platform::Component {
    Q_OBJECT

public:
    enum TAlign { alTop = 1, alBottom, alLeft, alRight };
    Q_ENUM(TAlign)

private:
    Q_PROPERTY(TIniSave* Ini READ Ini)
    Q_PROPERTY(QString AsString READ GetAsString WRITE SetAsString)
    Q_PROPERTY(TAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(int MinSize READ MinSize WRITE SetMinSize)

public:
    explicit TvSplitter(QWidget* Parent = nullptr);
    ~TvSplitter() override;

    TIniSave* Ini() const { return FIni; }

    TAlign Align() const { return FAlign; }
    // alTop and alBottom make a horizontal bar between panes stacked top to
    // bottom; alLeft and alRight a vertical bar between panes side by side.
    void SetAlign(TAlign Value);
    // Pixels; the least size a stored text leaves the neighbour.
    int MinSize() const { return FMinSize; }
    void SetMinSize(int Value) { FMinSize = Value; }

    // The bar's position inside the splitter; 0 without a second pane.
    int Left() const;
    int Top() const;
    QWidget* Neighbour() const;

    QString GetAsString() const;
    void SetAsString(const QString& Value);

    void Loaded() override;

    // Gives the widgets of the hidden form that holds Control the geometry
    // their layouts will give them, as the form library's controls have their
    // bounds before the form is shown.
    static void LayOutHiddenForm(QWidget* Control);

private:
    QSplitterHandle* Bar() const;
    bool FarEdge() const { return FAlign == alRight || FAlign == alBottom; }
    void UpdateStretch();

    void FinalSave();

    TIniSave* FIni;
    // Declared after FIni, which it uses.
    TFreeSave FFreeSave{this, [this] { FinalSave(); }};
    TAlign FAlign = alLeft;
    int FMinSize = 30;
};
