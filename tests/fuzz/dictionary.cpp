// The dictionary is edited by hand: read anything. A refused file must leave
// the dictionary as it was and name a line of the file; an accepted one must
// answer every lookup.
#include "vcomp/translate/vDictionary.h"

#include <QString>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) return 0;

    TDictionary d;
    if (!d.Parse(QStringLiteral("language 1 \"A\"\n\"kept\"\n1 \"pidetty\"\n"), QStringLiteral("d"))) abort();
    QString error;
    if (!d.Parse(text, QStringLiteral("d"), &error)) {
        if (d.Translate(QStringLiteral("kept"), 1) != QStringLiteral("pidetty")) abort();
        if (!error.startsWith(QStringLiteral("d line "))) abort();
        const int line = error.mid(7, error.indexOf(QLatin1Char(':')) - 7).toInt();
        if (line < 1 || line > text.count(QLatin1Char('\n')) + 1) abort();
        return 0;
    }
    for (int language : d.Languages()) {
        (void)d.LanguageName(language);
        (void)d.Translate(text.left(40), language);
    }
    if (!d.HasLanguage(0)) abort();
    return 0;
}
