#include "vcomp/looks/vGlyphSource.h"

#include "platform/text/paths.h"

#include <QFileInfo>

namespace {

// A picture file larger than this is not a button picture (and a device or a
// huge file named in the settings must not stall the screen). An empty file
// is none either, and the kernel's own files (/proc) all say they are empty,
// some of which block a reader.
constexpr qint64 kMaxGlyphFile = 64 * 1024 * 1024;

}  // namespace

TGlyphSource GlyphSourceOf(const QString& Source) {
    if (Source.trimmed().isEmpty()) return {};
    if (Source.contains(QLatin1Char('.'))) return {TGlyphSource::gsFile, Source};
    return {TGlyphSource::gsPicture, Source.toUpper()};
}

QString GlyphFile(const QString& Source) {
    if (GlyphSourceOf(Source).Kind != TGlyphSource::gsFile) return {};
    for (const QString& name : {Source, QStringLiteral("buttons/") + Source}) {
        const QFileInfo info(platform::ResolvePath(name));
        if (info.isFile() && info.size() > 0 && info.size() <= kMaxGlyphFile) return info.absoluteFilePath();
    }
    return {};
}
