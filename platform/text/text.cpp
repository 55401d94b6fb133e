/*
 * Reads text files as UTF-8 or Windows-1252 and writes them as Windows-1252 with CRLF line ends.
 * Reading goes from ReadFileBytes through DecodeText to SplitTextLines, each layer passing the
 * error up. Whole-file writes replace the target through WriteFileAtomic, while AppendTextLines
 * adds to the file in place. A UTF-8 file that is read and written back therefore changes its
 * encoding, and characters outside the code page become kCp1252Fallback.
 */
#include "platform/text/text.h"

#include "platform/text/atomicfile.h"
#include "platform/text/fileio.h"
#include "platform/text/paths.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// 0x80..0x9F of Windows-1252; the undefined five stay their C1 value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The reverse of DecodeCp1252: 0x20AC sits at index 0 and gives 0x80. A C1 value not in the table,
// such as 0x85, has no byte and gives -1.
int EncodeOne(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return 0x80 + i;
    return -1;
}

void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

QByteArray LinesToBytes(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines) {
        out += EncodeCp1252(line);
        out += "\r\n";
    }
    return out;
}

}  // namespace

bool IsValidUtf8(const QByteArray& bytes) {
    QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // decode() is lazy: the conversion runs only when its result is taken.
    const QString text = dec.decode(bytes);
    return !dec.hasError();
}

QString DecodeCp1252(const QByteArray& bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* p = out.data();
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *p++ = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return out;
}

QByteArray EncodeCp1252(const QString& text, bool* lossless) {
    QByteArray out;
    out.reserve(text.size());
    bool ok = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const int b = EncodeOne(c);
        if (b >= 0) {
            out += char(b);
            continue;
        }
        ok = false;
        out += kCp1252Fallback;
        // One character outside the basic plane is one '?', not two.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    }
    if (lossless) *lossless = ok;
    return out;
}

QString DecodeText(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error instead of holding it back for more
    // input.
    QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString s = dec.decode(bytes);
    // The fallback cannot fail, as every byte has a character. A lone 0xE9 at the end of "caf" is
    // invalid UTF-8, so the bytes are decoded again and it becomes U+00E9.
    if (!dec.hasError()) return s;
    return DecodeCp1252(bytes);
}

// A final line end adds no empty line: "a\r\nb\n" gives "a" and "b", and an empty text gives no
// lines. A '\r' that is not right before '\n' stays in its line.
QStringList SplitTextLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype lf = text.indexOf(u'\n', start);
        if (lf < 0) {
            lines << text.mid(start);
            break;
        }
        qsizetype end = lf;
        // The end > start test keeps a text that begins with '\n' from reading index -1.
        if (end > start && text.at(end - 1) == u'\r') --end;
        lines << text.mid(start, end - start);
        start = lf + 1;
    }
    return lines;
}

QString SystemErrorText(int err) { return detail::ErrnoText(err); }

// On failure bytes is left as it was; on success errOut holds 0. An empty name is reported as
// ENOENT without touching the disk.
bool ReadFileBytes(const QString& fileName, QByteArray* bytes, QString* error, int* errOut) {
    const QString path = ResolvePath(fileName);
    if (errOut) *errOut = 0;
    auto fail = [&](int err) {
        if (errOut) *errOut = err;
        SetError(error, detail::CannotRead(path, err));
        return false;
    };
    if (path.isEmpty()) return fail(ENOENT);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    QByteArray out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;  // a directory answers EISDIR here
            ::close(fd);
            return fail(err);
        }
        if (n == 0) break;
        out.append(buf, n);
    }
    ::close(fd);
    if (bytes) *bytes = std::move(out);
    return true;
}

bool ReadTextFile(const QString& fileName, QString* text, QString* error) {
    QByteArray bytes;
    if (!ReadFileBytes(fileName, &bytes, error)) return false;
    if (text) *text = DecodeText(bytes);
    return true;
}

bool ReadTextLines(const QString& fileName, QStringList* lines, QString* error) {
    QString text;
    if (!ReadTextFile(fileName, &text, error)) return false;
    if (lines) *lines = SplitTextLines(text);
    return true;
}

bool WriteTextFile(const QString& fileName, const QString& text, QString* error) {
    QString t = text;
    // Existing pairs are reduced first; otherwise "\r\n" would come out as "\r\r\n".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\n', QStringLiteral("\r\n"));
    return WriteFileAtomic(fileName, EncodeCp1252(t), error);
}

bool WriteTextLines(const QString& fileName, const QStringList& lines, QString* error) {
    return WriteFileAtomic(fileName, LinesToBytes(lines), error);
}

// Creates a missing file. Existing content should end with a line end, or the first new line joins
// its last one. A write that fails midway can leave part of the lines in the file.
bool AppendTextLines(const QString& fileName, const QStringList& lines, QString* error) {
    const QString path = ResolvePath(fileName);
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        SetError(error, detail::CannotWrite(path, errno));
        return false;
    }
    if (!detail::WriteAllBytes(fd, LinesToBytes(lines))) {
        // Saved before close, which may change errno.
        const int err = errno;
        ::close(fd);
        SetError(error, detail::CannotWrite(path, err));
        return false;
    }
    // Some file systems report a delayed write error only here, so the result counts as part of
    // the write.
    if (::close(fd) != 0) {
        SetError(error, detail::CannotWrite(path, errno));
        return false;
    }
    return true;
}

}  // namespace platform
