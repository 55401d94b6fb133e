/*
 * Keeps the column widths of a table as comma-joined text, written by GetAsString and taken apart
 * by SetAsString, with FIni as the store. Callers address cells as (column, row) while
 * QTableWidget wants (row, column), so the order is swapped inside the cell methods. A delegate
 * set in the constructor passes each cell's rectangle through OnBeforeDraw before painting.
 */
#include "vcomp/controls/vStringGridIni.h"

#include "vcomp/text/vdouble.h"

#include <QHeaderView>
#include <QStringList>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Lets the grid's handler move or shrink a cell's rectangle before the cell
// is drawn in it.
class TBeforeDrawDelegate : public QStyledItemDelegate {
public:
    explicit TBeforeDrawDelegate(TStringGridIni* Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        // Option is const, so the handler's rectangle goes into a copy; its changes reach the
        // painting only through rect.
        QStyleOptionViewItem option = Option;
        if (FGrid->OnBeforeDraw) {
            TStringGridIni::TGridDrawState state = 0;
            if (Option.state & QStyle::State_Selected) state |= TStringGridIni::gdSelected;
            if (Option.state & QStyle::State_HasFocus) state |= TStringGridIni::gdFocused;
            QRect rect = Option.rect;
            FGrid->OnBeforeDraw(FGrid, Index.column(), Index.row(), rect, state);
            option.rect = rect;
        }
        QStyledItemDelegate::paint(Painter, option, Index);
    }

private:
    TStringGridIni* FGrid;
};

}  // namespace

TStringGridIni::TStringGridIni(QWidget* Parent) : QTableWidget(5, 5, Parent), FIni(new TIniSave(this)) {
    FIni->SetAutoSave(true);
    FIni->SetPropName(QStringLiteral("AsString"));
    // The form library's grid has no headers of its own: fixed cells are
    // cells.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Widths are what the form or the store says, however narrow.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(FDefaultColWidth);
    // setItemDelegate takes no ownership; the delegate is freed as a child of the grid.
    setItemDelegate(new TBeforeDrawDelegate(this));
}

TStringGridIni::~TStringGridIni() {
    // The widths can still be read here, since the table's own destructor runs after this body.
    FFreeSave.Destroying();
    delete FIni;
    FIni = nullptr;
}

void TStringGridIni::Loaded() {
    // An explicit SaveName wins; the grid's name is the fallback key and must be set before this
    // step.
    if (FIni->SaveName().isEmpty()) FIni->SetSaveName(platform::Name(this));
    FIni->Loaded();
}

QString TStringGridIni::GetAsString() const {
    QStringList widths;
    for (int c = 0; c < columnCount(); ++c) widths << QString::number(columnWidth(c));
    return widths.join(QLatin1Char(','));
}

void TStringGridIni::SetAsString(const QString& Value) {
    QString s = Value;
    const QString comma = QStringLiteral(",");
    // Each call cuts the front number off s. With three columns and the default of 64, "50" gives
    // 50, 64 and 64.
    for (int c = 0; c < columnCount(); ++c) setColumnWidth(c, std::max(0, CutInt(s, comma, FDefaultColWidth)));
}

void TStringGridIni::SetColCount(int Value) { setColumnCount(std::max(0, Value)); }

void TStringGridIni::SetRowCount(int Value) { setRowCount(std::max(0, Value)); }

void TStringGridIni::SetDefaultColWidth(int Value) {
    FDefaultColWidth = std::max(0, Value);
    horizontalHeader()->setDefaultSectionSize(FDefaultColWidth);
    // Widths set one by one or read from the store before this call are lost.
    for (int c = 0; c < columnCount(); ++c) setColumnWidth(c, FDefaultColWidth);
}

int TStringGridIni::DefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }

void TStringGridIni::SetDefaultRowHeight(int Value) { verticalHeader()->setDefaultSectionSize(std::max(0, Value)); }

QString TStringGridIni::Cells(int ACol, int ARow) const {
    const QTableWidgetItem* it = item(ARow, ACol);
    return it ? it->text() : QString();
}

void TStringGridIni::SetCells(int ACol, int ARow, const QString& Value) {
    // Checked before an item is created, as no cell would own one placed outside the grid.
    if (ACol < 0 || ARow < 0 || ACol >= columnCount() || ARow >= rowCount()) return;
    if (QTableWidgetItem* it = item(ARow, ACol)) {
        it->setText(Value);
    } else {
        setItem(ARow, ACol, new QTableWidgetItem(Value));
    }
}

// With three rows, -2 becomes 0 and 9 becomes 3, which appends.
void TStringGridIni::InsertRow(int Index) { insertRow(std::clamp(Index, 0, rowCount())); }

void TStringGridIni::DeleteRow(int Index) {
    if (Index >= 0 && Index < rowCount()) removeRow(Index);
}

void TStringGridIni::FinalSave() {
    if (FIni->IsLoaded()) FIni->Save();
}
