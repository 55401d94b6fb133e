// Outside libraries loaded at run time: the card library, the TwinCAT
// libraries, the order plug-in.
//
// | rule          | behaviour                                                    |
// |---------------|--------------------------------------------------------------|
// | file name     | library "name" is the file "lib<name>.so"                    |
// | where         | the program directory first, then the directory that the     |
// |               | program ini names in section "Vendor", key "LibraryDir" (a   |
// |               | relative name resolves against the program directory)        |
// | never         | the start directory, the current directory or the dynamic   |
// |               | loader's search path (LD_LIBRARY_PATH, the cache): a library |
// |               | is opened by its absolute path only                          |
// | what loads    | a regular file; its entry points are bound at once, so a     |
// |               | library with an unresolved reference does not load           |
// | entry points  | looked up by name; a missing one answers null and the caller |
// |               | keeps its own answer for it                                  |
// | lifetime      | the library stays loaded while the object lives; opening one |
// |               | file twice shares it (one load, counted by the loader)       |
//
// The program ini is the program's own ini file ("<program>.ini"): the one in
// the start directory when it exists there, else the one in the program
// directory, as the settings store finds it.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

class CustomIniFile;

// Absolute directories to look for libraries in, in order.
QStringList VendorLibraryDirs(CustomIniFile& programIni);
// The same, with the program ini found from startDir as described above.
QStringList VendorLibraryDirs(const QString& startDir);

class VendorLibrary {
public:
    // The first "lib<name>.so" in dirs; null when none loads (Error then
    // says why). Directories that are not absolute are passed over.
    static std::unique_ptr<VendorLibrary> Load(const QString& name, const QStringList& dirs, QString* error = nullptr);
    ~VendorLibrary();
    VendorLibrary(const VendorLibrary&) = delete;
    VendorLibrary& operator=(const VendorLibrary&) = delete;

    const QString& Path() const { return path_; }
    // The address of an exported entry point; null when it is not exported.
    void* Entry(const char* name) const;
    template <class F>
    F EntryAs(const char* name) const {
        return reinterpret_cast<F>(Entry(name));
    }

private:
    VendorLibrary(void* handle, QString path) : handle_(handle), path_(std::move(path)) {}
    void* handle_;
    QString path_;
};

}  // namespace platform
