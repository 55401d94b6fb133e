// Saving a datapacket when a step of the atomic replace fails: the file on
// the disk is the old table or the new one, whole, and the save reports it.
#include "platform/dataset/dataset.h"
#include "platform/text/atomicfile.h"
#include "platform/text/text.h"
#include "tests/common/atomicfaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>

using namespace platform;

namespace {

using testfiles::kStepFaults;
using testfiles::StepFault;

void AddRow(DataSet& t, int nr, const QString& text) {
    t.Append();
    t.FieldByName("Nr").SetAsInteger(nr);
    t.FieldByName("Text").SetAsString(text);
    t.Post();
}

// Nr=Text of every row of the file, in order.
QStringList RowsOf(const QString& path) {
    DataSet back;
    back.LoadFromFile(path);
    QStringList out;
    for (back.First(); !back.Eof(); back.Next())
        out << back.FieldByName("Nr").AsString() + u'=' + back.FieldByName("Text").AsString();
    return out;
}

}  // namespace

TEST(DatapacketWriteFaults, AFailureAtEveryStepLeavesTheOldOrTheNewTableAndIsReported) {
    for (const StepFault& f : kStepFaults) {
        QTemporaryDir dir;
        const QString path = dir.filePath("orders.xml");
        DataSet t;
        t.FieldDefs().Add("Nr", ftInteger);
        t.FieldDefs().Add("Text", ftString, 30);
        t.CreateDataSet();
        AddRow(t, 1, "first");
        t.SaveToFile(path);
        AddRow(t, 2, "second");

        SetAtomicFaultHook(
            [f](AtomicStep step, const QString&, const QString&) { return step == f.step ? f.error : 0; });
        QString message;
        try {
            t.SaveToFile(path);
        } catch (const DataSetError& e) {
            message = e.Message();
        }
        SetAtomicFaultHook({});
        EXPECT_TRUE(message.contains("orders.xml") && message.contains(SystemErrorText(f.error)))
            << f.what << ": \"" << message.toStdString() << '"';
        EXPECT_EQ(RowsOf(path), f.newFileInPlace ? (QStringList{"1=first", "2=second"}) : QStringList{"1=first"})
            << f.what;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"orders.xml"}) << f.what;
        // The table in memory still has its rows, and the next save writes them.
        t.SaveToFile(path);
        EXPECT_EQ(RowsOf(path), (QStringList{"1=first", "2=second"})) << f.what;
    }
}
