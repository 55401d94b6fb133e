/*
 * Translates the text properties of a form and of the components it owns, at any depth. Each
 * object carries two dynamic properties per translated property: the English text and the text
 * last shown. TranslateProperty uses them to go from one language straight to another, since the
 * dictionary can be searched only by the English text.
 */
#include "vcomp/translator/vTranslateForm.h"

#include "platform/ui/component.h"
#include "vcomp/translate/vTranslate.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMetaProperty>

namespace {

const char* const EveryComponent[] = {"Caption", "Hint", "Pages", "DisplayLabel", "Prompt", "Items"};

QByteArray EnglishKey(const char* Property) { return QByteArray("_vilo_en_") + Property; }
QByteArray ShownKey(const char* Property) { return QByteArray("_vilo_shown_") + Property; }

QVariant Translated(const QVariant& English, int Language) {
    // A list is translated item by item, so the number and order of its items stay the same.
    if (English.metaType().id() == QMetaType::QStringList) {
        QStringList items = English.toStringList();
        for (QString& item : items) item = TranslateTextTo(item, Language);
        return items;
    }
    return TranslateTextTo(English.toString(), Language);
}

// The published property, or for Qt's own widgets the one that holds the
// same text: a button's or label's caption is its text, a group box's its
// title, a widget's hint its tool tip.
QMetaProperty TextProperty(const QObject* c, const char* Property) {
    QMetaProperty p = platform::FindProperty(c, QString::fromLatin1(Property), Qt::CaseSensitive);
    if (p.isValid()) return p;
    const char* own = nullptr;
    if (qstrcmp(Property, "Caption") == 0) {
        if (qobject_cast<const QAbstractButton*>(c) || qobject_cast<const QLabel*>(c)) own = "text";
        if (qobject_cast<const QGroupBox*>(c)) own = "title";
    } else if (qstrcmp(Property, "Hint") == 0 && c->isWidgetType()) {
        own = "toolTip";
    }
    if (!own) return {};
    const QMetaObject* m = c->metaObject();
    const int i = m->indexOfProperty(own);
    return i < 0 ? QMetaProperty() : m->property(i);
}

void TranslateProperty(QObject* c, const char* Property, int Language) {
    const QMetaProperty p = TextProperty(c, Property);
    if (!p.isValid() || !p.isWritable() || !p.isReadable()) return;
    const int type = p.metaType().id();
    if (type != QMetaType::QString && type != QMetaType::QStringList) return;
    const QVariant now = p.read(c);
    const QVariant shown = c->property(ShownKey(Property));
    QVariant english = c->property(EnglishKey(Property));
    // The current text is taken as English on the first pass, or when it is no longer the one
    // shown last. Say &Clear was shown as &Tyhjennä: if that still stands, &Clear is looked up for
    // language 2 and gives &Rensa; if code has set another text since, that text becomes the new
    // English.
    if (!english.isValid() || !shown.isValid() || shown != now) english = now;
    const QVariant next = Translated(english, Language);
    // Both are stored even when the text stays the same, so that the next pass knows the English
    // text. For language 0 next equals it, which brings the English back.
    c->setProperty(EnglishKey(Property), english);
    c->setProperty(ShownKey(Property), next);
    if (next != now) p.write(c, next);
}

bool IsMemo(const QObject* c) {
    return platform::InheritsClassName(c, QStringLiteral("TMemo")) ||
           platform::InheritsClassName(c, QStringLiteral("TCustomMemo"));
}

void TranslateOne(QObject* c, int Language, const QStringList& Restrictions) {
    if (platform::InheritsClassName(c, QStringLiteral("TDriveComboBox")) ||
        platform::InheritsClassName(c, QStringLiteral("TDirectoryListBox")))
        return;
    if (!Restrictions.isEmpty() && Restrictions.contains(platform::Name(c), Qt::CaseSensitive)) return;
    for (const char* p : EveryComponent) TranslateProperty(c, p, Language);
    if (IsMemo(c)) TranslateProperty(c, "Lines", Language);
}

void TranslateOwned(QObject* Owner, int Language, const QStringList& Restrictions) {
    for (QObject* c : platform::Components(Owner)) {
        TranslateOne(c, Language, Restrictions);
        // Runs also for a component that TranslateOne passed over: a name in Restrictions excludes
        // that component alone, not the ones it owns.
        TranslateOwned(c, Language, Restrictions);
    }
}

}  // namespace

void TranslateComponents(QObject* Form, int Language, const QStringList& Restrictions) {
    if (!Form) return;
    TranslateOne(Form, Language, Restrictions);
    TranslateOwned(Form, Language, Restrictions);
}
