/*
 * Sends each question or message to the replacement function when one is set, otherwise to a modal
 * message box; a question that is closed without OK counts as a no.
 */
#include "io/forms/vIoDialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace {

TIoConfirm gConfirm;
TIoMessage gMessage;

}  // namespace

bool IoConfirm(const QString& Text) {
    if (gConfirm) return gConfirm(Text);
    return QMessageBox::warning(nullptr, QApplication::applicationDisplayName(), Text,
                                QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void IoShowMessage(const QString& Text) {
    if (gMessage) return gMessage(Text);
    QMessageBox::information(nullptr, QApplication::applicationDisplayName(), Text);
}

void SetIoConfirm(TIoConfirm Confirm) { gConfirm = std::move(Confirm); }
void SetIoMessage(TIoMessage Message) { gMessage = std::move(Message); }
