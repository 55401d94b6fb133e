#include "vcomp/persist/vWidgetDialogs.h"

#include "platform/ui/uithread.h"
#include "vcomp/data/vDataSet.h"
#include "vcomp/log/vLog.h"
#include "vcomp/settings/vIniReadOrder.h"

#include <QApplication>
#include <QMessageBox>

namespace {

bool AskYesToAll(const QString& Text) {
    // Any thread: the box is shown on the user-interface thread, and a caller
    // that is told to stop meanwhile takes Cancel.
    auto answer = platform::CallOnUiThread<bool>([Text] {
        QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), Text,
                        QMessageBox::YesToAll | QMessageBox::Cancel);
        return box.exec() != QMessageBox::Cancel;
    });
    return answer.value_or(false);
}

void ShowWarning(const QString& Message) {
    // Modal where the table is sorted on the user-interface thread; from
    // another thread the box comes up there without holding the caller.
    auto show = [Message] { QMessageBox::warning(nullptr, QString(), Message); };
    if (platform::IsUiThread())
        show();
    else
        platform::QueueOnUiThread(show);
}

}  // namespace

void InstallWidgetDialogs() {
    SetWriteErrorQuestion(AskYesToAll);
    ShowDataSetError = ShowWarning;
    ShowLogFileError = ShowWarning;
}
