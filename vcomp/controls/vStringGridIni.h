// A string grid that keeps its column widths in the settings store.
//
// AsString is every column's width in pixels as decimal integers joined by
// ','; writing it gives each column from the first the next number, and the
// grid's default column width when the numbers run out or one is not a
// number. Key: the grid's name (SaveName, unless one is given). Loaded in the
// loaded step, saved when freed.
//
// Cells are addressed (column, row) from 0, as the form library's are.
// OnBeforeDraw is called before each cell is drawn with the cell's rectangle;
// the cell is then drawn in the rectangle the handler leaves.
#pragma once

#include "platform/ui/component.h"
#include "vcomp/controls/vFreeSave.h"
#include "vcomp/persist/vIniSave.h"

#include <QRect>
#include <QString>
#include <QTableWidget>

#include <functional>

class TStringGridIni : public QTableWidget, public platform::Component {
    Q_OBJECT
    Q_PROPERTY(TIniSave* Ini READ Ini)
    Q_PROPERTY(QString AsString READ GetAsString WRITE SetAsString)
    Q_PROPERTY(int ColCount READ ColCount WRITE SetColCount)
    Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
    Q_PROPERTY(int DefaultColWidth READ DefaultColWidth WRITE SetDefaultColWidth)
    Q_PROPERTY(int DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)

public:
    enum TGridDrawStateFlag { gdSelected = 1, gdFocused = 2 };
    using TGridDrawState = unsigned;
    using TDrawCellEvent = std::function<void(QObject* Sender, int ACol, int ARow, QRect& Rect, TGridDrawState State)>;

    explicit TStringGridIni(QWidget* Parent = nullptr);
    ~TStringGridIni() override;

    TIniSave* Ini() const { return FIni; }

    QString GetAsString() const;
    void SetAsString(const QString& Value);

    int ColCount() const { return columnCount(); }
    void SetColCount(int Value);
    int RowCount() const { return rowCount(); }
    void SetRowCount(int Value);
    int DefaultColWidth() const { return FDefaultColWidth; }
    // Also the width of every column, as in the form library.
    void SetDefaultColWidth(int Value);
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int Value);
    int ColWidths(int ACol) const { return columnWidth(ACol); }
    void SetColWidths(int ACol, int Width) { setColumnWidth(ACol, Width); }

    // Empty outside the grid.
    QString Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString& Value);

    // A new empty row at Index (an Index past the last row appends it, one
    // below 0 inserts at the top); the rows from Index move down.
    void InsertRow(int Index);
    // The rows below Index move up; nothing for an Index outside the grid.
    void DeleteRow(int Index);

    TDrawCellEvent OnBeforeDraw;

    void Loaded() override;

private:
    void FinalSave();

    TIniSave* FIni;
    // Declared after FIni, which it uses.
    TFreeSave FFreeSave{this, [this] { FinalSave(); }};
    int FDefaultColWidth = 64;
};
