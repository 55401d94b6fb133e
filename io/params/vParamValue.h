// One parameter of a device parameter table.
//
// | field       | rule                                                         |
// |-------------|--------------------------------------------------------------|
// | Value       | display units; Value = device integer * Mult. An atomic:     |
// |             | worker threads (drive commands, the watchdog) and the editor |
// |             | read and write it                                            |
// | Mult        | 0 is replaced by 1.0 when first used                         |
// | TypeText    | first character the kind: "B" bit word, "D" number, "E"      |
// |             | number whose device integer is signed 16-bit, "L" list;      |
// |             | "O" or "R" after the first: online (lives in the device,     |
// |             | never stored); "R" after the first: read-only too            |
// | device      | DeviceWrite and DeviceRead do nothing here; device classes   |
// |             | give them                                                    |
// | HasDeviceValue | an online parameter's value came from the device (a      |
// |             | sound read or write); until then it is its factory value,    |
// |             | which a write of all values never sends                      |
//
// Stored numbers in value files are written with '.' whatever the locale and
// read with ',' or '.' as the decimal point (ReadStoredValue).
#pragma once

#include <QChar>
#include <QString>

#include <atomic>
#include <mutex>

namespace platform {
class CustomIniFile;
}

class TParamValue {
public:
    TParamValue() = default;
    virtual ~TParamValue() = default;
    TParamValue(const TParamValue&) = delete;
    TParamValue& operator=(const TParamValue&) = delete;

    QString Name;         // at most 50 characters
    QString CName;        // display name, at most 50 characters
    QString Explanation;  // a parameter without one is not listed in the editor
    double Factory = 0;
    int Decimals = 0;
    QString IniName, Section;  // value file and section it was loaded with
    int Index = 0;             // device index (register)
    QChar Kind;
    bool Online = false;
    bool ReadOnly = false;

    QString TypeText() const { return FTypeText; }
    // Sets the type text (cut to 10 characters) and the flags it gives.
    void SetTypeText(const QString& T);

    double Value() const { return FValue.load(); }
    void SetValue(double V) { FValue.store(V); }
    double Mult() const { return FMult.load(); }
    void SetMult(double M) { FMult.store(M); }
    bool HasDeviceValue() const { return FHasDeviceValue.load(); }
    QString LastMessage() const;
    void SetLastMessage(const QString& M);

    virtual int GetDeviceInteger();
    virtual void SetDeviceInteger(int N);
    virtual QString GetAsString();
    virtual void SetAsString(const QString& S);
    virtual void WriteAndSave(QString& Msg, double V);
    virtual void SetBitLocal(int Bit, bool On);
    virtual bool TestBit(int Bit);
    virtual void DeviceWrite(bool NoVerify, QString& Msg, double V);
    virtual void DeviceRead(QString& Msg);
    virtual void SaveToIni(QString& Msg);
    virtual void Read(QString& Msg);
    virtual bool IsFactory();
    virtual bool IsFactoryValue(double V);
    virtual void AfterStoreHook() {}
    virtual void AfterWriteHook() {}

    void Write(bool NoVerify, QString& Msg, double V);
    void WriteBit(int Bit, bool On, QString& Msg, bool NoVerify);
    void WriteBitAndSave(int Bit, bool On, QString& Msg);
    void WriteField(int Shift, int V, int Mask, int Extra, QString& Msg);
    void SetFieldLocal(int Shift, int V, int Mask, int Extra);
    bool ReadBit(int Bit);

protected:
    // The multiplier in use (0 replaced by 1.0, stored).
    double UsedMult();
    // The value rounded to an integer, halves to even.
    int RoundedValue() const;
    int FieldValue(int Shift, int V, int Mask, int Extra) const;
    void MarkDeviceValue() { FHasDeviceValue.store(true); }

private:
    QString FTypeText;
    std::atomic<double> FValue{0};
    std::atomic<double> FMult{1.0};
    std::atomic<bool> FHasDeviceValue{false};
    mutable std::mutex FMessageLock;
    QString FLastMessage;
};

// A value file's number: Default when the key is missing or empty or holds
// no number; ',' is taken as the decimal point when the text has no '.'.
double ReadStoredValue(platform::CustomIniFile& Ini, const QString& Section, const QString& Key, double Default);
