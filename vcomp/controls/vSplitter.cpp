#include "vcomp/controls/vSplitter.h"

#include "vcomp/text/vdouble.h"

#include <QLayout>

#include <algorithm>
#include <QList>

TvSplitter::TvSplitter(QWidget* Parent) : QSplitter(Qt::Horizontal, Parent), FIni(new TIniSave(this)) {
    FIni->SetAutoSave(false);
    FIni->SetPropName(QStringLiteral("AsString"));
    FIni->SetGenName(QString());
    setChildrenCollapsible(false);
}

TvSplitter::~TvSplitter() {
    FFreeSave.Destroying();
    delete FIni;
    FIni = nullptr;
}

void TvSplitter::SetAlign(TAlign Value) {
    FAlign = Value;
    setOrientation(Value == alTop || Value == alBottom ? Qt::Vertical : Qt::Horizontal);
    UpdateStretch();
}

void TvSplitter::UpdateStretch() {
    QWidget* n = Neighbour();
    for (int i = 0; i < count(); ++i) setStretchFactor(i, widget(i) == n ? 0 : 1);
}

QSplitterHandle* TvSplitter::Bar() const {
    if (count() < 2) return nullptr;
    return handle(FarEdge() ? count() - 1 : 1);
}

QWidget* TvSplitter::Neighbour() const {
    if (count() < 2) return nullptr;
    return widget(FarEdge() ? count() - 1 : 0);
}

int TvSplitter::Left() const {
    QSplitterHandle* bar = Bar();
    return bar ? bar->x() : 0;
}

int TvSplitter::Top() const {
    QSplitterHandle* bar = Bar();
    return bar ? bar->y() : 0;
}

QString TvSplitter::GetAsString() const {
    int x = Left();
    int y = Top();
    if (FarEdge()) {
        x = width() - x;
        y = height() - y;
    }
    return QStringLiteral("%1,%2").arg(x).arg(y);
}

void TvSplitter::SetAsString(const QString& Value) {
    QSplitterHandle* bar = Bar();
    if (!bar) return;
    const QString comma = QStringLiteral(",");
    const bool far = FarEdge();
    const int left = bar->x();
    const int top = bar->y();
    QString s = Value;
    int x = CutInt(s, comma, far ? width() - left : left);
    int y = CutInt(s, comma, far ? height() - top : top);
    if (far) {
        x = width() - x;
        y = height() - y;
    }
    const bool horizontal = orientation() == Qt::Horizontal;
    const int moved = horizontal ? x - left : y - top;
    QList<int> sizes = this->sizes();
    const int n = far ? int(sizes.size()) - 1 : 0;
    const int other = far ? n - 1 : 1;
    // Dragging the bar towards the far edge shrinks a far-edge neighbour; its
    // far edge stays where it is.
    // It cannot take more than the two panes beside the bar have.
    const int room = sizes[n] + sizes[other];
    const int wanted = std::min(room, std::max(FMinSize, sizes[n] + (far ? -moved : moved)));
    sizes[other] = room - wanted;
    sizes[n] = wanted;
    setSizes(sizes);
}

void TvSplitter::Loaded() {
    UpdateStretch();
    LayOutHiddenForm(this);
    // The panes follow the geometry just given.
    refresh();
    FIni->Loaded();
}

void TvSplitter::LayOutHiddenForm(QWidget* Control) {
    // Outside in: each layout places its children inside the geometry its own
    // widget has just been given. A hidden widget gets its geometry at once
    // and its resize events only when shown, so each layout is run here.
    QList<QWidget*> chain;
    for (QWidget* w = Control->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget()) chain.prepend(w);
    for (QWidget* w : chain) {
        if (QLayout* layout = w->layout()) {
            layout->activate();
            layout->setGeometry(w->contentsRect());
        }
    }
}

void TvSplitter::FinalSave() {
    if (FIni->IsLoaded()) FIni->Save();
}
