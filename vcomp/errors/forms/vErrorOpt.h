// The error options form "Error options": one row per channel with its Show,
// Log and Ext boxes, in the order the channels were registered; a channel
// registered while the form exists gets its row then.
//
// Row n (from 0) lies 20 * n from the top of the scroll box: the Show box at
// left 10 (width 40, caption the Id), the Log box at 60 (width 20), the Ext
// box at 80 (width 200, caption the channel's title). The boxes are named as
// the registry names the channel's stored options ("Error_" + Id + "Show",
// ...), so a box and the registry read and write the same keys of section
// "FormErrorOpt-Params". A new row's boxes are set from the channel without
// saving, then loaded from the store.
#pragma once

#include "platform/ui/form.h"
#include "vcomp/errors/forms/vErrCheckBox.h"
#include "vcomp/errors/vErrors.h"

#include <QList>

class QLineEdit;
class QPushButton;
class QScrollArea;
class TSavePos;

class TFormErrorOpt : public platform::TForm {
    Q_OBJECT

public:
    explicit TFormErrorOpt(TErrorChannels& Errors, QWidget* Parent = nullptr);
    ~TFormErrorOpt() override;

    // The three boxes of a channel's row; null when it has none.
    TvErrCheckBox* Box(const TCommError* Kind, int Which) const;
    int RowCount() const { return int(FRows.size()); }

    QScrollArea* sbErrOpt;
    QLineEdit* EditLogFile;
    QPushButton* ButtonClose;
    TSavePos* SavePos;

private:
    void AddRow(TCommError* Kind);
    TErrorChannels& FErrors;
    QWidget* FRowsPanel;
    struct TRow {
        TCommError* Kind;
        TvErrCheckBox* Boxes[3];
    };
    QList<TRow> FRows;
};
