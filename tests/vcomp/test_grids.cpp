/*
 * Checks that a string grid and a data grid lay out their columns by a text in the settings store
 * and write it back, and how rows, cells and drawing behave. The string grid loads its widths
 * while the form is finished and writes them when it is freed. The data grid loads when its table
 * opens, writes on a change made through its header, and writes again when freed while it has
 * columns. Tests of loading therefore store the text first, then build form and grid, and for the
 * data grid open the table last.
 */
#include "vcomp/controls/vDBGridIni.h"
#include "vcomp/controls/vStringGridIni.h"

#include "controlstest.h"

#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>

#include <memory>

using controlstest::ControlsTest;
using controlstest::TTestForm;
using platform::NewComponent;

namespace {

using StringGridIni = ControlsTest;

// Joined by the caller into the same comma form as the stored text, so one comparison covers the
// loaded widths and GetAsString.
QStringList Widths(const TStringGridIni* g) {
    QStringList w;
    for (int c = 0; c < g->ColCount(); ++c) w << QString::number(g->ColWidths(c));
    return w;
}

QStringList Column(const TStringGridIni* g, int col) {
    QStringList out;
    for (int r = 0; r < g->RowCount(); ++r) out << g->Cells(col, r);
    return out;
}

}  // namespace

TEST_F(StringGridIni, StoredWidthsFromTheFirstColumn) {
    // Entries go by position. One that is empty or not a number gives its column the default 64
    // and still uses up its place: "10,x,30" sets columns 0 and 2. Blanks around a number are
    // ignored, and entries beyond the last column are dropped.
    struct Case {
        const char* stored;
        const char* widths;
    } cases[] = {
        {"10,20,30,40", "10,20,30,40"}, {"10,20", "10,20,64,64"},    {"10,x,30", "10,64,30,64"}, {"", "64,64,64,64"},
        {"1,2,3,4,5", "1,2,3,4"},       {" 12 , 13", "12,13,64,64"}, {"10,,30", "10,64,30,64"},
    };
    for (const Case& c : cases) {
        Put("FormTest-Params", "StringGridIniOrders", c.stored);
        auto form = NewForm();
        auto* grid = NewComponent<TStringGridIni>(form.get(), "StringGridIniOrders", form.get());
        grid->SetColCount(4);
        // 99 is neither a stored width nor the default 64, so a column that loading left alone
        // would show up in the comparison.
        for (int col = 0; col < 4; ++col) grid->SetColWidths(col, 99);
        Finish(form.get());
        EXPECT_EQ(Widths(grid).join(','), c.widths) << "stored '" << c.stored << "'";
        EXPECT_EQ(grid->GetAsString(), c.widths);
        EXPECT_EQ(grid->Ini()->SaveName(), "StringGridIniOrders");
        // A change after loading tells the save apart from the text loaded before. For "10,20" the
        // freed grid must leave "77,20,64,64": all four columns are written, including those the
        // stored text did not name.
        grid->SetColWidths(0, 77);
        EXPECT_TRUE(store->Writes.isEmpty());  // saved when freed only
        form.reset();
        EXPECT_EQ(Stored("FormTest-Params", "StringGridIniOrders"), "77," + QString(c.widths).section(',', 1));
    }
}

TEST_F(StringGridIni, InsertAndDeleteRows) {
    // An insert index outside the rows is brought to the nearest end: 9 appends and -2 puts the
    // empty row on top. A delete index outside the rows removes nothing.
    struct Case {
        const char* op;
        int index;
        const char* column;
    } cases[] = {
        {"insert", 0, ",a,b,c"}, {"insert", 1, "a,,b,c"},  {"insert", 3, "a,b,c,"},
        {"insert", 9, "a,b,c,"}, {"insert", -2, ",a,b,c"}, {"delete", 0, "b,c"},
        {"delete", 2, "a,b"},    {"delete", 3, "a,b,c"},   {"delete", -1, "a,b,c"},
    };
    for (const Case& c : cases) {
        TStringGridIni grid;
        grid.SetColCount(2);
        grid.SetRowCount(3);
        for (int r = 0; r < 3; ++r) {
            grid.SetCells(0, r, QString(QChar('a' + r)));
            grid.SetCells(1, r, QString::number(r));
        }
        if (QString(c.op) == "insert") {
            grid.InsertRow(c.index);
        } else {
            grid.DeleteRow(c.index);
        }
        EXPECT_EQ(Column(&grid, 0).join(','), c.column) << c.op << " " << c.index;
    }
    TStringGridIni grid;
    // Column 7, row 7 lies outside this grid: reading gives an empty text, and a write there is
    // dropped without an error.
    EXPECT_EQ(grid.Cells(7, 7), "");
    grid.SetCells(7, 7, "outside");
    EXPECT_EQ(grid.Cells(7, 7), "");
}

TEST_F(StringGridIni, CellsAreDrawnInTheRectangleTheHandlerLeaves) {
    // Dark pixels in the left part of the first cell.
    auto darkLeft = [](TStringGridIni& grid) {
        // grab() makes the grid paint itself into the image, so each call of darkLeft also runs
        // OnBeforeDraw, if one is set, for the cells painted.
        const QImage image = grid.grab().toImage();
        int dark = 0;
        // The area scanned, x 2 to 54, ends inside the 120 wide first column and before the 60
        // pixels by which the handler below shifts the cell's rectangle.
        for (int y = 2; y < 20; ++y)
            for (int x = 2; x < 55; ++x) dark += qGray(image.pixel(x, y)) < 100;
        return dark;
    };
    TStringGridIni grid;
    grid.resize(300, 200);
    grid.SetColCount(2);
    grid.SetRowCount(2);
    grid.SetColWidths(0, 120);
    grid.SetCells(0, 0, "WWWWWWWWWWWW");
    // Without a handler the text must leave dark pixels here; otherwise the zero expected further
    // down would prove nothing.
    EXPECT_GT(darkLeft(grid), 0);

    QList<QPoint> drawn;
    grid.OnBeforeDraw = [&](QObject* sender, int col, int row, QRect& rect, TStringGridIni::TGridDrawState) {
        EXPECT_EQ(sender, &grid);
        drawn << QPoint(col, row);
        // rect is passed by reference, and what the handler leaves in it is where the text is
        // drawn. Only the first cell is shifted.
        if (col == 0 && row == 0) rect.setLeft(rect.left() + 60);
    };
    EXPECT_EQ(darkLeft(grid), 0);
    EXPECT_TRUE(drawn.contains(QPoint(0, 0)));
    EXPECT_TRUE(drawn.contains(QPoint(1, 1)));
}

// The data grid ---------------------------------------------------------------

namespace {

// Fixture with one table, ds, that has its fields defined but is still closed, so a test can link
// a grid first and watch what opening does. Forms are locals of the tests and go before TearDown
// frees the table, unless a test frees ds itself.
class DBGridIni : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        ds = std::make_unique<platform::DataSet>();
        ds->FieldDefs().Add("OrderNr", platform::ftString, 10);
        ds->FieldDefs().Add("Length", platform::ftInteger);
        ds->FieldDefs().Add("Qty", platform::ftInteger);
        ds->FieldDefs().Add("Note", platform::ftString, 30);
    }
    void TearDown() override {
        ds.reset();
        ControlsTest::TearDown();
    }
    // Opens ds with records A1, A2 and so on, with Length counting up from 1000. Qty and Note are
    // left unset.
    void Open(int rows = 3) {
        ds->CreateDataSet();
        for (int i = 0; i < rows; ++i) {
            ds->Append();
            ds->FieldByName("OrderNr").SetAsString(QString("A%1").arg(i + 1));
            ds->FieldByName("Length").SetAsInteger(1000 + i);
            ds->Post();
        }
        // Appending leaves the cursor on the last record; tests that follow the cursor start from
        // the first.
        ds->First();
    }
    // A grid named DBGridIniOrders on FormTest over ds, built.
    TDBGridIni* MakeGrid(TTestForm* form) {
        auto* grid = NewComponent<TDBGridIni>(form, "DBGridIniOrders", form);
        grid->SetDataSet(ds.get());
        Finish(form);
        return grid;
    }
    // Describes the columns in display order and adds a width only where it differs from the
    // field's default, so expected texts need not know the default widths.
    static QString Layout(const TDBGrid* grid) {
        QStringList out;
        for (int i = 0; i < grid->ColumnCount(); ++i) {
            const QString name = grid->ColumnFieldName(i);
            const int w = grid->ColumnWidth(i);
            out << (w == grid->DefaultWidth(name) ? name : name + "=" + QString::number(w));
        }
        return out.join(',');
    }

    std::unique_ptr<platform::DataSet> ds;
};

}  // namespace

TEST_F(DBGridIni, LayoutTextOrdersAndSizesTheColumns) {
    // An entry counts when its field exists and it has a value, and the nth one that counts goes
    // to place n. "Gone" takes no place, so Note comes first. In "Length=30,Length=40" the second
    // entry moves Length on from place 0 to place 1, behind OrderNr. A value that is not a number
    // gives width 10.
    struct Case {
        const char* stored;
        const char* layout;  // fields in display order, "=width" where not the default
    } cases[] = {
        {"Qty=50,OrderNr=80", "Qty=50,OrderNr=80,Length,Note"},
        {"Gone=70,Note=40,Length=x", "Note=40,Length=10,OrderNr,Qty"},  // a dropped field is skipped
        {"", "OrderNr,Length,Qty,Note"},
        {"Qty=,Note", "OrderNr,Length,Qty,Note"},  // no value: skipped
        {"qty=50", "OrderNr,Length,Qty,Note"},     // field names are exact
        {"Length=30,Length=40", "OrderNr,Length=40,Qty,Note"},
        {"Note=20,Qty=21,Length=22,OrderNr=23", "Note=20,Qty=21,Length=22,OrderNr=23"},
    };
    for (const Case& c : cases) {
        // The data grid's key is "Orders", without the "DBGridIni" its name starts with, whereas
        // the string grid above stores under its full name.
        Put("FormTest-Params", "Orders", c.stored);
        auto form = NewForm();
        TDBGridIni* grid = MakeGrid(form.get());
        Open();
        EXPECT_EQ(Layout(grid), c.layout) << "stored '" << c.stored << "'";
        // Moving and sizing columns while loading must not count as changes by the user, or each
        // opening would write the layout back.
        EXPECT_TRUE(store->Writes.isEmpty()) << store->Writes.join(" ; ").toStdString();
        form.reset();
        ds->Close();
    }
}

TEST_F(DBGridIni, AsStringListsFieldsAndWidthsInDisplayOrder) {
    auto form = NewForm();
    TDBGridIni* grid = MakeGrid(form.get());
    Open();
    grid->SetAsString("Qty=50,OrderNr=80,Length=60,Note=90");
    EXPECT_EQ(grid->GetAsString(), "Qty=50,OrderNr=80,Length=60,Note=90");
    // The header shows the display order too.
    QHeaderView* header = grid->horizontalHeader();
    // logicalIndex turns a place on the screen into the model's column number. The two differ once
    // a section has been moved, so headerData can't be asked by place.
    EXPECT_EQ(grid->model()->headerData(header->logicalIndex(0), Qt::Horizontal).toString(), "Qty");
    EXPECT_EQ(header->sectionSize(header->logicalIndex(1)), 80);
}

TEST_F(DBGridIni, SavesWhatTheUserChanges) {
    auto form = NewForm();
    TDBGridIni* grid = MakeGrid(form.get());
    Open();
    grid->SetAsString("Qty=50,OrderNr=80,Length=60,Note=90");
    // A layout set by code is not saved at once; only the header changes below are.
    EXPECT_TRUE(store->Writes.isEmpty());

    QHeaderView* header = grid->horizontalHeader();
    // Place 1 is OrderNr. The one change writes the whole layout, not just that column.
    header->resizeSection(header->logicalIndex(1), 85);  // what a drag of the border does
    EXPECT_EQ(store->Writes, QStringList("FormTest-Params|Orders=Qty=50,OrderNr=85,Length=60,Note=90"));
    // moveSection takes places, not model columns: Note goes from the last place to the first and
    // the others move one to the right.
    header->moveSection(3, 0);  // what a drag of a title does
    EXPECT_EQ(store->Writes.last(), "FormTest-Params|Orders=Note=90,Qty=50,OrderNr=85,Length=60");
    EXPECT_EQ(store->Writes.size(), 2);

    // Freed with its columns: saved again.
    form.reset();
    EXPECT_EQ(store->Writes.size(), 3);
    EXPECT_EQ(Stored("FormTest-Params", "Orders"), "Note=90,Qty=50,OrderNr=85,Length=60");
}

TEST_F(DBGridIni, LoadsWhenTheLinkOpensAndClosesAndKeepsTheLayoutOfAClosedTable) {
    Put("FormTest-Params", "Orders", "Note=40,Qty=41");
    auto form = NewForm();
    TDBGridIni* grid = MakeGrid(form.get());
    // The grid has no columns of its own, and a closed table gives it none.
    EXPECT_EQ(grid->ColumnCount(), 0);
    Open();
    EXPECT_EQ(Layout(grid), "Note=40,Qty=41,OrderNr,Length");

    // Another grid's save changes the stored layout; the next opening reads it.
    ds->Close();
    EXPECT_FALSE(grid->LinkActive());
    EXPECT_EQ(grid->ColumnCount(), 0);
    Put("FormTest-Params", "Orders", "Length=30");
    Open();
    EXPECT_EQ(Layout(grid), "Length=30,OrderNr,Qty,Note");

    // Closed before the grid goes: no columns, nothing written over the layout.
    ds->Close();
    form.reset();
    EXPECT_TRUE(store->Writes.isEmpty()) << store->Writes.join(" ; ").toStdString();
    EXPECT_EQ(Stored("FormTest-Params", "Orders"), "Length=30");
}

TEST_F(DBGridIni, ColumnsAreNotMovedWhileTheUserHoldsOne) {
    auto form = NewForm();
    TDBGridIni* grid = MakeGrid(form.get());
    Open();
    form->show();
    // A header view receives its mouse events through its viewport, so the press has to be sent
    // there and not to the header itself.
    QWidget* titles = grid->horizontalHeader()->viewport();
    const QPoint at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, titles->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(titles, &press);
    EXPECT_TRUE(grid->ColumnMoving());
    // While the title is held the widths 50 and 80 are taken over but the order is left alone. The
    // same text after the release also moves Qty to the front.
    grid->SetAsString("Qty=50,OrderNr=80");
    EXPECT_EQ(Layout(grid), "OrderNr=80,Length,Qty=50,Note");

    QMouseEvent release(QEvent::MouseButtonRelease, at, titles->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(titles, &release);
    // No event loop runs in this test, so events posted to the grid are delivered here before
    // ColumnMoving is asked.
    QCoreApplication::sendPostedEvents(grid);
    EXPECT_FALSE(grid->ColumnMoving());
    grid->SetAsString("Qty=50,OrderNr=80");
    EXPECT_EQ(Layout(grid), "Qty=50,OrderNr=80,Length,Note");
}

TEST_F(DBGridIni, GridFollowsTheCursorBothWays) {
    auto form = NewForm();
    TDBGridIni* grid = MakeGrid(form.get());
    Open(4);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // Model rows count from 0 and RecNo from 1: row 2 is the third record, A3, with Length 1000 +
    // 2.
    EXPECT_EQ(grid->model()->data(grid->model()->index(2, 0)).toString(), "A3");
    EXPECT_EQ(grid->model()->data(grid->model()->index(2, 1)).toString(), "1002");

    ds->Last();
    EXPECT_EQ(grid->currentIndex().row(), 3);
    grid->setCurrentIndex(grid->model()->index(1, 2));
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(ds->FieldByName("OrderNr").AsString(), "A2");

    ds->Append();
    ds->FieldByName("OrderNr").SetAsString("B1");
    ds->Post();
    EXPECT_EQ(grid->model()->rowCount(), 5);
    // The new record's row is taken from RecNo, so the test does not depend on where the table
    // puts an appended record.
    EXPECT_EQ(grid->currentIndex().row(), ds->RecNo() - 1);
    EXPECT_EQ(grid->model()->data(grid->model()->index(ds->RecNo() - 1, 0)).toString(), "B1");

    // The lengths are 1000 to 1003, and B1 has none, so only A3 and A4 pass the filter.
    ds->SetFilter("Length >= 1002");
    ds->SetFiltered(true);
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->ColumnCount(), 4);  // a change of the view keeps the columns
}

TEST_F(DBGridIni, ColumnsOfTheFormStayAndEitherMayGoFirst) {
    auto form = NewForm();
    auto* grid = NewComponent<TDBGridIni>(form.get(), "DBGridIniOrders", form.get());
    grid->AddColumn("Length", 70, "Len");
    // ds has no field of this name. The column stays all the same, shows empty cells and is saved
    // with its width.
    grid->AddColumn("Missing", 40);
    grid->SetDataSet(ds.get());
    Finish(form.get());
    EXPECT_EQ(grid->ColumnCount(), 2);
    Open();
    EXPECT_FALSE(grid->DefaultColumns());
    EXPECT_EQ(grid->GetAsString(), "Length=70,Missing=40");
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "Len");
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 1)).toString(), "");
    ds->Close();
    EXPECT_EQ(grid->ColumnCount(), 2);

    // The table goes first: the grid shows nothing and goes quietly later.
    Open();
    ds.reset();
    EXPECT_FALSE(grid->LinkActive());
    EXPECT_EQ(grid->model()->rowCount(), 0);
    form.reset();
    // Columns made by AddColumn outlive the table, so the freed grid still has a layout to save,
    // unlike a grid whose columns came from a table that has since closed.
    EXPECT_EQ(Stored("FormTest-Params", "Orders"), "Length=70,Missing=40");

    // The grid goes first: the table's later changes reach no one.
    ds = std::make_unique<platform::DataSet>();
    ds->FieldDefs().Add("OrderNr", platform::ftString, 10);
    auto form2 = NewForm();
    MakeGrid(form2.get());
    ds->CreateDataSet();
    form2.reset();
    // Nothing is compared from here on: a table still calling the freed grid would show as a
    // crash.
    ds->Append();
    ds->Post();
    ds->Close();
}

TEST_F(DBGridIni, AnotherTableBringsItsOwnColumns) {
    Put("FormTest-Params", "Orders", "Qty=44");
    auto form = NewForm();
    TDBGridIni* grid = MakeGrid(form.get());
    Open();
    EXPECT_EQ(Layout(grid), "Qty=44,OrderNr,Length,Note");

    platform::DataSet rolls;
    rolls.FieldDefs().Add("RollNr", platform::ftString, 12);
    rolls.FieldDefs().Add("Qty", platform::ftInteger);
    rolls.CreateDataSet();
    // This table is open already, so the columns are built and the stored layout applied during
    // the call. The same entry serves both tables: Qty=44 fits each, and the rest follow in their
    // own order.
    grid->SetDataSet(&rolls);
    EXPECT_TRUE(grid->LinkActive());
    EXPECT_EQ(Layout(grid), "Qty=44,RollNr");
    grid->SetDataSet(nullptr);
    EXPECT_EQ(grid->ColumnCount(), 0);
}

TEST_F(DBGridIni, AFormsColumnWithoutAWidthTakesItsFieldsWidth) {
    auto form = NewForm();
    auto* grid = NewComponent<TDBGridIni>(form.get(), "DBGridIniOrders", form.get());
    grid->AddColumn("Note");
    grid->SetDataSet(ds.get());
    Finish(form.get());
    // Read before opening, since the field's width replaces it as soon as the table is open.
    const int closedWidth = grid->ColumnWidth(0);
    Open();
    EXPECT_EQ(grid->ColumnWidth(0), grid->DefaultWidth("Note"));
    EXPECT_GT(grid->ColumnWidth(0), closedWidth);  // 30 characters rather than 10
}
