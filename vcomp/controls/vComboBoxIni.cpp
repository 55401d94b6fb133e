/*
 * Ties the combo box to its TIniSave. Both Qt signals, index and edit text, lead to Changed, which
 * saves first and then calls OnChange. The window watch and FinalSave go through SaveOnce, and
 * only once the stored value was loaded, so a box that never loaded does not write its start
 * value.
 */
#include "vcomp/controls/vComboBoxIni.h"

#include "vcomp/controls/vCaptionName.h"
#include "vcomp/controls/vWindowWatch.h"

TComboBoxIni::TComboBoxIni(QWidget* Parent) : QComboBox(Parent), FIni(new TIniSave(this)) {
    FIni->SetAutoSave(true);
    FIni->SetPropName(QStringLiteral("AsString"));
    setEditable(true);
    // A typed text stays a text; it does not become an item of the list.
    setInsertPolicy(QComboBox::NoInsert);
    // In an editable box one choice can change both the index and the edit text, so Changed may
    // run twice for it.
    connect(this, &QComboBox::currentIndexChanged, this, &TComboBoxIni::Changed);
    connect(this, &QComboBox::editTextChanged, this, &TComboBoxIni::Changed);
    connect(this, &QObject::objectNameChanged, this, &TComboBoxIni::NameChanged);
    FWatch = new TWindowWatch(
        this,
        [this] {
            if (FIni->IsLoaded()) FIni->SaveOnce();
        },
        [this] { FIni->ResetSaveOnce(); });
}

TComboBoxIni::~TComboBoxIni() {
    // The last save uses FIni, so it runs before the deletes.
    FFreeSave.Destroying();
    // Nothing the window does from now on reaches the going control.
    delete FWatch;
    delete FIni;
    FIni = nullptr;
}

void TComboBoxIni::Loaded() {
    FIni->SetGenName(FIni->GenName());
    FIni->Loaded();
}

QString TComboBoxIni::GetAsString() const {
    if (FStyle == csDropDown) return currentText();
    const int i = currentIndex();
    return i >= 0 ? itemText(i) : QString();
}

void TComboBoxIni::SetAsString(const QString& Value) {
    if (FStyle == csDropDown) {
        setEditText(Value);
        return;
    }
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).compare(Value, Qt::CaseInsensitive) == 0) {
            setCurrentIndex(i);
            return;
        }
    }
}

void TComboBoxIni::SetStyle(TComboBoxStyle Value) {
    FStyle = Value;
    const int index = currentIndex();
    setEditable(Value == csDropDown || Value == csSimple);
    if (isEditable()) setInsertPolicy(QComboBox::NoInsert);
    setCurrentIndex(index);
}

QStringList TComboBoxIni::Items() const {
    QStringList items;
    for (int i = 0; i < count(); ++i) items << itemText(i);
    return items;
}

void TComboBoxIni::SetItems(const QStringList& Value) {
    // Read before clear(), which empties the edit too.
    const QString text = currentText();
    clear();
    addItems(Value);
    // The edit keeps its text, as the form library's does when the list is
    // replaced; a list style selects nothing.
    if (isEditable()) {
        setCurrentIndex(-1);
        setEditText(text);
    } else {
        // Qt selects the first item added to an empty box; this undoes it.
        setCurrentIndex(-1);
    }
}

void TComboBoxIni::Changed() {
    FIni->SaveIfChanged();
    if (OnChange) OnChange(this);
}

void TComboBoxIni::NameChanged(const QString& NewName) {
    // FName still holds the old name here, which the call needs beside the new one, so it is
    // updated only afterwards.
    const QString text = CaptionForNewName(platform::ClassName(this), FName, NewName, currentText());
    FName = NewName;
    if (isEditable()) {
        setEditText(text);
    } else {
        SetAsString(text);
    }
}

void TComboBoxIni::FinalSave() {
    if (FIni->IsLoaded()) FIni->SaveOnce();
}
