// The "Language" dialog: the dictionary's languages in a list, OK and Cancel.
#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QListWidget;

class TLanguageDialog : public QDialog {
    Q_OBJECT

public:
    TLanguageDialog(const QList<QPair<int, QString>>& Languages, int Current, QWidget* parent = nullptr);
    // The language of the selected row; none when no row is selected.
    std::optional<int> Selected() const;
    QListWidget* List() const { return FList; }

private:
    QList<QPair<int, QString>> FLanguages;
    QListWidget* FList;
};

// Shows the dialog modally; the chosen language, or none on Cancel.
std::optional<int> AskLanguageDialog(const QList<QPair<int, QString>>& Languages, int Current);
