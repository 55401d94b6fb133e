// The machine's I/O bits by name: names, inversion, required normal state,
// filter level, simulation and interrupt of every bit of the I/O provider,
// kept in the bit-name file (vIoBitLine.h) and "posnames.txt".
//
// The state of a bit lives in the provider; a TIoBit reads and writes it
// through the driver table, so every thread sees the same bits. Names change
// only on the user-interface thread (the bit dialog) but are read from any
// thread: they sit behind one reader-writer lock of the set, held only while a
// name is read or changed, never around a provider call. The required state
// and the kept filter and interrupt flags are atomics. Bits are made once, when
// the set is made, and live as long as it: a TIoBit pointer stays valid.
//
// | operation        | any thread | answer when no bit is found              |
// |------------------|------------|------------------------------------------|
// | FindBit          | yes        | -1 with MinusOneIfNone, else 0           |
// | GetBitByName     | yes        | false                                    |
// | SetBitByName     | yes        | false, and nothing is written            |
// | CheckStatus      | yes        | 4 (mustDoC) when every bit is as required|
// | BitNumbersToNames| yes        | an empty text for each invalid number    |
// | SaveIfChanged    | UI thread  | false with the reason when writing fails |
//
// A provider that cannot hold filter levels or interrupts (the simulated one
// answers level 1 and no interrupt for every bit) still gets the file's
// values written back: each bit keeps the level and the interrupt it was
// given, and answers with them wherever the provider does not read back what
// it was given.
#pragma once

#include "io/vIoBitLine.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <vector>

class TvIoBits;

class TIoBit {
public:
    TIoBit(TvIoBits& Bits, int BitNr);
    TIoBit(const TIoBit&) = delete;
    TIoBit& operator=(const TIoBit&) = delete;

    int BitNr() const { return FBitNr; }

    // Through the provider; Value is the bit as callers see it (inversion applied).
    bool Value() const;
    void SetValue(bool On) const;
    bool Inverted() const;
    void SetInverted(bool On) const;
    bool Simulated() const;
    void SetSimulated(bool On) const;
    // 0..9; a negative level is taken as 0, one above 9 as 9.
    int Filter() const;
    void SetFilter(int Level);
    // Set in the provider only where its PossibleBitHWIRQ allows; kept either way.
    bool HWInterrupt() const;
    void SetHWInterrupt(bool On);
    // The provider's own name of the bit (GetBitName).
    QString LinkName() const;

    TeMust MustBeOn() const { return TeMust(FMust.load(std::memory_order_relaxed)); }
    void SetMustBeOn(TeMust Must) { FMust.store(int(Must), std::memory_order_relaxed); }
    // 4 for mustDoC; 1 mustOn or mustWarnOn and off; 0 mustOff and on; 3
    // mustWaitOn and off; 2 mustWaitOff and on; otherwise 4.
    int CheckMust() const;
    static int CheckMustOf(TeMust Must, bool On);

    // Names. The name is the caption's (as configured); the position index
    // the place of that name in the position names (-1: none).
    QString Name() const;
    int PosIndex() const;
    // Name := the text; position index := its place in the position names,
    // compared without regard to case.
    void SetCaption(const QString& Name);
    void SetPosIndex(int Index);
    // The position name when the bit has one (untranslated), else Name.
    QString OrigName() const;
    // The translated position name when the bit has one, else Name.
    QString ShownName() const;
    bool IsName(const QString& Name) const { return OrigName() == Name; }
    QString NumberText() const { return QString::number(FBitNr); }
    // Number, blank, shown name: the check box's caption.
    QString DisplayText() const;
    QString FlagsText() const;
    // The bit's line of the bit-name file.
    QString LineText() const;
    // LineText alone without a position name; else DisplayText, blank,
    // LineText, " -> " and LinkName.
    QString HintText() const;

    // Where the grid puts the bit's check box (95 x 12).
    int GridLeft = 0;
    int GridTop = 0;

private:
    friend class TvIoBits;
    TvIoBits& FBits;
    const int FBitNr;
    std::atomic<int> FMust{mustDoC};
    std::atomic<int> FFilter{DefaultFilter};
    std::atomic<bool> FHWInterrupt{false};
    // Guarded by the set's lock.
    QString FName;
    int FPosIndex = -1;
};

class TvIoBits {
public:
    inline static const QString DefaultFileName = QStringLiteral("ionames.txt");
    inline static const QString PosNamesFileName = QStringLiteral("posnames.txt");

    // Reads the counts from the provider, "posnames.txt" and the bit-name
    // file (relative names: the program directory), makes one bit per bit of
    // every card's gates, loads each from its line (a missing line becomes
    // "?"), and writes each bit's initial value: on for mustOn and mustWaitOn,
    // else off. A file that cannot be read leaves a message in LoadMessages
    // and the set is built all the same (names then are the bare numbers).
    explicit TvIoBits(const QString& FileName = DefaultFileName, const QString& PosFileName = PosNamesFileName);
    TvIoBits(const TvIoBits&) = delete;
    TvIoBits& operator=(const TvIoBits&) = delete;

    QStringList LoadMessages() const { return FLoadMessages; }
    QString FileName() const { return FFileName; }

    int nBits() const { return FnBits; }
    int nGates() const { return FnBits / 8; }
    int nCards() const { return FnCards; }
    QStringList OrigNames() const;
    QStringList PosNames() const { return FPosNames; }  // read once, never changed
    bool Saved() const;

    // The bit of index Index; null when there is none (no gate holds it).
    TIoBit* Bit(int Index) const;
    // The bits in the order they were made.
    const std::vector<TIoBit*>& Bits() const { return FOrder; }

    // The bit named by Name (see below), or -1 / 0 when there is none.
    //   1. The name part (leading number dropped as in the file, cut at the
    //      first "=", trimmed) finds the first bit whose OrigName equals it
    //      exactly.
    //   2. Else the leading number (before the first blank, else before the
    //      first "=", else the first nine characters) finds the bit of that
    //      number.
    int FindBit(const QString& Name, bool MinusOneIfNone) const;
    bool GetBitByName(const QString& Name) const;
    // Answers the bit's value before the write.
    bool SetBitByName(const QString& Name, bool Value) const;

    // The worst CheckMust over all bits (4: all as required); Text gets the
    // number and a blank of every bit with code 0 or 1. Codes and Values,
    // when given, get each bit's code and value, in Bits() order.
    int CheckStatus(QString& Text, std::vector<int>* Codes = nullptr, std::vector<bool>* Values = nullptr) const;
    static bool IsMustWaitState(int Code) { return Code == 2 || Code == 3; }
    static bool IsMustErrorState(int Code) { return Code < 2; }
    int CheckMust(int Index) const;

    // Numbers: bit numbers separated by blanks; each one from 0 to nBits-1
    // becomes that bit's DisplayText, anything else an empty text; joined with
    // Separator.
    void BitNumbersToNames(const QString& Numbers, const QString& Separator, QString& Names) const;

    // The bit values as the gates read them, by index (GetGate of every gate).
    std::vector<bool> RefreshFromGates() const;
    void SetAllBitsSimulated(bool On) const;

    // Line Index of OrigNames := the bit's LineText; a change clears Saved.
    void UpdateLine(int Index);
    // UpdateLine of every bit; when a line changed, writes OrigNames to the
    // file. False (and Saved stays false) when the file cannot be written.
    bool SaveIfChanged(QString* Error = nullptr);

private:
    friend class TIoBit;
    void LoadBit(TIoBit& Bit, const QString& Line);
    void RebuildNameIndex();  // under the unique lock

    mutable std::shared_mutex FLock;
    QString FFileName;
    QStringList FLoadMessages;
    int FnBits = 0;
    int FnCards = 0;
    QStringList FPosNames;
    QStringList FOrigNames;       // guarded by FLock
    bool FSaved = true;           // guarded by FLock
    QHash<QString, int> FByName;  // OrigName -> lowest index; guarded by FLock
    std::vector<std::unique_ptr<TIoBit>> FBitsByIndex;
    std::vector<TIoBit*> FOrder;
};

// The bit set of the I/O form, for the code that names bits without the form
// (logic-program steps, remote names): set when the form has built its set,
// cleared before the set goes. Null while there is none. Any thread.
TvIoBits* CurrentIoBits();
void SetCurrentIoBits(TvIoBits* Bits);
