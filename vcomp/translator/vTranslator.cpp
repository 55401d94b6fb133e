/*
 * Hooks a translator's loading to the translation of whatever owns it, skipping the names that
 * translator lists.
 */
#include "vcomp/translator/vTranslator.h"

#include "vcomp/translate/vTranslate.h"
#include "vcomp/translator/vTM.h"
#include "vcomp/translator/vTranslateForm.h"

void TvTranslator::Loaded() { AttachTranslator(this); }

void AttachTranslator(TvTranslator* Translator) {
    // The null tests must come first, since the later ones dereference TM.
    if (!TM || !Translator || !TM->Translating() || Translator == TM->Translator()) return;
    QObject* form = platform::OwnerForm(Translator);
    // With no owning form, translation starts at the direct owner.
    if (!form) form = platform::Owner(Translator);
    TranslateComponents(form, CurrentLanguage(), Translator->SRestrictions());
}
