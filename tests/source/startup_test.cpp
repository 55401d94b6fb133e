/*
 * Drives start-up and shutdown inside the test process: creation rows run by stage, the main loop
 * runs until the background form closes, then the forms and first-phase releases are taken down.
 * Events go into local vectors and flags, so the assertions compare order as well as outcome. The
 * form global and the release list outlive a single test, so a test that fills them empties them
 * again through ShutDown or RunMainProgram.
 */
#include "platform/ui/component.h"
#include "platform/ui/form.h"
#include "platform/ui/singleinstance.h"
#include "platform/ui/uithread.h"
#include "source/console/V3700Tausta.h"
#include "source/console/vmainprogram.h"
#include "source/console/vstartup.h"
#include "tests/common/testfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(StartUp, RowsOfAStageAreMadeInOrderEachAfterItsProgressStep) {
    std::vector<std::string> done;
    // Builds a row whose Create only records its number. n is captured by value because the row
    // outlives this call; done is shared so that creations and progress steps land in one
    // sequence.
    auto row = [&](int n, TCreationStage stage, const char* progress) {
        return TCreationRow{n, QString("Row%1").arg(n), stage, progress,
                            [&done, n] { done.push_back("make " + std::to_string(n)); }};
    };
    // Rows 1 and 5 belong to other stages and must be passed over. Row 6 has an empty progress
    // text, which must give no progress call, so the expected list opens with "make 6" alone.
    const std::vector<TCreationRow> rows = {
        row(1, TCreationStage::BeforeLogin, ""),          row(5, TCreationStage::AfterLogin, ""),
        row(6, TCreationStage::WithProgress, ""),         row(7, TCreationStage::WithProgress, "FormNumerot"),
        row(12, TCreationStage::WithProgress, "Control"),
    };
    auto progress = [&](const QString& t) { done.push_back("progress " + t.toStdString()); };
    CreateRows(rows, TCreationStage::WithProgress, progress);
    EXPECT_EQ(done,
              (std::vector<std::string>{"make 6", "progress FormNumerot", "make 7", "progress Control", "make 12"}));
    // Without a progress display the rows are made all the same.
    done.clear();
    CreateRows(rows, TCreationStage::WithProgress);
    EXPECT_EQ(done, (std::vector<std::string>{"make 6", "make 7", "make 12"}));
    done.clear();
    CreateRows(rows, TCreationStage::BeforeLogin, progress);
    EXPECT_EQ(done, std::vector<std::string>{"make 1"});
}

TEST(StartUp, TheCreationListKeepsTheOrderOfItsRows) {
    const auto& rows = CreationList();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().Row, 1);
    EXPECT_EQ(rows.front().Global, "FormV3700Tausta");
    // Row numbers must rise strictly, so a duplicate fails, while stages may repeat but not fall
    // back. This keeps the rows of one stage together.
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_LT(rows[i - 1].Row, rows[i].Row);
        EXPECT_LE(int(rows[i - 1].Stage), int(rows[i].Stage));
    }
}

TEST(StartUp, TheBackgroundFormIsTheMainWindowAndClosingItEndsTheLoop) {
    CreationList().front().Create();
    ASSERT_NE(FormV3700Tausta, nullptr);
    EXPECT_EQ(platform::ClassName(FormV3700Tausta), "TFormV3700Tausta");
    EXPECT_EQ(platform::Owner(FormV3700Tausta), QCoreApplication::instance());
    EXPECT_EQ(platform::ApplicationMainForm(), FormV3700Tausta);
    // The loop shows the main window; closing it ends the loop.
    bool shown = false;
    // A zero timer fires only once the loop is running, so visibility is read after RunApplication
    // has begun and the close has a loop to end.
    QTimer::singleShot(0, [&] {
        shown = FormV3700Tausta->isVisible();
        FormV3700Tausta->close();
    });
    EXPECT_EQ(platform::RunApplication(), 0);
    EXPECT_TRUE(shown);
    ShutDown();
    EXPECT_EQ(FormV3700Tausta, nullptr);
}

TEST(StartUp, TheMainProgramRunsUntilTheBackgroundFormClosesThenShutsDown) {
    testfiles::TempInstallation inst("prog", "start");
    testfiles::WriteBytes(inst.prog + "/vilo3700.prg", "--: Note=no programs\r\n");
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    platform::SingleInstance instance("startup-test");
    ASSERT_EQ(instance.Start(), platform::SingleInstance::Result::First) << instance.ErrorText().toStdString();
    std::vector<std::string> released;
    AddFirstPhaseRelease("I/O driver", [&] { released.push_back("I/O driver"); });

    QString title;
    bool shown = false;
    std::atomic<bool> secondStart{false};
    std::thread later;
    QTimer::singleShot(0, [&] {
        title = platform::ApplicationTitle();
        shown = FormV3700Tausta && FormV3700Tausta->isVisible();
        // A later start while the program runs finds it; the program's loop
        // answers it.
        later = std::thread([&] {
            // Start waits for an answer from the main thread's loop, so waiting inside the timer
            // callback would block that loop. The close is queued back because widgets may be
            // touched only on the user-interface thread.
            platform::SingleInstance second("startup-test");
            secondStart = second.Start(60000) == platform::SingleInstance::Result::Second && second.Activated();
            platform::QueueOnUiThread([] {
                if (FormV3700Tausta) FormV3700Tausta->close();
            });
        });
    });
    EXPECT_EQ(RunMainProgram(instance), 0);
    // The thread writes to locals of this test, so it must have ended before they are checked and
    // before the environment changes back.
    later.join();
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    EXPECT_EQ(title, "Vilo 3700");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(secondStart);
    // After the loop: the forms are gone, then what the first phase made.
    EXPECT_EQ(FormV3700Tausta, nullptr);
    EXPECT_EQ(platform::ComponentCount(QCoreApplication::instance()), 0);
    EXPECT_EQ(released, std::vector<std::string>{"I/O driver"});
}

TEST(StartUp, ShutDownFreesTheFormsNewestFirstThenTheFirstPhaseNewestFirst) {
    std::vector<std::string> order;
    AddFirstPhaseRelease("logs", [&] { order.push_back("logs"); });
    AddFirstPhaseRelease("I/O driver", [&] { order.push_back("I/O driver"); });
    for (const char* name : {"FormV3700Tausta", "FormUsers", "FormProg"}) {
        // The name is only the label recorded on destruction, captured by value because the loop
        // variable changes.
        auto* f = platform::NewForm<platform::TForm>(QCoreApplication::instance());
        QObject::connect(f, &QObject::destroyed, [&order, name] { order.push_back(name); });
    }
    ShutDown();
    EXPECT_EQ(order, (std::vector<std::string>{"FormProg", "FormUsers", "FormV3700Tausta", "I/O driver", "logs"}));
    // Each release runs once.
    ShutDown();
    // Three forms and two releases make 5 entries; a release run again would raise the count.
    EXPECT_EQ(order.size(), 5u);
}

}  // namespace
