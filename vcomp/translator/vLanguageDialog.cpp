/*
 * Lists languages and turns the selected row back into a language number. Rows are added in the
 * order of FLanguages and Selected uses the row as an index into it, so the list must not be
 * sorted or changed on its own.
 */
#include "vcomp/translator/vLanguageDialog.h"

#include "vcomp/translate/vTranslate.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TLanguageDialog::TLanguageDialog(const QList<QPair<int, QString>>& Languages, int Current, QWidget* parent)
    : QDialog(parent), FLanguages(Languages), FList(new QListWidget(this)) {
    setWindowTitle(TranslateText(QStringLiteral("Language")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FList);
    for (int i = 0; i < FLanguages.size(); ++i) {
        FList->addItem(FLanguages[i].second);
        if (FLanguages[i].first == Current) FList->setCurrentRow(i);
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(TranslateText(QStringLiteral("OK")), QDialogButtonBox::AcceptRole);
    buttons->addButton(TranslateText(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click on a language counts as OK.
    connect(FList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

std::optional<int> TLanguageDialog::Selected() const {
    const int row = FList->currentRow();
    // The row is a position, not a language number: with languages 0, 1 and 5, row 2 gives 5.
    if (row < 0 || row >= FLanguages.size()) return std::nullopt;
    return FLanguages[row].first;
}

std::optional<int> AskLanguageDialog(const QList<QPair<int, QString>>& Languages, int Current) {
    TLanguageDialog dialog(Languages, Current);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Selected();
}
