// The dictionary, texts built in code, and the translation of forms.
#include "vcomp/translate/vDictionary.h"
#include "vcomp/translate/vTranslate.h"
#include "vcomp/translator/vLanguageDialog.h"
#include "vcomp/translator/vTM.h"
#include "vcomp/translator/vTranslateForm.h"
#include "vcomp/translator/vTranslator.h"

#include "platform/ini/inifile.h"
#include "platform/kernel/report.h"
#include "platform/ui/form.h"
#include "tests/vcomp/widgetapp.h"
#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>

#include <memory>
#include <string>
#include <vector>

namespace translatetest {

// Components publishing the texts a translator looks at.
class TLabel : public QObject, public platform::Component {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(QString Name2 READ Caption WRITE SetCaption)

public:
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& v) { FCaption = v; }
    QString Hint() const { return FHint; }
    void SetHint(const QString& v) { FHint = v; }

private:
    QString FCaption, FHint;
};

// Items and Lines are two published names for one list, so a translator that goes through both
// meets the same texts twice and has to cope with that.
class TListBox : public QObject, public platform::Component {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(QStringList Lines READ Items WRITE SetItems)

public:
    QStringList Items() const { return FItems; }
    void SetItems(const QStringList& v) { FItems = v; }

private:
    QStringList FItems;
};

// Publishes its texts as Lines alone, so they are reached by that name or not at all.
class TMemo : public QObject, public platform::Component {
    Q_OBJECT
    Q_PROPERTY(QStringList Lines READ Lines WRITE SetLines)

public:
    QStringList Lines() const { return FLines; }
    void SetLines(const QStringList& v) { FLines = v; }

private:
    QStringList FLines;
};

// Adds nothing but its own class in Qt's type information, which is what sets it apart from a
// plain list box.
class TDriveComboBox : public TListBox {
    Q_OBJECT
};

// A form as the program's forms are: captions set when it is built, and a
// translator named "Translator".
class TFormSample : public platform::TForm {
    Q_OBJECT

public:
    // Builds one component for each rule of the translation: texts with a translation, one without
    // an entry, one whose translation is empty, a restricted component and a class that is passed
    // over.
    TFormSample() {
        platform::SetName(this, "FormSample");
        SetCaption("Errors");
        Label = platform::NewComponent<TLabel>(this, "LabelComment");
        Label->SetCaption("Give the comment to log");
        Label->SetHint("Mark's a searchpoint");
        // Has the same text as the form's caption, which is in the dictionary, so just the
        // restriction can keep it in English.
        Kept = platform::NewComponent<TLabel>(this, "LabelKept");
        Kept->SetCaption("Errors");
        List = platform::NewComponent<TListBox>(this, "ListBox1");
        List->SetItems({"&Clear", "Unknown", "&Options"});
        Memo = platform::NewComponent<TMemo>(this, "Memo1");
        Memo->SetLines({"&Clear", "Errors"});
        Drive = platform::NewComponent<TDriveComboBox>(this, "Drive1");
        Drive->SetItems({"&Clear"});
        Translator = platform::NewComponent<TvTranslator>(this, "Translator", this);
        // Restrictions are given by component name, so this has to match the name given to Kept
        // above.
        Translator->SetSRestrictions({"LabelKept"});
    }
    // Plain pointers to components made with the form as their owner; they are not to be used
    // after the form is gone.
    TLabel* Label;
    TLabel* Kept;
    TListBox* List;
    TMemo* Memo;
    TDriveComboBox* Drive;
    TvTranslator* Translator;
};

}  // namespace translatetest

using namespace translatetest;

namespace {

using vcomptest::EnsureWidgetApp;

// An English text in quotes opens an entry, and the numbered lines below it are its translations.
// The gaps are deliberate: "Give the comment to log" has no language 2, and "&Options" has an
// empty translation. The text is UTF-8, because the form tests write these same bytes to a file.
const char* const SampleDictionary =
    "# Test dictionary\n"
    "language 1 \"Suomi\"\n"
    "language 2 \"Svenska\"\n"
    "\n"
    "\"Errors\"\n"
    "1 \"Virheet\"\n"
    "2 \"Fel\"\n"
    "\"Give the comment to log\"\n"
    "1 \"Anna lokiin kirjattava kommentti\"\n"
    "\"Mark's a searchpoint\"\n"
    "1 \"Merkitsee hakukohdan\"\n"
    "\"&Clear\"\n"
    "1 \"&Tyhjenn\xc3\xa4\"\n"
    "2 \"&Rensa\"\n"
    "\"&Options\"\n"
    "1 \"\"\n"
    "\"Drive %1 does not answer\"\n"
    "1 \"Taajuusmuuttaja %1 ei vastaa %s %n %d\"\n"
    "\"Percent\"\n"
    "1 \"%s %n %d\"\n";

// A failure is reported with EXPECT, since ASSERT can be used just in functions that return
// nothing.
std::shared_ptr<TDictionary> Sample() {
    auto d = std::make_shared<TDictionary>();
    QString error;
    EXPECT_TRUE(d->Parse(QString::fromUtf8(SampleDictionary), "sample", &error)) << error.toStdString();
    return d;
}

// Installs a dictionary and a language for one test.
class Installed {
public:
    // The dictionary and the language belong to the whole process, so an object of this class
    // should live as long as the checks that need them.
    Installed(std::shared_ptr<const TDictionary> d, int language) {
        SetDictionary(std::move(d));
        SetCurrentLanguage(language);
    }
    // Goes back to no dictionary and English, not to what was installed before. A second object
    // inside the life of the first would therefore leave the first without its dictionary.
    ~Installed() {
        SetDictionary(nullptr);
        SetCurrentLanguage(0);
    }
};

}  // namespace

// The dictionary file ------------------------------------------------------------

TEST(Dictionary, ReadsEntriesLanguagesAndEscapes) {
    TDictionary d;
    QString error;
    // The text mixes what editors produce: a byte order mark, both kinds of line ends, blanks
    // around the quotes and tabs between number and text. None of it may reach the entries.
    ASSERT_TRUE(d.Parse(QString::fromUtf8("\xef\xbb\xbf"
                                          "language 0 \"Englanti\"\r\n"
                                          "language 7 \"Seitsem\xc3\xa4n\"\r\n"
                                          "  \"Can't write log file \"  \r\n"
                                          "7 \"Lokia ei voi kirjoittaa \"\r\n"
                                          "\"Line\\none \\\"quoted\\\" \\\\ \\t\"\n"
                                          "\t7\t\"Rivi\\nyksi\"\n"
                                          "# \"a comment\"\n"),
                        "d", &error))
        << error.toStdString();
    EXPECT_EQ(d.Languages(), (QList<int>{0, 7}));
    EXPECT_EQ(d.LanguageName(0), "Englanti");
    EXPECT_EQ(d.LanguageName(7), QString::fromUtf8("Seitsem\xc3\xa4n"));
    // The commented line is no entry, although it has a quoted text in it.
    EXPECT_EQ(d.Count(), 2);
    // Blanks inside the quotes belong to the text; without the last one the lookup would fail.
    EXPECT_EQ(d.Translate("Can't write log file ", 7), "Lokia ei voi kirjoittaa ");
    // Entries are stored with their escapes resolved, so they are looked up by the real text with
    // its newline, quotes, backslash and tab.
    EXPECT_EQ(d.Translate("Line\none \"quoted\" \\ \t", 7), "Rivi\nyksi");
    // An empty answer means "no translation". Falling back to the English text is the work of
    // TranslateText, not of the dictionary.
    EXPECT_EQ(d.Translate("Can't write log file ", 0), "");
    EXPECT_EQ(d.Translate("a comment", 7), "");
}

TEST(Dictionary, RefusesAMalformedFileWithTheLineNumber) {
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"unknown line", "language 1 \"A\"\nhello\n", "d line 2: not a language line, an entry or a translation"},
        {"quote not closed", "\"abc\n", "d line 1: the closing quote is missing"},
        {"escape", "\"a\\qb\"\n", "d line 1: unknown escape \\q"},
        {"text after the quote", "\"a\" b\n", "d line 1: text after the closing quote"},
        {"translation first", "language 1 \"A\"\n1 \"x\"\n", "d line 2: a translation before any entry"},
        {"undeclared language", "\"a\"\n3 \"x\"\n", "d line 2: language 3 is not declared"},
        {"language twice in an entry", "language 1 \"A\"\n\"a\"\n1 \"x\"\n1 \"y\"\n",
         "d line 4: language 1 is given twice"},
        {"entry twice", "\"a\"\n\n\"a\"\n", "d line 3: the entry is given twice"},
        {"language declared twice", "language 1 \"A\"\nlanguage 1 \"B\"\n", "d line 2: language 1 is given twice"},
        {"language number too long", "language 1000 \"A\"\n", "d line 1: a language number 0 to 999 expected"},
        {"translation into 0", "\"a\"\n0 \"x\"\n", "d line 2: a language number 1 to 999 expected"},
        {"language without a name", "language 2\n", "d line 1: a text in double quotes expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDictionary d;
        // Something good has to be loaded first, to show what a refusal leaves behind. It also
        // declares language 1, so a text that declares it again must be judged by itself and not
        // against the earlier content.
        ASSERT_TRUE(d.Parse("language 1 \"Before\"\n\"kept\"\n1 \"pidetty\"\n", "d"));
        QString error;
        EXPECT_FALSE(d.Parse(QString::fromUtf8(c.text), "d", &error));
        EXPECT_EQ(error.toStdString(), c.error);
        EXPECT_EQ(d.Translate("kept", 1), "pidetty") << "a refused file leaves the dictionary as it was";
    }
}

TEST(Dictionary, LoadRefusesTextThatIsNotUtf8AndMissingFiles) {
    QTemporaryDir tmp;
    const QString name = tmp.path() + "/v.dict";
    // The byte E4 is a letter in Latin-1, but followed by an ASCII character it is not valid
    // UTF-8.
    testfiles::WriteBytes(name, "\"K\xe4yt\xe4\"\n");
    TDictionary d;
    QString error;
    EXPECT_FALSE(d.Load(name, &error));
    EXPECT_EQ(error, name + ": not UTF-8 text");
    EXPECT_FALSE(d.Load(tmp.path() + "/missing.dict", &error));
    // Just the file name in front is compared; the reason after it is left open.
    EXPECT_TRUE(error.startsWith(tmp.path() + "/missing.dict: "));
}

TEST(Dictionary, TheDemoInstallationsDictionaryReadsWithASecondLanguage) {
    TDictionary d;
    QString error;
    // The test data path is a string literal that the compiler joins with the relative part;
    // cleanPath then resolves the steps upward.
    ASSERT_TRUE(d.Load(QDir::cleanPath(VILO_TEST_DATA "/../../../demo/vilo3700.dict"), &error)) << error.toStdString();
    EXPECT_GE(d.Languages().size(), 2);
    EXPECT_EQ(d.Translate("Show Errors", 1), QString::fromUtf8("N\xc3\xa4yt\xc3\xa4 virheet"));
}

// Texts built in code ----------------------------------------------------------------

TEST(TranslateText, AnswersTheTranslationOrTheTextItself) {
    struct Case {
        const char* name;
        bool dictionary;
        int language;
        const char* text;
        const char* shown;
    };
    // Each way of having no translation ends in the English text: no dictionary, language 0, an
    // unknown text, a missing language or an empty translation.
    const std::vector<Case> cases = {
        {"no dictionary", false, 1, "Errors", "Errors"},
        {"translated", true, 1, "Errors", "Virheet"},
        {"second language", true, 2, "Errors", "Fel"},
        {"English", true, 0, "Errors", "Errors"},
        {"unknown text", true, 1, "No such text", "No such text"},
        {"no translation into that language", true, 2, "Give the comment to log", "Give the comment to log"},
        {"empty translation", true, 1, "&Options", "&Options"},
        {"empty text", true, 1, "", ""},
        {"percent signs are text", true, 1, "Percent", "%s %n %d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each round and undone at its end, so a case without a dictionary does not
        // see the one before.
        Installed in(c.dictionary ? Sample() : nullptr, c.language);
        EXPECT_EQ(TranslateText(QString::fromUtf8(c.text)).toStdString(), c.shown);
    }
}

TEST(TranslateText, ATranslationIsNeverAFormat) {
    Installed in(Sample(), 1);
    // The mark hands the text through unchanged, so it still matches its entry. QString::arg then
    // fills %1 in the translation and leaves "%s %n %d" alone; a printf-style call would read
    // arguments that do not exist.
    EXPECT_EQ(TranslateText(MarkForTranslation(QStringLiteral("Drive %1 does not answer"))).arg(3),
              "Taajuusmuuttaja 3 ei vastaa %s %n %d");
    EXPECT_EQ(QString(MarkForTranslation("Percent")), "Percent");
}

// Forms -----------------------------------------------------------------------------------

TEST(TranslateForm, ListedPropertiesOfEveryComponentByTheirPublishedNames) {
    // Forms are widgets and cannot be built without a QApplication; the skip leaves the test at
    // once.
    if (!EnsureWidgetApp()) GTEST_SKIP();
    Installed in(Sample(), 1);
    TFormSample f;
    TranslateComponents(&f, 1, f.Translator->SRestrictions());
    EXPECT_EQ(f.Caption(), "Virheet");
    EXPECT_EQ(f.Label->Caption(), "Anna lokiin kirjattava kommentti");
    EXPECT_EQ(f.Label->Hint(), "Merkitsee hakukohdan");
    EXPECT_EQ(f.Kept->Caption(), "Errors") << "a restricted component keeps its caption";
    // The second item has no entry and the third an empty translation, so both stay while the
    // first changes: a list is translated line by line.
    EXPECT_EQ(f.List->Items(), (QStringList{QString::fromUtf8("&Tyhjenn\xc3\xa4"), "Unknown", "&Options"}));
    EXPECT_EQ(f.Memo->Lines(), (QStringList{QString::fromUtf8("&Tyhjenn\xc3\xa4"), "Virheet"}));
    EXPECT_EQ(f.Drive->Items(), QStringList{"&Clear"}) << "drive combo boxes are left alone";

    // The form shows Finnish now, and "Virheet" is not an entry. This works just because the
    // English text is remembered for each translated property.
    TranslateComponents(&f, 2, f.Translator->SRestrictions());
    EXPECT_EQ(f.Caption(), "Fel");
    EXPECT_EQ(f.Label->Caption(), "Give the comment to log") << "no Swedish: back to English";
    // Language 0 puts the remembered English texts back.
    TranslateComponents(&f, 0, f.Translator->SRestrictions());
    EXPECT_EQ(f.Caption(), "Errors");
    EXPECT_EQ(f.List->Items(), (QStringList{"&Clear", "Unknown", "&Options"}));
}

TEST(TranslateForm, ATextTheProgramChangedIsTheNewEnglish) {
    if (!EnsureWidgetApp()) GTEST_SKIP();
    Installed in(Sample(), 1);
    TFormSample f;
    TranslateComponents(&f, 1);
    // The caption differs from the translation last put there, so it is taken as a new English
    // text. Without that check the next call would bring back "Give the comment to log" or its
    // translation.
    f.Label->SetCaption("&Clear");
    TranslateComponents(&f, 2);
    EXPECT_EQ(f.Label->Caption(), "&Rensa");
    TranslateComponents(&f, 0);
    EXPECT_EQ(f.Label->Caption(), "&Clear");
}

namespace {

// Gives each test a temporary installation with a dictionary and a stored language, and owns the
// forms it makes.
class TranslationForm : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here passes over the test but TearDown still runs, so that has to manage without
        // an installation.
        if (!EnsureWidgetApp()) GTEST_SKIP() << "the test program runs without a widget application";
        inst = std::make_unique<testfiles::TempInstallation>("prog", "prog");
        // Dictionary and language are in place before a test creates TM, which takes them up when
        // it is made.
        testfiles::WriteBytes(inst->prog + "/vilo3700.dict", SampleDictionary);
        SetLanguageStored("1");
    }
    // The order matters: TM may store the language when it is deleted, so the installation has to
    // outlive it. Tests that delete TM themselves depend on the pointer being null afterwards, as
    // deleting null does nothing.
    void TearDown() override {
        forms.clear();
        delete TM;
        inst.reset();
    }
    void SetLanguageStored(const QString& v) {
        platform::IniFile ini(inst->prog + "/vilo3700.ini");
        ini.WriteString("Languages", "CurLanguage", v);
    }
    QString StoredLanguage() {
        platform::IniFile ini(inst->prog + "/vilo3700.ini");
        // The default makes a missing key visible and distinct from an empty value.
        return ini.ReadString("Languages", "CurLanguage", "<none>");
    }
    // The fixture keeps the form, and the pointer stays good when the vector grows, because just
    // the unique_ptrs move.
    TFormSample* NewSample() {
        forms.emplace_back(platform::NewForm<TFormSample>(nullptr));
        return forms.back().get();
    }
    void MakeTM(const QStringList& words) { platform::CreateForm(TM, nullptr, words); }

    std::unique_ptr<testfiles::TempInstallation> inst;
    std::vector<std::unique_ptr<TFormSample>> forms;
};

}  // namespace

TEST_F(TranslationForm, OpenFormsAndFormsMadeLaterAreInTheStoredLanguage) {
    TFormSample* before = NewSample();
    // Before TM exists there is nothing to translate with, whatever language is stored.
    EXPECT_EQ(before->Caption(), "Errors");
    MakeTM({});
    EXPECT_EQ(CurrentLanguage(), 1);
    // Creating TM translates the forms that are already open.
    EXPECT_EQ(before->Caption(), "Virheet");
    TFormSample* later = NewSample();
    EXPECT_EQ(later->Caption(), "Virheet") << "translated when it loads";
    EXPECT_EQ(TranslateText("Errors"), "Virheet");
}

TEST_F(TranslationForm, ALanguageChangeRetranslatesOpenFormsAndIsStored) {
    TFormSample* f = NewSample();
    MakeTM({});
    QList<QPair<int, QString>> offered;
    // Stands in for the dialog. It refers to locals of this test, so the static hook is set back
    // right after the call.
    TTM::AskLanguage = [&](const QList<QPair<int, QString>>& languages, int current) -> std::optional<int> {
        offered = languages;
        EXPECT_EQ(current, 1);
        return 2;
    };
    EXPECT_TRUE(TM->ChooseLanguage());
    TTM::AskLanguage = AskLanguageDialog;
    // English is offered as language 0 although the sample dictionary does not declare it.
    EXPECT_EQ(offered, (QList<QPair<int, QString>>{{0, "English"}, {1, "Suomi"}, {2, "Svenska"}}));
    EXPECT_EQ(f->Caption(), "Fel");
    EXPECT_EQ(f->Label->Caption(), "Give the comment to log");
    EXPECT_EQ(f->Kept->Caption(), "Errors");
    // Deleted here and not in TearDown, because the stored value and the return to English are
    // checked afterwards.
    delete TM;
    EXPECT_EQ(StoredLanguage(), "2") << "the choice is the language at the next start";
    EXPECT_EQ(TranslateText("Errors"), "Errors") << "without the translation form texts are English";
}

TEST_F(TranslationForm, CancelKeepsTheLanguage) {
    TFormSample* f = NewSample();
    MakeTM({});
    // An empty optional is how the dialog reports a cancel.
    TTM::AskLanguage = [](const QList<QPair<int, QString>>&, int) -> std::optional<int> { return std::nullopt; };
    EXPECT_FALSE(TM->ChooseLanguage());
    TTM::AskLanguage = AskLanguageDialog;
    EXPECT_EQ(f->Caption(), "Virheet");
    EXPECT_EQ(CurrentLanguage(), 1);
}

TEST_F(TranslationForm, WithTnEveryFormStaysEnglishAndTheStoredLanguageIsKept) {
    TFormSample* before = NewSample();
    // The word "tn" turns the translation off, and it is found among other words.
    MakeTM({"3", "n", "tn"});
    TFormSample* later = NewSample();
    EXPECT_EQ(before->Caption(), "Errors");
    EXPECT_EQ(later->Caption(), "Errors");
    EXPECT_EQ(later->Label->Caption(), "Give the comment to log");
    EXPECT_EQ(TranslateText("Errors"), "Errors");
    // Even an explicit change has no effect on the form, and the stored "1" is not overwritten by
    // the 2.
    TM->SetLanguage(2);
    EXPECT_EQ(before->Caption(), "Errors");
    delete TM;
    EXPECT_EQ(StoredLanguage(), "1");
}

TEST_F(TranslationForm, AMalformedDictionaryIsReportedAndTextsStayEnglish) {
    // Replaces the good file from SetUp; the quote on the second line is not closed.
    testfiles::WriteBytes(inst->prog + "/vilo3700.dict", "\"Errors\"\n1 \"Virheet\n");
    std::vector<std::string> reports;
    // Collects the reports in place of the usual output. It holds a reference to a local list, so
    // it is taken away once TM has been made.
    platform::SetErrorReporter([&](const std::string& c, const std::string& t) { reports.push_back(c + ": " + t); });
    TFormSample* f = NewSample();
    MakeTM({});
    platform::SetErrorReporter({});
    // Asserted, because the next check reads the first element.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0],
              "dictionary: " + (inst->prog + "/vilo3700.dict").toStdString() + " line 2: the closing quote is missing");
    EXPECT_EQ(f->Caption(), "Errors");
}

TEST_F(TranslationForm, TheLanguageDialogOffersTheLanguagesWithTheCurrentOneSelected) {
    Installed in(Sample(), 1);
    TLanguageDialog d({{0, "English"}, {1, "Suomi"}, {2, "Svenska"}}, 1);
    EXPECT_EQ(d.windowTitle(), "Language");
    EXPECT_EQ(d.List()->count(), 3);
    // Selected gives a language number. Here it equals the row, so choosing row 2 below gives
    // language 2.
    EXPECT_EQ(d.Selected(), 1);
    d.List()->setCurrentRow(2);
    EXPECT_EQ(d.Selected(), 2);
}

#include "test_translate.moc"
