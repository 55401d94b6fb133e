/*
 * Picks the caption for a renamed control by trying prefix matches in turn; the first that fits
 * decides.
 */
#include "vcomp/controls/vCaptionName.h"

QString CaptionForNewName(const QString& ClassName, const QString& OldName, const QString& NewName,
                          const QString& Text) {
    const QString cn = ClassName.mid(1);
    if (OldName.isEmpty() && Text.isEmpty() && !cn.isEmpty() && NewName.startsWith(cn, Qt::CaseInsensitive))
        return NewName.mid(cn.size());
    if (OldName.endsWith(Text, Qt::CaseInsensitive)) {
        // Old name "CheckBoxRun" with text "Run" leaves "CheckBox", so the new name "CheckBoxStop"
        // gives "Stop".
        const QString prefix = OldName.left(OldName.size() - Text.size());
        if (NewName.startsWith(prefix, Qt::CaseInsensitive)) return NewName.mid(prefix.size());
    }
    if (!cn.isEmpty() && Text.startsWith(cn, Qt::CaseInsensitive)) return Text.mid(cn.size());
    return Text;
}
