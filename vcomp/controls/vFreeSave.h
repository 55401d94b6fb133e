// The last save of a persistent control, made while it still has its owner.
//
// The section and key of a TIniSave come from the chain of owners, but a
// component that its owner frees leaves the owner's list before its
// destructor runs. So the last save runs as the freeing begins (the free
// callback of the component model), and from the destructor only when the
// control is deleted directly, which keeps its owner until then.
#pragma once

#include <QObject>

#include <functional>

class TFreeSave {
public:
    TFreeSave(QObject* Control, std::function<void()> Save);
    TFreeSave(const TFreeSave&) = delete;
    TFreeSave& operator=(const TFreeSave&) = delete;
    // The control's destructor calls this: Save, unless it has run.
    void Destroying();

private:
    void Run();

    QObject* FControl;
    std::function<void()> FSave;
    bool FDone = false;
};
