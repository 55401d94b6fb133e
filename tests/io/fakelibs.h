// The fake vendor libraries seen from a test: an installation whose program
// ini names one set of fakes, the fakes' scripting entries, and symbol tables
// in the ADS layout.
#pragma once

#include "io/v6cio.h"
#include "platform/text/paths.h"
#include "platform/vendor/vendorlib.h"
#include "tools/fakes/fakehooks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace fakelibs {

// One set of fakes: "full", "v6cnocounts", "v6cnosetbit", "incomplete".
inline QString FakeDir(const char* set) { return QStringLiteral(VILO_FAKE_DIR "/") + QLatin1String(set); }

// The scripting entries of a loaded fake. The test's own handle keeps the
// fake (and so its state) loaded while the program loads and releases it.
class Fake {
public:
    Fake(const char* set, const char* name) {
        lib_ = platform::VendorLibrary::Load(QLatin1String(name), {FakeDir(set)});
        EXPECT_TRUE(lib_) << "fake " << name << " of " << set;
    }
    template <class F>
    F Hook(const char* entry) const {
        F f = lib_ ? lib_->EntryAs<F>(entry) : nullptr;
        EXPECT_TRUE(f) << entry;
        return f;
    }

private:
    std::unique_ptr<platform::VendorLibrary> lib_;
};

// A start directory whose program ini names the fakes' directory; the
// Beckhoff marker when asked.
class Installation {
public:
    explicit Installation(const QString& libraryDir, bool beckhoff = false) {
        EXPECT_TRUE(dir_.isValid());
        QFile ini(dir_.filePath(platform::ProgramFileName() + QStringLiteral(".ini")));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Vendor]\r\nLibraryDir=%1\r\n").arg(libraryDir).toUtf8());
        ini.close();
        if (beckhoff) {
            QFile marker(dir_.filePath(QStringLiteral("BeckhoffIOdef.ini")));
            EXPECT_TRUE(marker.open(QIODevice::WriteOnly));
        }
    }
    QString Path() const { return dir_.path(); }
    void Start() { InitializeIoDriver(dir_.path()); }

private:
    QTemporaryDir dir_;
};

// Symbol tables in the layout tcadsapi.h gives.
class AdsTable {
public:
    AdsTable& Add(const std::string& name, const std::string& type, uint32_t offset, uint32_t size,
                  const std::string& comment = {}) {
        const uint32_t length = uint32_t(30 + name.size() + type.size() + comment.size() + 3);
        const size_t at = bytes_.size();
        bytes_.resize(at + length, 0);
        uint8_t* e = bytes_.data() + at;
        Put32(e, length);
        Put32(e + 4, 0xF030);
        Put32(e + 8, offset);
        Put32(e + 12, size);
        Put32(e + 16, 0x21);
        Put32(e + 20, 0);
        Put16(e + 24, uint16_t(name.size()));
        Put16(e + 26, uint16_t(type.size()));
        Put16(e + 28, uint16_t(comment.size()));
        std::memcpy(e + 30, name.data(), name.size());
        std::memcpy(e + 31 + name.size(), type.data(), type.size());
        std::memcpy(e + 32 + name.size() + type.size(), comment.data(), comment.size());
        ++count_;
        return *this;
    }
    // n BIT symbols named prefix + i at bit offsets first, first + 1, ...
    AdsTable& Bits(const std::string& prefix, int n, uint32_t firstBit) {
        for (int i = 0; i < n; ++i) Add(prefix + std::to_string(i), "BIT", firstBit + uint32_t(i), 1);
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    uint32_t Count() const { return count_; }

private:
    static void Put32(uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
    }
    static void Put16(uint8_t* p, uint16_t v) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    }
    std::vector<uint8_t> bytes_;
    uint32_t count_ = 0;
};

}  // namespace fakelibs
