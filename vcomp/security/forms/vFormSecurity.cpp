/*
 * Shows the controlled components of one form as grid rows and lets their level and visibility be
 * changed. A change comes from the number pad, a quick key or a typed cell, goes into the row's
 * TvSecurity item and then through AfterChange, which lowers the containers, saves and applies.
 * FShown, FRow and FSelected hold what is shown and selected; before the selection moves on, Apply
 * is called on the old item. The grid cells carry the pointers to the items, so a change of form
 * means a new fill of the grid.
 */
#include "vcomp/security/forms/vFormSecurity.h"

#include "platform/ui/securitygate.h"
#include "vcomp/controls/vCheckBoxIni.h"
#include "vcomp/counters/vParam.h"
#include "vcomp/dialogs/vNumerot.h"
#include "vcomp/persist/vIniSave.h"
#include "vcomp/settings/vIniReadOrder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The order is that of the grid's columns. FillGrid depends on it: all columns before colLevel are
// made read-only.
enum { colName, colHint, colValue, colLevel, colVisibility };
}

TFormSecurity::TFormSecurity(TSecurityControl* Control, QWidget* Parent) : platform::TForm(Parent), FControl(Control) {
    platform::SetName(this, QStringLiteral("FormSecurity"));
    SetCaption(QStringLiteral("Security levels"));
    // The editor itself takes no part, so a test level cannot lock it.
    SecurityForForm1 = platform::NewComponent<TSecurityForForm>(this, QStringLiteral("SecurityForForm1"));
    SecurityForForm1->SetNames({QStringLiteral("-*")});
    SecurityForForm1->SetAddFromSecurity(false);

    SavePos1 = platform::NewComponent<TSavePos>(this, QStringLiteral("SavePos1"), this);
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    ButtonClose =
        platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonClose"), QStringLiteral("&Close"), this);
    ButtonClose->setToolTip(QStringLiteral("Close the form"));
    ButtonEdit = platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonEdit"), QStringLiteral("&Edit"), this);
    CBQuickLevel = platform::NewComponent<TCheckBoxIni>(this, QStringLiteral("CBQuickLevel"), this);
    CBQuickLevel->SetCaption(QStringLiteral("Quick &Level"));
    CBQuickVisibility = platform::NewComponent<TCheckBoxIni>(this, QStringLiteral("CBQuickVisibility"), this);
    CBQuickVisibility->SetCaption(QStringLiteral("Quick &Visibility"));
    ParamTestLevel = platform::NewComponent<TvParam>(this, QStringLiteral("ParamTestLevel"), this);
    ParamTestLevel->SetCaption(QStringLiteral("&Test level"));
    ParamTestLevel->SetMinValue(-1);
    ParamTestLevel->SetMaxValue(20);
    ParamTestLevel->Ini()->SetIniSection(QStringLiteral("-"));
    // The parameter hands over a double, which is cut to a whole level.
    ParamTestLevel->AfterChange = [this](QObject*, double v) { SetTestLevel(int(v)); };
    ButtonSaveAll =
        platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonSaveAll"), QStringLiteral("Save all"), this);
    ButtonSaveAll->setToolTip(QStringLiteral("Save all rows to the file (not needed normally)"));
    ButtonSaveAll->hide();
    ButtonFind = platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonFind"), QStringLiteral("&Find"), this);
    for (QWidget* w : std::initializer_list<QWidget*>{ButtonClose, ButtonEdit, CBQuickLevel, CBQuickVisibility,
                                                      ParamTestLevel, ButtonSaveAll, ButtonFind})
        tools->addWidget(w);
    layout->addLayout(tools);
    auto* body = new QHBoxLayout;
    ListBoxForms = platform::NewComponent<QListWidget>(this, QStringLiteral("ListBoxForms"), this);
    StringGridControls = platform::NewComponent<QTableWidget>(this, QStringLiteral("StringGridControls"), this);
    StringGridControls->setColumnCount(5);
    StringGridControls->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Hint"),
                                                   QStringLiteral("Value"), QStringLiteral("Level"),
                                                   QStringLiteral("Visibility")});
    const int widths[] = {80, 106, 48, 52, 47};
    for (int c = 0; c < 5; ++c) StringGridControls->setColumnWidth(c, widths[c]);
    StringGridControls->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGridControls->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the "Level" and "Visibility" cells take typing (FillGrid); a
    // double click asks by the number pad.
    StringGridControls->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    StringGridControls->installEventFilter(this);
    body->addWidget(ListBoxForms, 1);
    body->addWidget(StringGridControls, 3);
    layout->addLayout(body);

    // The arrow is a window without a parent, so that it can lie over any other form. No parent
    // deletes it, therefore the destructor must.
    Arrow = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    Arrow->setWindowTitle(QStringLiteral("->"));
    Arrow->setFixedWidth(15);
    auto* arrowLayout = new QVBoxLayout(Arrow);
    arrowLayout->setContentsMargins(0, 0, 0, 0);
    auto* arrowText = new QLabel(QStringLiteral("->"), Arrow);
    QFont f = arrowText->font();
    f.setPointSize(20);
    arrowText->setFont(f);
    arrowText->setStyleSheet(QStringLiteral("color: red"));
    arrowText->setAlignment(Qt::AlignCenter);
    arrowLayout->addWidget(arrowText);

    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
    connect(ButtonEdit, &QPushButton::clicked, this, [this] { AskLevel(false); });
    connect(ButtonSaveAll, &QPushButton::clicked, this, [this] { SaveAll(); });
    connect(ButtonFind, &QPushButton::clicked, this, [this] { Find(); });
    connect(ListBoxForms, &QListWidget::currentRowChanged, this, [this](int row) { ChooseForm(row); });
    connect(StringGridControls, &QTableWidget::currentCellChanged, this, [this](int row) { SelectRow(row); });
    connect(StringGridControls, &QTableWidget::cellDoubleClicked, this,
            [this](int, int column) { AskLevel(column == colVisibility); });
    // This signal also comes when code writes a cell. FillGrid and RefreshRow block the grid's
    // signals for that reason; otherwise every refresh would arrive here as typing and be saved
    // again.
    connect(StringGridControls, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (column == colLevel || column == colVisibility) SetFromRow(row);
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });

    if (FControl) {
        // From here on the controller knows this editor, and ShowSecurityEditor finds it again
        // instead of making a second one.
        FControl->SetEditor(this);
        QStringList names;
        QList<QObject*> forms;
        FControl->ListForms(names, forms);
        for (int i = 0; i < names.size(); ++i) {
            auto* item = new QListWidgetItem(names.at(i), ListBoxForms);
            // The list item carries the form's pointer. Find and the focus tracking compare this
            // pointer with a window, so the names in the list need not differ.
            item->setData(Qt::UserRole, QVariant::fromValue(forms.at(i)));
        }
        // With at least one form in the list the editor starts out testing at level 0.
        if (!names.isEmpty()) SetTestLevel(0);
    }
}

// Gives back what the editor took hold of: the event filter, the selected component, the shown
// form's visibility, the arrow and the test level. The selected item is reached through the grid,
// so this has to happen here, before the base class deletes the child widgets.
TFormSecurity::~TFormSecurity() {
    if (FFinding) qApp->removeEventFilter(this);
    if (FSelected)
        if (TvSecurity* s = RowItem(FRow)) s->Apply();
    if (FShown) {
        if (auto* w = qobject_cast<QWidget*>(FShown.data())) w->setVisible(FShownVisible);
    }
    delete Arrow;
    if (FControl) {
        FControl->SetTestLevel(-1);
        // The entry is cleared only when it is this editor's own, so another editor registered
        // meanwhile stays known.
        if (FControl->Editor() == this) FControl->SetEditor(nullptr);
    }
}

void TFormSecurity::SetTestLevel(int Level) {
    if (FControl) FControl->SetTestLevel(Level);
}

// The pointer in the name cell is the link from a row to its item. A row of -1 (nothing selected)
// or past the end gives null, so callers can pass FRow without a check of their own and test the
// result.
TvSecurity* TFormSecurity::RowItem(int Row) const {
    if (Row < 0 || Row >= StringGridControls->rowCount()) return nullptr;
    QTableWidgetItem* cell = StringGridControls->item(Row, colName);
    return cell ? qobject_cast<TvSecurity*>(cell->data(Qt::UserRole).value<QObject*>()) : nullptr;
}

// Changes the form in a fixed order: the old item is applied while its row still exists, the old
// form's visibility is set, and only then does FShown change, because FillGrid finds the items by
// it. An index outside the list does nothing.
void TFormSecurity::ChooseForm(int Index, bool Show) {
    if (Index < 0 || Index >= ListBoxForms->count()) return;
    if (ListBoxForms->currentRow() != Index) {
        // Without the block, setting the row would emit currentRowChanged and enter ChooseForm a
        // second time.
        QSignalBlocker block(ListBoxForms);
        ListBoxForms->setCurrentRow(Index);
    }
    QObject* form = ListBoxForms->item(Index)->data(Qt::UserRole).value<QObject*>();
    if (TvSecurity* s = RowItem(FRow)) s->Apply();
    // Both are cleared before the grid is filled again. Otherwise SelectRow(0) below could take
    // row 0 for the one already selected and return, or apply an item of the new form as if it
    // were the old one.
    FRow = -1;
    FSelected = nullptr;
    if (FShown && FShown != form)
        if (auto* w = qobject_cast<QWidget*>(FShown.data())) w->setVisible(FShownVisible);
    FShown = form;
    FillGrid();
    if (auto* w = qobject_cast<QWidget*>(form); w && Show) {
        FShownVisible = w->isVisible();
        w->show();
        raise();
    }
    if (StringGridControls->rowCount() > 0) SelectRow(0);
}

// Looks among the attached forms for the one that belongs to FShown and makes a row for each of
// its items. When there is none the grid stays empty, and RowItem then gives null for every row.
void TFormSecurity::FillGrid() {
    QSignalBlocker block(StringGridControls);
    StringGridControls->setRowCount(0);
    TSecurityForForm* sf = nullptr;
    if (FControl)
        for (TSecurityForForm* f : FControl->AttachedForms())
            if (f->Form() == FShown) sf = f;
    if (!sf) return;
    const QList<TvSecurity*> items = sf->AllItems();
    StringGridControls->setRowCount(int(items.size()));
    for (int r = 0; r < items.size(); ++r) {
        auto* name = new QTableWidgetItem;
        name->setData(Qt::UserRole, QVariant::fromValue<QObject*>(items.at(r)));
        StringGridControls->setItem(r, colName, name);
        // Every cell must exist before RefreshRow runs, since it writes to the cells without
        // testing them for null.
        for (int c = colHint; c <= colVisibility; ++c) StringGridControls->setItem(r, c, new QTableWidgetItem);
        for (int c = colName; c < colLevel; ++c) {
            QTableWidgetItem* cell = StringGridControls->item(r, c);
            cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
        }
        RefreshRow(r);
    }
}

void TFormSecurity::RefreshRow(int Row) {
    TvSecurity* s = RowItem(Row);
    if (!s) return;
    QSignalBlocker block(StringGridControls);
    QObject* c = s->ItemToControl();
    StringGridControls->item(Row, colName)->setText(platform::Name(c));
    auto* w = qobject_cast<QWidget*>(c);
    StringGridControls->item(Row, colHint)->setText(w ? w->toolTip() : QString());
    // Only a component with an "AsString" property has a value to show; for others the cell is
    // emptied, so no old text stays behind.
    StringGridControls->item(Row, colValue)
        ->setText(platform::HasProperty(c, QStringLiteral("AsString"))
                      ? platform::GetPropByName(c, "AsString").toString()
                      : QString());
    StringGridControls->item(Row, colLevel)->setText(s->LevelText());
    StringGridControls->item(Row, colVisibility)->setText(s->VisibilityText());
}

// Applies the item left behind and then marks the new one. Choosing the same row again does
// nothing as long as its component lives; FSelected is a QPointer and becomes null when the
// component is deleted, and then the work is done anew.
void TFormSecurity::SelectRow(int Row) {
    if (Row == FRow && FSelected) return;
    if (TvSecurity* old = RowItem(FRow)) old->Apply();
    FRow = Row;
    TvSecurity* s = RowItem(Row);
    FSelected = s ? s->ItemToControl() : nullptr;
    if (StringGridControls->currentRow() != Row) {
        // Keeps currentCellChanged from calling SelectRow again while it is still running.
        QSignalBlocker block(StringGridControls);
        StringGridControls->setCurrentCell(Row, 0);
    }
    auto* w = qobject_cast<QWidget*>(FSelected.data());
    // The row is selected in any case, but only a widget that is not itself a window is shown
    // enabled and gets the arrow.
    if (!s || !w || w->isWindow()) return;
    s->ApplyValues(true, true);
    // The arrow ends at the control's left edge, and the middles of both are level. A control 40
    // high with its corner at (200, 100) gives the point (200, 120); the arrow, 15 wide and 40
    // high, moves to (185, 100). For a control lower than 20 the arrow stays 20 high.
    const QPoint left = w->mapToGlobal(QPoint(0, w->height() / 2));
    Arrow->setFixedHeight(qMax(20, w->height()));
    Arrow->move(left.x() - Arrow->width(), left.y() - Arrow->height() / 2);
    if (w->window()->isVisible()) {
        Arrow->show();
        w->raise();
        Arrow->raise();
        raise();
    }
}

// The common end of every change. Item must belong to row FRow, because that is the row refreshed.
// When LowerParents reports a change, other rows may show old values too, so the whole grid is
// filled again and not just this row.
void TFormSecurity::AfterChange(TvSecurity* Item) {
    if (!Item || !FControl) return;
    RefreshRow(FRow);
    const bool lowered = Item->LowerParents(FControl->SecurityFile());
    Item->Save(FControl->SecurityFile());
    if (lowered) {
        const int row = FRow;
        FillGrid();
        // With FRow still at the old row SelectRow would return at once, and the item would not be
        // shown enabled again.
        FRow = -1;
        SelectRow(row);
    } else {
        Item->ApplyValues(true, true);
    }
}

// The two check boxes form a mask for SetFromKey: 1 is the level, 2 the visibility, 3 both. With
// neither ticked the result is false, and the key stays free for typing in the grid.
bool TFormSecurity::QuickKey(QChar Key) {
    const int which = (CBQuickLevel->Checked() ? 1 : 0) | (CBQuickVisibility->Checked() ? 2 : 0);
    TvSecurity* s = RowItem(FRow);
    if (!which || !s || !s->SetFromKey(Key, which)) return false;
    AfterChange(s);
    return true;
}

// AskLevel gets its number only through this function; as it is virtual, a derived class can
// supply the number in another way.
bool TFormSecurity::AskNumberFor(const QString& Prompt, int& Value, int Max) {
    return AskInteger(Prompt, Value, 0, Max, false);
}

// The pad starts from the present value, with an upper limit of 20 for a visibility and 10 for a
// level. When it gives no number, nothing is changed or saved.
void TFormSecurity::AskLevel(bool Visibility) {
    TvSecurity* s = RowItem(FRow);
    if (!s) return;
    const QString name = platform::Name(s->ItemToControl());
    int v = Visibility ? s->Visibility() : s->Level();
    if (!AskNumberFor(
            (Visibility ? QStringLiteral("Give visibility for ") : QStringLiteral("Give security for ")) + name, v,
            Visibility ? 20 : 10))
        return;
    if (Visibility)
        s->SetVisibility(v);
    else
        s->SetLevel(v);
    AfterChange(s);
}

// Both cells are read, whichever was typed, and each counts by itself: "x" as level beside "3" as
// visibility sets only the visibility.
void TFormSecurity::SetFromRow(int Row) {
    TvSecurity* s = RowItem(Row);
    if (!s) return;
    bool ok = false;
    const int level = StringGridControls->item(Row, colLevel)->text().trimmed().toInt(&ok);
    if (ok) s->SetLevel(level);
    const int visibility = StringGridControls->item(Row, colVisibility)->text().trimmed().toInt(&ok);
    if (ok) s->SetVisibility(visibility);
    // AfterChange refreshes the selected row, so the changed row has to be the selected one first.
    if (Row != FRow) SelectRow(Row);
    AfterChange(s);
}

void TFormSecurity::SaveAll() {
    if (FControl) FControl->SaveAll();
}

void TFormSecurity::Find() {
    if (FFinding) return;
    if (auto* w = qobject_cast<QWidget*>(FShown.data())) {
        w->show();
        w->raise();
        w->activateWindow();
    }
    FFinding = true;
    hide();
    Arrow->hide();
    qApp->installEventFilter(this);
}

// After a mouse press eventFilter has already ended the find; on a direct call it is ended here.
// The editor comes back even when the press hit nothing.
void TFormSecurity::FindAt(const QPoint& Global) {
    if (FFinding) {
        FFinding = false;
        qApp->removeEventFilter(this);
    }
    // The press is looked up before the editor comes back over it.
    QWidget* hit = QApplication::widgetAt(Global);
    show();
    raise();
    if (!hit) return;
    QWidget* win = hit->window();
    int index = -1;
    for (int i = 0; i < ListBoxForms->count(); ++i)
        if (ListBoxForms->item(i)->data(Qt::UserRole).value<QObject*>() == win) index = i;
    if (index < 0) return;
    ChooseForm(index);
    // ChooseForm has filled the grid with this form's items, so each widget on the way out can be
    // compared with the rows. If none has a row, row 0 stays selected, as ChooseForm left it.
    for (QWidget* w = hit; w; w = w->parentWidget()) {
        for (int r = 0; r < StringGridControls->rowCount(); ++r)
            if (RowItem(r)->ItemToControl() == w) {
                SelectRow(r);
                return;
            }
        if (w == win) return;
    }
}

// Serves two filters: the one on the grid, there for the editor's whole life, catches quick keys,
// and the one on the application, there only during a find, catches the mouse press.
bool TFormSecurity::eventFilter(QObject* Watched, QEvent* e) {
    if (FFinding && e->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        // Handled after the press is taken, outside the delivery.
        QTimer::singleShot(0, this, [this, at] { FindAt(at); });
        // The find ends here and not in the timer, so that a second press before the timer fires
        // is not taken as well.
        FFinding = false;
        qApp->removeEventFilter(this);
        return true;
    }
    if (Watched == StringGridControls && e->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(e)->text();
        // Only a key that yields exactly one character is tried. One that QuickKey refuses goes on
        // to the grid and may start typing in a cell.
        if (text.size() == 1 && QuickKey(text.at(0))) return true;
    }
    return platform::TForm::eventFilter(Watched, e);
}

// A closed editor is deleted, not kept hidden, and its destructor then ends the test level.
// deleteLater waits for the event loop, so the object still exists while the close is being
// handled.
void TFormSecurity::closeEvent(QCloseEvent* e) {
    platform::TForm::closeEvent(e);
    if (e->isAccepted()) deleteLater();
}

// When the focus goes to another listed form, the grid follows it; the form is on the screen
// already and is not shown again. Nothing happens when the focus leaves the program (Now is null)
// or stays with the editor, the arrow or the shown form.
void TFormSecurity::FocusChanged(QWidget* Now) {
    if (!Now) return;
    QWidget* win = Now->window();
    if (win == this || win == Arrow || win == FShown) return;
    for (int i = 0; i < ListBoxForms->count(); ++i)
        if (ListBoxForms->item(i)->data(Qt::UserRole).value<QObject*>() == win) {
            ChooseForm(i, false);
            return;
        }
}

int SecurityEditorLevel() {
    return IniReadOrderInteger(QString(), QStringLiteral("Security"), QStringLiteral("Editor level"), 4);
}

TFormSecurity* ShowSecurityEditor(TSecurityControl* Control, bool Modal) {
    // A level equal to the needed one is enough: with 4 needed, a user of level 4 gets the editor
    // and one of level 3 gets null.
    if (!Control || Control->UserSecurityLevel() < SecurityEditorLevel()) return nullptr;
    auto* editor = qobject_cast<TFormSecurity*>(Control->Editor());
    if (!editor) editor = platform::NewForm<TFormSecurity>(Control, Control);
    if (Modal) {
        // The local loop ends when the editor is destroyed, which closing it brings about; hiding
        // it, as Find does, leaves the loop running. The guard turns null with the editor, so no
        // pointer to a deleted form is returned.
        QPointer<TFormSecurity> guard(editor);
        QEventLoop loop;
        QObject::connect(editor, &QObject::destroyed, &loop, &QEventLoop::quit);
        editor->setWindowModality(Qt::ApplicationModal);
        editor->show();
        loop.exec();
        return guard.data();
    }
    editor->show();
    editor->raise();
    return editor;
}
