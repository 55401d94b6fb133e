// The registry stand-in: hierarchical keys with string values, kept in two
// ini files of the same format as every other ini file (shared documents,
// atomic writes).
//
// | root           | file    | section of a key                              |
// |----------------|---------|-----------------------------------------------|
// | current user   | user    | the key path ("Software\Vilo\vilo3700")       |
// | local machine  | machine | the key path                                  |
// | classes root   | machine | "Software\Classes\" + the key path            |
// | users          | machine | "HKEY_USERS\" + the key path                  |
// | current config | machine | "HKEY_CURRENT_CONFIG\" + the key path         |
// | dynamic data   | machine | "HKEY_DYN_DATA\" + the key path               |
//
// A key is one section, named by its full path with '\' between the parts; a
// value is one key=value line in it. A key exists when its section or a
// section below it exists. Key and value names ignore case, as the
// registry's do. Values are written between double quotes so that they come
// back exactly, leading and trailing blanks and quotes included (a line break
// becomes a blank, as in every ini value). Writes are written through or
// behind as an IniFile's are (write-through by default); the file's directory
// is made at its first write.
//
// Default files: the user file is $XDG_CONFIG_HOME/vilo/registry-user.ini
// ($HOME/.config when XDG_CONFIG_HOME is unset or relative); the machine file
// is registry/machine.ini in the program directory. Both can be set, as tests
// and installations do.
#pragma once

#include "platform/ini/inifile.h"

namespace platform {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig, DynData };
enum class RegistryScope { User, Machine };

void SetRegistryFile(RegistryScope scope, const QString& path);
// The file in use (the default when none was set).
QString RegistryFile(RegistryScope scope);

// A key path with '/' as '\', runs of '\' as one, no '\' at either end.
QString NormalizeRegistryPath(const QString& path);

// The registry-as-ini view of one key: a section is a subkey of the key, a
// key a value name, a value a string. Making the object opens nothing and
// creates nothing.
class RegistryIniFile : public CustomIniFile {
public:
    RegistryIniFile(RegistryRoot root, const QString& keyPath);
    ~RegistryIniFile() override;

    RegistryRoot Root() const { return root_; }
    QString KeyPath() const { return keyPath_; }
    // The stand-in file behind the key.
    QString FileName() const override;

    bool KeyExists();
    // Creates the key when missing; false (with LastError) when it cannot be
    // stored.
    bool CreateKey();

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) override;
    // Creates the key and the section's subkey as needed.
    bool WriteString(const QString& section, const QString& key, const QString& value) override;
    // The subkeys of the key.
    QStringList ReadSections() override;
    // The value names of a subkey.
    QStringList ReadSection(const QString& section) override;
    // Deletes the subkey with everything below it.
    bool EraseSection(const QString& section) override;
    bool DeleteKey(const QString& section, const QString& key) override;
    bool SectionExists(const QString& section) override;
    bool ValueExists(const QString& section, const QString& key) override;
    bool UpdateFile() override;
    QString TakeWriteBehindError() override;

    // As IniFile::SetWriteThrough.
    void SetWriteThrough(bool on);
    bool WriteThrough() const { return writeThrough_; }

private:
    QString SectionOf(const QString& section) const;
    bool Store(bool changed, const QString& error);

    RegistryRoot root_;
    QString keyPath_;
    QString full_;  // keyPath_ with the root's prefix in the file
    std::shared_ptr<detail::IniDocument> doc_;
    bool writeThrough_ = true;
};

}  // namespace platform
