// A data-aware grid: shows the view of a client dataset, one row per record
// and one column per field, and follows its cursor both ways (the current row
// is the dataset's current record; choosing a row moves the cursor there).
//
// Columns are either the dataset's own (default columns: every visible field,
// made when the data link opens and dropped when it closes) or columns the
// form gives with AddColumn, which stay whatever the dataset does; a column
// whose field the dataset lacks shows nothing. Columns are counted in display
// order; the user can resize them and move them by their titles.
//
// The data link is open while the grid has a dataset that is active. The grid
// and the dataset may be freed in either order.
#pragma once

#include "platform/dataset/dataset.h"
#include "platform/ui/component.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>

class TDBGridModel;

class TDBGrid : public QTableView, public platform::Component {
    Q_OBJECT

public:
    explicit TDBGrid(QWidget* Parent = nullptr);
    ~TDBGrid() override;

    platform::DataSet* DataSet() const { return FDataSet.data(); }
    void SetDataSet(platform::DataSet* Value);
    bool LinkActive() const { return FLinkActive; }

    // A column of the form's own; Width -1 takes the field's display width.
    // The columns stop being default columns.
    void AddColumn(const QString& FieldName, int Width = -1, const QString& Title = QString());
    // Back to default columns.
    void ClearColumns();
    bool DefaultColumns() const { return FDefaultColumns; }

    // Display order.
    int ColumnCount() const { return int(FColumns.size()); }
    QString ColumnFieldName(int Index) const;
    int ColumnWidth(int Index) const;
    void SetColumnWidth(int Index, int Width);
    // Moves the column at display position From to position To.
    void MoveColumn(int From, int To);
    // True while the user holds a column title (a move may be under way).
    bool ColumnMoving() const { return FColumnMoving; }

    // The width a field's column gets by default, in pixels.
    int DefaultWidth(const QString& FieldName) const;

protected:
    // The data link opened or closed (after the default columns were made or
    // dropped).
    virtual void LinkActiveChanged() {}
    // The user resized the column at display position Index.
    virtual void ColumnResized(int /*Index*/) {}
    // The user moved a column from display position From to To.
    virtual void ColumnMoved(int /*From*/, int /*To*/) {}

    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    friend class TDBGridModel;
    struct TColumn {
        QString FieldName;
        QString Title;
        int Width = -1;  // -1: the field's display width
    };

    void DataEvent(platform::DataEvent Event);
    void CheckLink();
    void Rebuild();
    void FollowCursor();
    void RowChosen(int Row);
    int Logical(int Index) const;

    QPointer<platform::DataSet> FDataSet;
    int FListener = 0;
    bool FLinkActive = false;
    bool FDefaultColumns = true;
    // In logical order (the header's own); the header keeps the display order.
    QList<TColumn> FColumns;
    TDBGridModel* FModel;
    int FApplying = 0;
    bool FColumnMoving = false;
    bool FFollowing = false;
};
