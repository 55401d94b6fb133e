/*
 * Asks the operator for one line of text and reports it on channel "co". AskAndReportComment
 * drives it: it reads the history file into the dialog, runs it modally and takes the text and the
 * list back out. The dialog itself touches no file, so what its Delete button removes is lost
 * again unless a new text makes the list be saved.
 */
#include "vcomp/errors/forms/vErrorComment.h"

#include "platform/kernel/report.h"
#include "platform/text/text.h"
#include "vcomp/errors/vErrors.h"
#include "vcomp/translator/vTranslateForm.h"
#include "vcomp/translate/vTranslate.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

TFormErrorComment::TFormErrorComment(QWidget* Parent) : QDialog(Parent) {
    platform::MarkAsForm(this);
    platform::SetName(this, QStringLiteral("FormErrorComment"));
    setWindowTitle(QStringLiteral("Comment"));
    resize(360, 110);
    Label1 = platform::NewComponent<QLabel>(this, QStringLiteral("Label1"), this);
    Label1->setText(QStringLiteral("Give the comment to log"));
    Label1->setGeometry(10, 8, 340, 16);
    CBComment = platform::NewComponent<QComboBox>(this, QStringLiteral("CBComment"), this);
    CBComment->setEditable(true);
    // With the default policy Return would put the typed text in the list, and AskAndReportComment
    // would then take it for a known one and not save it.
    CBComment->setInsertPolicy(QComboBox::NoInsert);
    CBComment->setGeometry(10, 30, 340, 24);
    ButtonCancel = platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonCancel"), this);
    ButtonCancel->setText(QStringLiteral("Cancel"));
    ButtonCancel->setGeometry(10, 70, 100, 28);
    ButtonDelete = platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonDelete"), this);
    ButtonDelete->setText(QStringLiteral("&Delete"));
    ButtonDelete->setGeometry(130, 70, 100, 28);
    ButtonOK = platform::NewComponent<QPushButton>(this, QStringLiteral("ButtonOK"), this);
    ButtonOK->setText(QStringLiteral("OK"));
    ButtonOK->setDefault(true);
    ButtonOK->setGeometry(250, 70, 100, 28);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonDelete, &QPushButton::clicked, this, [this] {
        // Typing leaves the current index where it was, so the texts are compared too: an entry
        // goes only while the edit line still shows it.
        const int i = CBComment->currentIndex();
        if (i >= 0 && CBComment->itemText(i) == CBComment->currentText()) CBComment->removeItem(i);
    });
    // A dialog made on demand is translated when it is made.
    TranslateComponents(this, CurrentLanguage());
}

QStringList TFormErrorComment::History() const {
    QStringList items;
    for (int i = 0; i < CBComment->count(); ++i) items << CBComment->itemText(i);
    return items;
}

void TFormErrorComment::SetHistory(const QStringList& Items) {
    CBComment->clear();
    CBComment->addItems(Items);
    // Filling an empty box selects its first entry; without this the newest comment would stand in
    // the edit line.
    CBComment->setCurrentIndex(-1);
    CBComment->setEditText(QString());
}

QString CommentsFileName() { return QDir::current().filePath(QStringLiteral("Comments.txt")); }

bool AskAndReportComment() {
    TFormErrorComment dialog;
    QStringList history;
    if (QFileInfo::exists(CommentsFileName())) platform::ReadTextLines(CommentsFileName(), &history);
    dialog.SetHistory(history);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QString comment = dialog.CBComment->currentText();
    if (comment.isEmpty()) return false;
    QStringList items = dialog.History();
    // A known text leaves the file alone. One that was deleted from the list and typed again
    // counts as new.
    if (!items.contains(comment)) {
        items.prepend(comment);
        QString error;
        // The comment itself is still logged; the lost history is said.
        if (!platform::WriteTextLines(CommentsFileName(), items, &error))
            platform::ReportError("comment history", error.toStdString());
    }
    // Makes the registry if need be; ErrorKindCo is null before that.
    ErrorChannels();
    ErrorKindCo->Report(comment);
    return true;
}
