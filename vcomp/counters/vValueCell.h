// The value of a component that worker threads write and the user-interface
// thread shows.
//
// The number itself is an atomic double that any thread reads and writes
// whole. A write from another thread does not touch the widget: it marks a
// refresh as due, and only the write that finds none due asks its owner to
// post one to the user-interface thread. However often workers write, at
// most one refresh per cell is waiting, and it shows the value as it is when
// it runs, so the last value written is always the one that ends up shown:
//
//   worker:   Store(x); if (changed && RequestRefresh(save)) post Refresh
//   UI:       Refresh: TakeRefresh(); v = Load(); show v
//
// A write that lands after TakeRefresh either is seen by the Load that
// follows or posts a refresh of its own.
#pragma once

#include <atomic>

class TValueCell {
public:
    explicit TValueCell(double Value = 0) : FValue(Value) {}
    TValueCell(const TValueCell&) = delete;
    TValueCell& operator=(const TValueCell&) = delete;

    double Load() const noexcept { return FValue.load(); }
    // Stores Value; answers the value it replaced.
    double Exchange(double Value) noexcept { return FValue.exchange(Value); }
    // Adds Delta as one step, so that adds from several threads all count;
    // answers the value before.
    double Add(double Delta) noexcept {
        double old = FValue.load();
        while (!FValue.compare_exchange_weak(old, old + Delta)) {}
        return old;
    }

    // Marks a refresh as due (one that also saves when Save). True when none
    // was due before: the caller is the one that must post it.
    bool RequestRefresh(bool Save) noexcept {
        const unsigned prev = FFlags.fetch_or(kDue | (Save ? kSave : 0u));
        return !(prev & kDue);
    }

    struct TRefresh {
        bool Due = false;
        bool Save = false;
    };
    // On the showing thread, before it reads the value: takes the due refresh.
    TRefresh TakeRefresh() noexcept {
        const unsigned prev = FFlags.exchange(0);
        return {bool(prev & kDue), bool(prev & kSave)};
    }
    bool RefreshDue() const noexcept { return FFlags.load() & kDue; }

private:
    static constexpr unsigned kDue = 1, kSave = 2;
    std::atomic<double> FValue;
    std::atomic<unsigned> FFlags{0};
};
