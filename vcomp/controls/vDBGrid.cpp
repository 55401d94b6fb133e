/*
 * Shows a dataset through a table model and keeps columns and current row in step with it. Dataset
 * events enter at DataEvent, which hands an opening or closing to CheckLink and otherwise
 * refreshes rows or cursor. CheckLink makes or drops the default columns, and Rebuild carries the
 * column list into model and header. FColumns is in logical order while the header holds the
 * display order; Logical translates. FApplying and FFollowing mark changes made by code, so that
 * the header and selection signals are not taken for the user's.
 */
#include "vcomp/controls/vDBGrid.h"

#include "vcomp/data/vDataSet.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>

#include <algorithm>

// FRows is the row count the view was told, not the dataset's present one. It changes only between
// the begin and end calls, as Qt requires of a model.
class TDBGridModel : public QAbstractTableModel {
public:
    explicit TDBGridModel(TDBGrid* Grid) : QAbstractTableModel(Grid), FGrid(Grid) {}

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override {
        if (Parent.isValid()) return 0;
        return FRows;
    }
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override {
        if (Parent.isValid()) return 0;
        return int(FGrid->FColumns.size());
    }
    QVariant data(const QModelIndex& Index, int Role) const override {
        if (Role != Qt::DisplayRole || !Index.isValid()) return {};
        platform::DataSet* ds = FGrid->DataSet();
        // The dataset may already hold fewer records than FRows says, so the row is checked
        // against the live count.
        if (!ds || !FGrid->LinkActive() || Index.row() >= ds->RecordCount()) return {};
        const QString name = FGrid->FColumns.at(Index.column()).FieldName;
        QString text;
        // Rows count from 0 and records from 1: row 0 reads record 1. A field that is not found
        // leaves the text empty.
        ds->WithRecord(Index.row() + 1, [&](platform::DataSet& d) {
            if (platform::Field* f = d.FindField(name)) text = f->AsString();
        });
        return text;
    }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
        if (Role != Qt::DisplayRole || Orientation != Qt::Horizontal) return {};
        if (Section < 0 || Section >= int(FGrid->FColumns.size())) return {};
        const TDBGrid::TColumn& c = FGrid->FColumns.at(Section);
        if (!c.Title.isEmpty()) return c.Title;
        platform::DataSet* ds = FGrid->DataSet();
        platform::Field* f = ds && FGrid->LinkActive() ? ds->FindField(c.FieldName) : nullptr;
        return f ? f->DisplayLabel() : c.FieldName;
    }

    void ResetAll() {
        beginResetModel();
        FRows = CurrentRows();
        endResetModel();
    }
    // The rows changed but not the columns: the header keeps its order and
    // widths.
    void ResetRows() {
        // All rows go and the present ones come: from 5 rows to 3, rows 0..4 are removed and 0..2
        // inserted. An empty range is skipped, since its last row would be -1.
        if (FRows > 0) {
            beginRemoveRows(QModelIndex(), 0, FRows - 1);
            FRows = 0;
            endRemoveRows();
        }
        const int rows = CurrentRows();
        if (rows > 0) {
            beginInsertRows(QModelIndex(), 0, rows - 1);
            FRows = rows;
            endInsertRows();
        }
    }
    void RecordChanged(int Row) {
        if (Row >= 0 && Row < FRows) emit dataChanged(index(Row, 0), index(Row, columnCount() - 1));
    }

private:
    int CurrentRows() const {
        platform::DataSet* ds = FGrid->DataSet();
        return ds && FGrid->LinkActive() ? ds->RecordCount() : 0;
    }

    TDBGrid* FGrid;
    int FRows = 0;
};

TDBGrid::TDBGrid(QWidget* Parent) : QTableView(Parent), FModel(new TDBGridModel(this)) {
    setModel(FModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Widths are what the form or the store says, however narrow.
    header->setMinimumSectionSize(0);
    header->viewport()->installEventFilter(this);
    // The width is stored under the logical index, but the hook gets the display position: logical
    // column 2 shown first is reported as 0.
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (FApplying > 0 || logical < 0 || logical >= FColumns.size()) return;
        FColumns[logical].Width = size;
        ColumnResized(horizontalHeader()->visualIndex(logical));
    });
    // FColumns is left alone here; the new order lives in the header until Rebuild takes it over.
    connect(header, &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        if (FApplying == 0) ColumnMoved(from, to);
    });
    // Needs setModel to have run, because that call creates the selection model.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { RowChosen(current.row()); });
}

TDBGrid::~TDBGrid() {
    if (FDataSet && FListener) FDataSet->RemoveDataListener(FListener);
}

void TDBGrid::SetDataSet(platform::DataSet* Value) {
    if (Value == FDataSet) return;
    if (FLinkActive) {
        // The link to the old table closes before the new one opens, so
        // default columns are made from the new table's fields.
        FLinkActive = false;
        if (FDefaultColumns) FColumns.clear();
        Rebuild();
        // FDataSet still points at the old dataset while this hook runs.
        LinkActiveChanged();
    }
    if (FDataSet) {
        if (FListener) FDataSet->RemoveDataListener(FListener);
        // Also drops the destroyed handler, so the later end of the old dataset cannot clear the
        // new listener's number.
        disconnect(FDataSet, nullptr, this, nullptr);
    }
    FListener = 0;
    FDataSet = Value;
    if (Value) {
        FListener = Value->AddDataListener([this](platform::DataSet&, platform::DataEvent e) { DataEvent(e); });
        // Qt clears the QPointer before it emits destroyed, so CheckLink finds no dataset and
        // closes the link.
        connect(Value, &QObject::destroyed, this, [this] {
            FListener = 0;
            CheckLink();
        });
    }
    CheckLink();
}

void TDBGrid::DataEvent(platform::DataEvent Event) {
    const bool active = FDataSet && FDataSet->Active();
    // Opening and closing are recognised by comparing the states, whatever event brought the news.
    if (active != FLinkActive) {
        CheckLink();
        return;
    }
    if (!active) return;
    switch (Event) {
    case platform::deDataSetChange:
        FModel->ResetRows();
        FollowCursor();
        break;
    case platform::deDataSetScroll:
        FollowCursor();
        break;
    case platform::deRecordChange:
        FModel->RecordChanged(FDataSet->RecNo() - 1);
        break;
    case platform::deUpdateState:
        break;
    }
}

void TDBGrid::CheckLink() {
    const bool active = FDataSet && FDataSet->Active();
    if (active == FLinkActive) {
        if (active) Rebuild();
        return;
    }
    // Set before Rebuild, because the model's row count and DefaultWidth both read it.
    FLinkActive = active;
    if (FDefaultColumns) {
        FColumns.clear();
        if (active) {
            for (int i = 0; i < FDataSet->FieldCount(); ++i) {
                const platform::Field& f = FDataSet->Fields(i);
                if (f.Visible()) FColumns.append({f.FieldName(), QString(), -1});
            }
        }
    }
    Rebuild();
    LinkActiveChanged();
}

void TDBGrid::Rebuild() {
    // The display order becomes the logical order, so the reset keeps it.
    QHeaderView* header = horizontalHeader();
    // Only equal counts let every display position be mapped. With A, B, C shown as C, A, B the
    // list becomes C, A, B, and logical and display order agree again. With unequal counts the
    // list keeps its own order.
    if (header->count() == FColumns.size()) {
        QList<TColumn> ordered;
        for (int v = 0; v < FColumns.size(); ++v) ordered.append(FColumns.at(header->logicalIndex(v)));
        FColumns = ordered;
    }
    ++FApplying;
    FModel->ResetAll();
    for (int c = 0; c < FColumns.size(); ++c) {
        const TColumn& col = FColumns.at(c);
        // A width of -1 stays -1 in the list, so it is worked out afresh from the field at each
        // rebuild.
        setColumnWidth(c, col.Width >= 0 ? col.Width : DefaultWidth(col.FieldName));
    }
    --FApplying;
    FollowCursor();
}

int TDBGrid::DefaultWidth(const QString& FieldName) const {
    platform::Field* f = FDataSet && FLinkActive ? FDataSet->FindField(FieldName) : nullptr;
    const int chars = f ? f->DisplayWidth() : 10;
    // With a display width of 10 and a zero 7 pixels wide this gives 74; a missing field counts as
    // 10 characters.
    return chars * fontMetrics().horizontalAdvance(QLatin1Char('0')) + 4;
}

void TDBGrid::FollowCursor() {
    if (!FDataSet || !FLinkActive) return;
    const int row = FDataSet->RecNo() - 1;
    // Keeps RowChosen from sending the row back to the dataset as if the user had chosen it.
    FFollowing = true;
    if (row >= 0) {
        // The current column is kept; with no current cell it is -1, which becomes 0.
        setCurrentIndex(FModel->index(row, std::max(0, currentIndex().column())));
    } else {
        setCurrentIndex(QModelIndex());
    }
    FFollowing = false;
}

void TDBGrid::RowChosen(int Row) {
    if (FFollowing || !FDataSet || !FLinkActive || Row < 0) return;
    if (FDataSet->RecNo() == Row + 1) return;
    try {
        FDataSet->SetRecNo(Row + 1);
    } catch (const platform::DataSetError& e) {
        // The record being edited did not post: the cursor stays on it.
        ShowDataSetError(e.Message());
        FollowCursor();
    } catch (const platform::DataSetAbort&) {
        // An abort shows no message, but the grid's row still has to go back to the dataset's
        // record.
        FollowCursor();
    }
}

void TDBGrid::AddColumn(const QString& FieldName, int Width, const QString& Title) {
    // The first own column replaces the default ones; later calls append.
    if (FDefaultColumns) {
        FDefaultColumns = false;
        FColumns.clear();
    }
    FColumns.append({FieldName, Title, Width});
    Rebuild();
}

void TDBGrid::ClearColumns() {
    FDefaultColumns = true;
    FColumns.clear();
    // With the link closed the list stays empty until CheckLink fills it at the next opening.
    if (FLinkActive) {
        for (int i = 0; i < FDataSet->FieldCount(); ++i) {
            const platform::Field& f = FDataSet->Fields(i);
            if (f.Visible()) FColumns.append({f.FieldName(), QString(), -1});
        }
    }
    Rebuild();
}

int TDBGrid::Logical(int Index) const {
    if (Index < 0 || Index >= FColumns.size()) return -1;
    const int logical = horizontalHeader()->logicalIndex(Index);
    return logical >= 0 ? logical : Index;
}

QString TDBGrid::ColumnFieldName(int Index) const {
    const int l = Logical(Index);
    return l >= 0 ? FColumns.at(l).FieldName : QString();
}

int TDBGrid::ColumnWidth(int Index) const {
    const int l = Logical(Index);
    if (l < 0) return 0;
    // The header's size is the live one. While its count differs from the list, the stored or
    // default width answers instead.
    if (horizontalHeader()->count() == FColumns.size()) return horizontalHeader()->sectionSize(l);
    const TColumn& col = FColumns.at(l);
    return col.Width >= 0 ? col.Width : DefaultWidth(col.FieldName);
}

void TDBGrid::SetColumnWidth(int Index, int Width) {
    const int l = Logical(Index);
    if (l < 0) return;
    ++FApplying;
    // Clamped to 0, since a negative width in the list would mean the default width.
    FColumns[l].Width = std::max(0, Width);
    setColumnWidth(l, FColumns[l].Width);
    --FApplying;
}

void TDBGrid::MoveColumn(int From, int To) {
    if (From < 0 || From >= FColumns.size() || To < 0 || To >= FColumns.size() || From == To) return;
    // Keeps the ColumnMoved hook for moves by the user.
    ++FApplying;
    horizontalHeader()->moveSection(From, To);
    --FApplying;
}

bool TDBGrid::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == horizontalHeader()->viewport()) {
        if (Event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
            FColumnMoving = true;
        } else if (Event->type() == QEvent::MouseButtonRelease) {
            // The move itself is reported before this flag drops.
            QMetaObject::invokeMethod(
                this, [this] { FColumnMoving = false; }, Qt::QueuedConnection);
        }
    }
    // The filter only watches the buttons; the event goes on so that the header can still resize
    // or move.
    return QTableView::eventFilter(Watched, Event);
}
