// Index lists: texts such as "1,3-5" or "2-" naming a set of indices.
//
// Items are separated by ','; blanks may stand before an item. An item is n,
// n-m, n- (up to the walk's Limit) or -m (from the first number of the item
// before, Start for the first item). Blanks and digits that follow a number
// belong to it ("5 7" is the single item 5). A range whose end is below its
// start yields nothing. The walk ends at the first item that starts with
// anything but a digit or '-'.
#pragma once

#include <QString>
#include <QStringView>

struct TIndexListIter {
    QStringView Text;  // the caller's text, which must outlive the walk
    qsizetype Pos = 0;
    int Current = 0;
    int First = 0;  // first and last index of the current range
    int Last = -1;
    int Limit = 0;  // end of an open range
    bool Done = false;
};

// Starts a walk over Text; the first index, -1 when there is none.
int IndexListFirst(TIndexListIter& Iter, QStringView Text, int Start, int Limit);
// The next index, -1 at the end (and on every call after it).
int IndexListNext(TIndexListIter& Iter);
