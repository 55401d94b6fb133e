// The comment dialog "Comment": a comment line for the error log, chosen from
// or added to the history in "Comments.txt" (in the current directory).
//
// | action            | behaviour                                               |
// |-------------------|---------------------------------------------------------|
// | opened            | the text is empty; the list is the history (a missing   |
// |                   | file is an empty history)                               |
// | OK, text given    | the comment is reported on channel "co"; a text not in  |
// |                   | the history goes to its top and the history is saved    |
// | OK, empty / Cancel| nothing                                                 |
// | &Delete           | the selected entry leaves the list; the file keeps it   |
// |                   | until the next new comment saves the list               |
#pragma once

#include "platform/ui/component.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

class TFormErrorComment : public QDialog, public platform::Component {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ windowTitle WRITE setWindowTitle)

public:
    explicit TFormErrorComment(QWidget* Parent = nullptr);

    QLabel* Label1;
    QComboBox* CBComment;
    QPushButton* ButtonCancel;
    QPushButton* ButtonDelete;
    QPushButton* ButtonOK;

    QStringList History() const;
    void SetHistory(const QStringList& Items);
};

// Shows the dialog; true when a comment was given (and reported on "co").
bool AskAndReportComment();
// The history's file: "Comments.txt" in the current directory.
QString CommentsFileName();
