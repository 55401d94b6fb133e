// A data grid that keeps its column layout in the settings store.
//
// AsString lists every column in display order as its field name, '=' and
// its width in pixels, joined by ',' ("OrderNr=80,Length=64"). Writing a
// layout, for each entry with a value, in order: the first column of that
// field gets the width (10 when the value is not a number) and, unless the
// user is moving a column at that moment, is moved to the next display
// position (counting only entries that found a column). Entries whose field
// has no column are skipped, so a stored layout survives a field that was
// dropped; an empty text changes nothing.
//
// The layout is loaded whenever the data link opens or closes, saved when the
// user resizes or moves a column (when it changed), and saved when the grid
// is freed if it has columns and the first has a field name, so a grid whose
// dataset was already closed does not overwrite the stored layout with an
// empty one.
#pragma once

#include "vcomp/controls/vDBGrid.h"
#include "vcomp/controls/vFreeSave.h"
#include "vcomp/persist/vIniSave.h"

#include <QString>

class TDBGridIni : public TDBGrid {
    Q_OBJECT
    Q_PROPERTY(TIniSave* Ini READ Ini)
    Q_PROPERTY(QString AsString READ GetAsString WRITE SetAsString)

public:
    explicit TDBGridIni(QWidget* Parent = nullptr);
    ~TDBGridIni() override;

    TIniSave* Ini() const { return FIni; }

    QString GetAsString() const;
    void SetAsString(const QString& Value);

    void Loaded() override;

protected:
    void LinkActiveChanged() override;
    void ColumnResized(int Index) override;
    void ColumnMoved(int From, int To) override;

private:
    void LoadLayout();

    void FinalSave();

    TIniSave* FIni;
    // Declared after FIni, which it uses.
    TFreeSave FFreeSave{this, [this] { FinalSave(); }};
};
