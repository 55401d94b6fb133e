// Growable stacks: the value stack (Doubles) and the return stack (Integers)
// of every program, and the main form's page stack.
//
// | operation          | on an empty stack                                  |
// |--------------------|----------------------------------------------------|
// | Pop, Top           | 0; nothing outside the stack is read                |
// | PopDef, TopDef     | Default                                            |
// | Item(I), PutItem   | 0 / nothing, also for I outside 0..Count-1          |
// | Rotate(N)          | nothing, answers 0                                 |
//
// Growth when a push finds the stack full: capacity 0 or 1 becomes 4, up to 7
// it doubles, above that it grows by half, rounded down (4, 8, 12, 18, 27,
// 40, ...). Stacks never shrink; Clear keeps the storage.
//
// A stack belongs to one thread at a time (a program's stacks to its worker).
#pragma once

#include <QString>

#include <vector>

class TaStack {
public:
    explicit TaStack(int Capacity = 0) : capacity_(Capacity < 0 ? 0 : Capacity) {}
    virtual ~TaStack() = default;

    int Count() const { return count_; }
    int i() const { return count_; }
    int Capacity() const { return capacity_; }
    bool Empty() const { return count_ == 0; }
    bool Full() const { return false; }

    virtual QString ItemText(int) const { return {}; }
    virtual void Clear() { count_ = 0; }
    // Values from the bottom to the top, Separator between them.
    QString AsText(const QString& Separator) const;
    // The storage index of the value I places below the top; 0 when I is not
    // below Count.
    int IndexFromTop(int I) const { return I >= 0 && I < count_ ? count_ - 1 - I : 0; }

protected:
    void Inc() { ++count_; }
    bool Dec() {
        if (count_ == 0) return false;
        --count_;
        return true;
    }
    // Makes room for one more value; the new capacity is returned.
    int Grow();
    virtual void Resize(int NewCapacity) = 0;

    int count_ = 0;
    int capacity_ = 0;
};

class TIntStack : public TaStack {
public:
    explicit TIntStack(int Capacity = 0) : TaStack(Capacity) { items_.resize(capacity_); }
    void Push(int Value);
    int Pop() { return PopDef(0); }
    int PopDef(int Default);
    int Top() const { return TopDef(0); }
    int TopDef(int Default) const;
    // Removes every occurrence, keeping the order of the rest.
    bool RemoveValue(int Value);
    QString ItemText(int Index) const override;

private:
    void Resize(int NewCapacity) override { items_.resize(NewCapacity); }
    std::vector<int> items_;
};

class TDoubleStack : public TaStack {
public:
    explicit TDoubleStack(int Capacity = 0) : TaStack(Capacity) { items_.resize(capacity_); }
    void Push(double Value);
    double Pop();
    double Top() const { return Item(0); }
    // The value I places below the top, kept.
    double Item(int I) const;
    void PutItem(int I, double Value);
    // N > 0: the top moves down to depth |N| - 1 and the values above it move
    // up; N < 0: the value at depth |N| - 1 comes to the top. |N| is limited
    // to Count. Answers the new top (0 when nothing moved).
    double Rotate(int N);
    QString ItemText(int Index) const override;

private:
    void Resize(int NewCapacity) override { items_.resize(NewCapacity); }
    std::vector<double> items_;
};
