// The datapacket reader on arbitrary bytes: it either loads a table that
// can be walked, written and read again to the same rows, or refuses with a
// DataSetError. Anything else (a crash, another exception, a table that does
// not survive its own file) is a fault.
#include "platform/dataset/dataset.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    platform::DataSet t;
    try {
        t.LoadFromXml(bytes);
    } catch (const platform::DataSetError&) {
        return 0;
    }
    QStringList texts;
    for (t.First(); !t.Eof(); t.Next())
        for (int i = 0; i < t.FieldCount(); ++i) texts << t.Fields(i).AsString();
    QByteArray again = t.SaveToXml();
    platform::DataSet back;
    back.LoadFromXml(again);  // our own file must load
    QStringList backTexts;
    for (back.First(); !back.Eof(); back.Next())
        for (int i = 0; i < back.FieldCount(); ++i) backTexts << back.Fields(i).AsString();
    if (texts != backTexts || back.SaveToXml() != again) std::abort();
    // The change log read from the file can be undone and merged.
    back.CancelUpdates();
    if (back.ChangeCount() != 0) std::abort();
    (void)back.SaveToXml();
    // The merged packet, written without merging, is what merging gives.
    QByteArray merged = t.SaveToXml(platform::pcMerged);
    t.MergeChangeLog();
    if (t.ChangeCount() != 0) std::abort();
    if (t.SaveToXml() != merged) std::abort();
    return 0;
}
