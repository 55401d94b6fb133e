/*
 * Reads pattern lines and stored requirement texts from an ini file that the caller passes in, and
 * writes such texts back. Reader and writer build the section name by the same function, so what
 * one stores the other finds.
 */
#include "vcomp/security/core/vSecurityFile.h"

QStringList SecurityPatternLines(platform::CustomIniFile* Ini, const QString& Section) {
    QStringList out;
    if (!Ini) return out;
    for (const QString& key : Ini->ReadSection(Section)) {
        const QString value = Ini->ReadString(Section, key, QString());
        // A key with an empty value goes out without "=", so "-Edit*=" and "-Edit*" end as the
        // same line.
        out << (value.isEmpty() ? key : key + QLatin1Char('=') + value);
    }
    return out;
}

QString SecurityItemsSection(const QString& FormName) { return QStringLiteral("Security-") + FormName; }

QString ReadStoredSecurity(platform::CustomIniFile* Ini, const QString& FormName, const QString& ComponentName) {
    if (!Ini || ComponentName.isEmpty()) return {};
    return Ini->ReadString(SecurityItemsSection(FormName), ComponentName, QString());
}

bool WriteStoredSecurity(platform::CustomIniFile* Ini, const QString& FormName, const QString& ComponentName,
                         const QString& Text) {
    if (!Ini || ComponentName.isEmpty()) return false;
    return Ini->WriteString(SecurityItemsSection(FormName), ComponentName, Text);
}
