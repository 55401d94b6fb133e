/*
 * Installs the dictionary and the stored language at start-up, retranslates the open forms when
 * the language changes, and stores the language at the end. FTranslating ties these steps
 * together: DoCreate sets it unless the word tn was given, and without it nothing is translated,
 * changed or written back. Forms are reached through their component named Translator, which is
 * handed to AttachTranslator.
 */
#include "vcomp/translator/vTM.h"

#include "platform/ini/inifile.h"
#include "platform/kernel/report.h"
#include "platform/text/paths.h"
#include "vcomp/settings/vIniReadOrder.h"
#include "vcomp/translate/vTranslate.h"
#include "vcomp/translator/vLanguageDialog.h"
#include "vcomp/translator/vTranslateForm.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

TTM* TM = nullptr;

TTM::TAskLanguage TTM::AskLanguage = AskLanguageDialog;

namespace {

const QString LanguagesSection = QStringLiteral("Languages");
const QString CurLanguageKey = QStringLiteral("CurLanguage");

QString ProgramIni() { return IniFileName(QString(), QStringLiteral(".ini")); }

}  // namespace

TTM::TTM(const QStringList& Words) : FWords(Words) {
    platform::SetName(this, QStringLiteral("TM"));
    FTranslator = platform::NewComponent<TvTranslator>(this, QStringLiteral("Translator"), this);
}

TTM::~TTM() { TMDestroy(); }

QString TTM::DictionaryFileName() {
    return QDir(platform::ProgramDir()).filePath(platform::ProgramFileName() + QStringLiteral(".dict"));
}

void TTM::DoCreate() {
    if (FWords.contains(QStringLiteral("tn"))) return;
    // Must be set before TranslateAllForms below, which returns at once without it.
    FTranslating = true;
    auto dictionary = std::make_shared<TDictionary>();
    const QString file = DictionaryFileName();
    QString error;
    if (QFileInfo::exists(file) && !dictionary->Load(file, &error)) {
        platform::ReportError("dictionary", error.toStdString());
        dictionary = std::make_shared<TDictionary>();
    }
    SetDictionary(dictionary);
    // Read from the file itself, not through the read order.
    platform::IniFile ini(ProgramIni());
    bool ok = false;
    int language = ini.ReadString(LanguagesSection, CurLanguageKey, QStringLiteral("0")).trimmed().toInt(&ok);
    // Text that is no number, or a negative one, becomes 0. A number the dictionary lacks is kept:
    // with 2 stored and no dictionary file, texts stay English and 2 is written back at the end.
    if (!ok || language < 0) language = 0;
    SetCurrentLanguage(language);
    TranslateAllForms();
    TForm::DoCreate();
}

void TTM::TMDestroy() {
    if (!FTranslating) return;
    // Cleared first, so a second call does nothing. The language is written before it is reset
    // below; the other way round, 0 would be stored each time.
    FTranslating = false;
    platform::IniFile ini(ProgramIni());
    ini.WriteString(LanguagesSection, CurLanguageKey, QString::number(CurrentLanguage()));
    SetDictionary(nullptr);
    SetCurrentLanguage(0);
}

void TTM::TranslateAllForms() {
    if (!FTranslating) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* form = dynamic_cast<platform::TForm*>(w);
        if (!form || form == this) continue;
        if (auto* t = qobject_cast<TvTranslator*>(platform::FindComponent(form, QStringLiteral("Translator"))))
            AttachTranslator(t);
    }
}

void TTM::SetLanguage(int Language) {
    SetCurrentLanguage(Language);
    TranslateAllForms();
}

bool TTM::ChooseLanguage() {
    QList<QPair<int, QString>> languages;
    const auto dictionary = CurrentDictionary();
    if (dictionary && FTranslating) {
        for (int n : dictionary->Languages()) languages.append({n, dictionary->LanguageName(n)});
    } else {
        languages.append({0, QStringLiteral("English")});
    }
    if (!AskLanguage) return false;
    const std::optional<int> chosen = AskLanguage(languages, CurrentLanguage());
    if (!chosen) return false;
    // After a start with tn the list offers only English, and the choice changes nothing, though
    // the result is still true.
    if (FTranslating) SetLanguage(*chosen);
    return true;
}
