/*
 * Keeps each stack as an array with its bottom at index 0, count_ values in use and capacity_
 * matching the storage size. A push makes room first when the two are equal; a pop only lowers
 * count_ and reads the slot it gave up. Whatever lies from count_ on is left over until a later
 * push overwrites it.
 */
#include "logic/valuestacks.h"

#include "vcomp/text/vdouble.h"

#include <algorithm>
#include <cstdlib>

QString TaStack::AsText(const QString& Separator) const {
    QString out;
    for (int i = 0; i < count_; ++i) {
        if (i) out += Separator;
        out += ItemText(i);
    }
    return out;
}

int TaStack::Grow() {
    if (capacity_ <= 1)
        capacity_ = 4;
    else if (capacity_ <= 7)
        capacity_ *= 2;
    else
        capacity_ = capacity_ * 3 / 2;
    // Push compares count_ with capacity_ alone, so the storage must follow at once or the next
    // write would land past its end.
    Resize(capacity_);
    return capacity_;
}

void TIntStack::Push(int Value) {
    if (count_ == capacity_) Grow();
    items_[count_] = Value;
    Inc();
}

int TIntStack::PopDef(int Default) {
    if (!Dec()) return Default;
    return items_[count_];
}

int TIntStack::TopDef(int Default) const { return count_ ? items_[count_ - 1] : Default; }

bool TIntStack::RemoveValue(int Value) {
    // Moves the kept values down without shrinking the vector: 3 5 3 7 without 3 leaves 5 7 in
    // front and kept = 2.
    auto end = std::remove(items_.begin(), items_.begin() + count_, Value);
    const int kept = static_cast<int>(end - items_.begin());
    const bool removed = kept != count_;
    count_ = kept;
    return removed;
}

QString TIntStack::ItemText(int Index) const {
    return Index >= 0 && Index < count_ ? QString::number(items_[Index]) : QString();
}

void TDoubleStack::Push(double Value) {
    if (count_ == capacity_) Grow();
    items_[count_] = Value;
    Inc();
}

double TDoubleStack::Pop() {
    if (!Dec()) return 0;
    return items_[count_];
}

double TDoubleStack::Item(int I) const { return I >= 0 && I < count_ ? items_[IndexFromTop(I)] : 0; }

void TDoubleStack::PutItem(int I, double Value) {
    if (I >= 0 && I < count_) items_[IndexFromTop(I)] = Value;
}

double TDoubleStack::Rotate(int N) {
    // Widened before llabs, since the lowest int has no positive counterpart in an int.
    const int m = static_cast<int>(std::min<long long>(std::llabs(static_cast<long long>(N)), count_));
    if (m == 0) return 0;
    const int top = count_ - 1;
    const int deep = count_ - m;
    // With 1 2 3 4 (top 4), N = 3 gives 1 4 2 3 and answers 3; N = -3 gives 1 3 4 2 and answers 2.
    if (N > 0) {
        const double v = items_[top];
        for (int i = top; i > deep; --i) items_[i] = items_[i - 1];
        items_[deep] = v;
    } else {
        const double v = items_[deep];
        for (int i = deep; i < top; ++i) items_[i] = items_[i + 1];
        items_[top] = v;
    }
    return items_[top];
}

// Index counts from the bottom here, unlike Item, which counts from the top.
QString TDoubleStack::ItemText(int Index) const {
    return Index >= 0 && Index < count_ ? RealToStr(4, items_[Index]) : QString();
}
