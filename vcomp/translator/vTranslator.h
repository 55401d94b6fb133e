// The translator component that every translated form holds under the name
// "Translator", and the attachment of a form to the translation form TM.
#pragma once

#include "platform/ui/component.h"

#include <QObject>
#include <QStringList>

class TvTranslator : public QObject, public platform::Component {
    Q_OBJECT
    // Names of components left untranslated (exact match).
    Q_PROPERTY(QStringList SRestrictions READ SRestrictions WRITE SetSRestrictions)

public:
    explicit TvTranslator(QObject* parent = nullptr) : QObject(parent) {}
    QStringList SRestrictions() const { return FRestrictions; }
    void SetSRestrictions(const QStringList& Value) { FRestrictions = Value; }
    // A form made after start-up is translated when it loads.
    void Loaded() override;

private:
    QStringList FRestrictions;
};

// Translates the translator's form into the current language. Nothing before
// TM exists, after a start with "tn", or for TM's own translator.
void AttachTranslator(TvTranslator* Translator);
