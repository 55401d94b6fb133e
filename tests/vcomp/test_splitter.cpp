/*
 * Checks how a splitter's position becomes stored text and comes back as pane sizes. A form is
 * built with the splitter filling it, Finish loads the stored text, and the tests compare the pane
 * sizes with that text. A position is kept as the distance from the edge the splitter is aligned
 * to, so the neighbour pane keeps its size when the window does not. The text is written when the
 * splitter is freed, so a form has to be gone before its stored value can be checked.
 */
#include "vcomp/controls/vSplitter.h"

#include "controlstest.h"

#include <QHBoxLayout>

using controlstest::ControlsTest;
using controlstest::TTestForm;
using platform::NewComponent;

namespace {

// The neighbour is the pane at the aligned edge: the first one for left and top, the last one for
// right and bottom.
class Splitter : public ControlsTest {
protected:
    // A form of the given size filled by a splitter of two panes.
    std::unique_ptr<TTestForm> MakeForm(TvSplitter::TAlign align, int width, int height, TvSplitter** splitter) {
        // The caller owns the form, and the form owns the splitter: the pointer handed out is
        // dangling once the form is freed.
        auto form = NewForm();
        form->resize(width, height);
        auto* layout = new QHBoxLayout(form.get());
        // Without margins the splitter gets the form's full width, so the two panes and the bar
        // add up to exactly 600 in a form of 600.
        layout->setContentsMargins(0, 0, 0, 0);
        // This name is the key under which the position is stored, in the section FormTest-Params.
        auto* s = NewComponent<TvSplitter>(form.get(), "SplitterOrders", form.get());
        s->addWidget(new QWidget);
        s->addWidget(new QWidget);
        s->SetAlign(align);
        layout->addWidget(s);
        *splitter = s;
        return form;
    }
    // The neighbour's size across the bar.
    static int NeighbourSize(const TvSplitter* s) {
        const QList<int> sizes = s->sizes();
        const bool far = s->Align() == TvSplitter::alRight || s->Align() == TvSplitter::alBottom;
        return far ? sizes.last() : sizes.first();
    }
    // QSplitter's handle 0 is hidden; the bar between the two panes is handle 1. Its width depends
    // on the style, so it is measured and not assumed.
    static int BarSize(const TvSplitter* s) {
        return s->orientation() == Qt::Horizontal ? s->handle(1)->width() : s->handle(1)->height();
    }
};

}  // namespace

TEST_F(Splitter, StoredTextSizesTheNeighbour) {
    // "%b+n": n plus the bar's width; kAll: the splitter's width less the bar.
    constexpr int kAll = 100000;
    // The text has a number for each axis, and the one across the bar counts. For right and bottom
    // that number includes the bar, and the other one is filled in from the splitter's size.
    struct Case {
        TvSplitter::TAlign align;
        const char* stored;
        int neighbour;  // -1: as it was
        const char* text;
    } cases[] = {
        {TvSplitter::alLeft, "200,0", 200, "200,0"},
        {TvSplitter::alLeft, "200", 200, "200,0"},
        {TvSplitter::alLeft, "10,0", 30, "30,0"},       // at least MinSize
        {TvSplitter::alLeft, "5000,0", kAll, nullptr},  // at most what the panes have
        {TvSplitter::alLeft, "", -1, nullptr},
        {TvSplitter::alLeft, "x,y", -1, nullptr},
        {TvSplitter::alTop, "0,120", 120, "0,120"},
        {TvSplitter::alTop, "300,120", 120, "0,120"},  // only the bar's own axis counts
        {TvSplitter::alRight, "%b+150,400", 150, "%b+150,400"},
        {TvSplitter::alRight, "%b+150", 150, "%b+150,400"},
        {TvSplitter::alRight, "20,400", 30, "%b+30,400"},
        {TvSplitter::alBottom, "600,%b+100", 100, "600,%b+100"},
        {TvSplitter::alBottom, "5,20", 30, "600,%b+30"},
    };
    for (const Case& c : cases) {
        TvSplitter* s = nullptr;
        {
            auto form = MakeForm(c.align, 600, 400, &s);
            Finish(form.get());
            const int bar = BarSize(s);
            // With a bar of 5 pixels, "%b+150,400" becomes "155,400"; parts without the prefix are
            // copied.
            auto withBar = [bar](const char* t) {
                QString out;
                for (const QString& part : QString(t).split(',')) {
                    if (!out.isEmpty()) out += ',';
                    out += part.startsWith("%b+") ? QString::number(bar + part.mid(3).toInt()) : part;
                }
                return out;
            };
            // Measured, not assumed: a splitter saves its position when freed, so the next form,
            // whose splitter has the same name, can start from the case before.
            const int before = NeighbourSize(s);
            s->SetAsString(withBar(c.stored));
            // For kAll the other pane shrinks to nothing and the neighbour gets 600 less the bar.
            const int expected = c.neighbour < 0 ? before : c.neighbour == kAll ? 600 - bar : c.neighbour;
            EXPECT_EQ(NeighbourSize(s), expected) << "align " << c.align << " stored '" << c.stored << "'";
            if (c.text) {
                EXPECT_EQ(s->GetAsString(), withBar(c.text)) << "align " << c.align << " stored " << c.stored;
            }
            form.reset();
        }
    }
}

TEST_F(Splitter, RightAlignedKeepsItsDistanceFromTheFarEdge) {
    QString stored;
    int bar = 0;
    {
        TvSplitter* s = nullptr;
        auto form = MakeForm(TvSplitter::alRight, 600, 400, &s);
        Finish(form.get());
        bar = BarSize(s);
        // With a bar of 5 the sizes are 445 and 150, so the bar begins at 445 and the stored text
        // is "155,400": the neighbour plus the bar.
        s->setSizes({600 - bar - 150, 150});
        EXPECT_EQ(s->Left(), 450 - bar);
        stored = s->GetAsString();
        EXPECT_EQ(stored, QString("%1,400").arg(150 + bar));
        EXPECT_TRUE(store->Writes.isEmpty());  // saved when freed only
    }
    // The form was freed at the end of the block, and that gave exactly one write.
    EXPECT_EQ(store->Writes, QStringList("FormTest-Params|SplitterOrders=" + stored));

    // The next start, in a wider window: the neighbour keeps its width.
    TvSplitter* s = nullptr;
    auto form = MakeForm(TvSplitter::alRight, 900, 400, &s);
    Finish(form.get());
    EXPECT_EQ(s->sizes().last(), 150);
    // With a bar of 5 this is 745: the bar moved right by the 300 pixels the window gained.
    EXPECT_EQ(s->Left(), 900 - 150 - bar);
    form->show();
    EXPECT_EQ(s->sizes().last(), 150);
    // And while the program runs the far edge keeps it too.
    form->resize(1000, 400);
    // Delivers the pending layout requests first, so the splitter has its new size before the
    // check.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(s->sizes().last(), 150);
    // Unchanged although the bar moved, because the text counts from the far edge.
    EXPECT_EQ(s->GetAsString(), stored);
}

TEST_F(Splitter, LeftAlignedKeepsItsDistanceFromTheNearEdge) {
    Put("FormTest-Params", "SplitterOrders", "220,0");
    TvSplitter* s = nullptr;
    auto form = MakeForm(TvSplitter::alLeft, 900, 400, &s);
    Finish(form.get());
    EXPECT_EQ(s->sizes().first(), 220);
    form->show();
    form->resize(700, 400);
    QCoreApplication::processEvents();
    // The 200 pixels the window lost came from the other pane alone.
    EXPECT_EQ(s->sizes().first(), 220);
    EXPECT_EQ(s->GetAsString(), "220,0");
}
