// The translation form TM: hidden, made once during start-up. It owns the
// dictionary (the file "vilo3700.dict" beside the program, vDictionary.h)
// and the master translator, and keeps the current language in the program
// ini, [Languages] "CurLanguage".
//
// | event                 | behaviour                                          |
// |-----------------------|----------------------------------------------------|
// | made, a word "tn"     | nothing: no dictionary, every text stays English,  |
// |                       | and the stored language is not written back        |
// | made                  | the dictionary is read (a malformed one is refused |
// |                       | and reported, and texts stay English), the stored  |
// |                       | language is taken, every open form is translated   |
// | a form loads later    | its translator translates it (vTranslator.h)       |
// | ChooseLanguage, OK    | the language changes and every open form is        |
// |                       | translated again at once                           |
// | freed                 | the language is stored; texts are English again    |
#pragma once

#include "platform/ui/form.h"
#include "vcomp/translate/vDictionary.h"
#include "vcomp/translator/vTranslator.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TTM : public platform::TForm {
    Q_OBJECT

public:
    // Words: the command line after the program's name.
    explicit TTM(const QStringList& Words);
    ~TTM() override;

    TvTranslator* Translator() const { return FTranslator; }
    // False after a start with "tn".
    bool Translating() const { return FTranslating; }
    // The dictionary's file: the program's name with ".dict", in the program
    // directory.
    static QString DictionaryFileName();

    virtual void TranslateAllForms();
    // The "Language" dialog; true when a language was chosen.
    virtual bool ChooseLanguage();
    // Makes Language current and translates every open form.
    void SetLanguage(int Language);

    // The dialog's question: the languages (number, name) and the current
    // one; the chosen number, or none on Cancel. Replaceable for tests.
    using TAskLanguage = std::function<std::optional<int>(const QList<QPair<int, QString>>& Languages, int Current)>;
    static TAskLanguage AskLanguage;

protected:
    void DoCreate() override;  // TMCreate

private:
    void TMDestroy();
    QStringList FWords;
    TvTranslator* FTranslator;
    bool FTranslating = false;
};

extern TTM* TM;
