#include "vcomp/controls/vDBGridIni.h"

#include <QStringList>

TDBGridIni::TDBGridIni(QWidget* Parent) : TDBGrid(Parent), FIni(new TIniSave(this)) {
    FIni->SetAutoSave(true);
    FIni->SetPropName(QStringLiteral("AsString"));
}

TDBGridIni::~TDBGridIni() {
    FFreeSave.Destroying();
    delete FIni;
    FIni = nullptr;
}

void TDBGridIni::Loaded() {
    // The key stem of the finished class, also for the save in the destructor.
    FIni->SetGenName(FIni->GenName());
}

QString TDBGridIni::GetAsString() const {
    QStringList entries;
    for (int i = 0; i < ColumnCount(); ++i)
        entries << ColumnFieldName(i) + QLatin1Char('=') + QString::number(ColumnWidth(i));
    return entries.join(QLatin1Char(','));
}

void TDBGridIni::SetAsString(const QString& Value) {
    if (Value.isEmpty()) return;
    int position = 0;
    for (const QString& entry : Value.split(QLatin1Char(','))) {
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString name = entry.left(eq);
        const QString value = entry.mid(eq + 1);
        if (value.isEmpty()) continue;
        int column = -1;
        for (int i = 0; i < ColumnCount(); ++i) {
            if (ColumnFieldName(i) == name) {
                column = i;
                break;
            }
        }
        if (column < 0) continue;
        bool ok = false;
        const int width = value.trimmed().toInt(&ok);
        SetColumnWidth(column, ok ? width : 10);
        if (!ColumnMoving()) MoveColumn(column, position);
        ++position;
    }
}

void TDBGridIni::LoadLayout() {
    // Loaded() of TIniSave loads only once; the layout is read at every
    // opening and closing, and what was read is what a later change is
    // compared with.
    FIni->Load();
    FIni->Remember();
}

void TDBGridIni::LinkActiveChanged() { LoadLayout(); }

void TDBGridIni::ColumnResized(int) { FIni->SaveIfChanged(); }

void TDBGridIni::ColumnMoved(int, int) { FIni->SaveIfChanged(); }

void TDBGridIni::FinalSave() {
    if (ColumnCount() > 0 && !ColumnFieldName(0).isEmpty()) FIni->Save();
}
