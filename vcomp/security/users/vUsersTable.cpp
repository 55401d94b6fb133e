/*
 * Gives the caller an open users table, read from its file or built in memory when there is none,
 * and ends both ways with the same index current and the cursor on the first row.
 */
#include "vcomp/security/users/vUsersTable.h"

#include "platform/text/paths.h"

#include <QFileInfo>

QString UsersFileName() { return platform::ResolvePath(QStringLiteral("xml/users.xml")); }

void OpenUsersTable(platform::DataSet& Table, const QString& FileName) {
    Table.IndexDefs().Add(QStringLiteral("nr"), QStringLiteral("Nr"));
    if (QFileInfo::exists(FileName)) {
        Table.SetFileName(FileName);
        Table.Open();
    } else {
        auto& defs = Table.FieldDefs();
        defs.Clear();
        defs.Add(QStringLiteral("Nr"), platform::ftFloat);
        defs.Add(QStringLiteral("Name"), platform::ftString, 30);
        defs.Add(QStringLiteral("Nick name"), platform::ftString, 10);
        defs.Add(QStringLiteral("Passwd"), platform::ftFloat);
        defs.Add(QStringLiteral("SecLevel"), platform::ftInteger);
        Table.CreateDataSet();
        Table.Append();
        Table.FieldByName(QStringLiteral("Nr")).SetAsFloat(1);
        Table.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Operator"));
        Table.FieldByName(QStringLiteral("Nick name")).SetAsString(QStringLiteral("Oper"));
        Table.FieldByName(QStringLiteral("SecLevel")).SetAsInteger(0);
        // "Passwd" is left unset, so HasPersonalId is false for this row.
        Table.Post();
        // The default row is no change: nothing is written until one comes.
        Table.MergeChangeLog();
        Table.SetFileName(FileName);
    }
    Table.SetIndexName(QStringLiteral("nr"));
    // With the index current this lands on the lowest "Nr", whatever the order of the rows in the
    // file.
    Table.First();
}

bool HasPersonalId(const platform::DataSet& Table) {
    // Only null means no number: a stored 0 counts as one, and a table without the field has none.
    const platform::Field* f = Table.FindField(QStringLiteral("Passwd"));
    return f && !f->IsNull();
}
