/*
 * Keeps the installed dictionary under a mutex and the current language in an atomic, and looks
 * texts up with them, falling back to the text itself.
 */
#include "vcomp/translate/vTranslate.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex g_lock;
std::shared_ptr<const TDictionary> g_dictionary;
std::atomic<int> g_language{0};

}  // namespace

void SetDictionary(std::shared_ptr<const TDictionary> Dictionary) {
    std::lock_guard g(g_lock);
    g_dictionary = std::move(Dictionary);
}

std::shared_ptr<const TDictionary> CurrentDictionary() {
    std::lock_guard g(g_lock);
    return g_dictionary;
}

void SetCurrentLanguage(int Language) { g_language.store(Language); }
int CurrentLanguage() { return g_language.load(); }

QString TranslateTextTo(const QString& Text, int Language) {
    if (Text.isEmpty() || Language == 0) return Text;
    // This shared pointer keeps the dictionary alive through the lookup, even if SetDictionary
    // replaces it meanwhile.
    const auto dictionary = CurrentDictionary();
    if (!dictionary) return Text;
    const QString t = dictionary->Translate(Text, Language);
    return t.isEmpty() ? Text : t;
}

QString TranslateText(const QString& Text) { return TranslateTextTo(Text, CurrentLanguage()); }
