#include "vcomp/log/vLog.h"

#include "platform/text/paths.h"
#include "platform/text/text.h"
#include "vcomp/text/vstring.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

std::atomic<TLogHeaderProc> InstalledHeader{nullptr};

std::mutex GeneralLogLock;
std::shared_ptr<TLogFile> TheGeneralLog;

void DefaultLogFileError(const QString& Message) { std::fprintf(stderr, "%s\n", qPrintable(Message)); }

// Makes the file empty when it does not exist yet.
bool CreateEmpty(const QString& FileName) {
    if (QFileInfo::exists(FileName)) return true;
    QFile f(FileName);
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || QFileInfo::exists(FileName);
}

}  // namespace

std::function<void(const QString& Message)> ShowLogFileError = DefaultLogFileError;

TLogFile::TLogFile(const QString& FileName)
    : FFileName(FileName), FHeader(&LogHeader), FNeedCreate(!QFileInfo::exists(FileName)) {}

TLogFile::~TLogFile() = default;

bool TLogFile::Failed() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FFailed;
}

void TLogFile::WriteLine(const QString& Text) {
    // The header is made before the lock: a header procedure reads the clock
    // and the counters and must not hold up other writers.
    QString line;
    if (TLogHeaderProc header = FHeader.load()) {
        header(line);
        line += QLatin1Char('\t');
    }
    line += Text;

    bool report = false;
    {
        std::lock_guard<std::mutex> lock(FLock);
        bool ok = true;
        if (FNeedCreate) {
            ok = CreateEmpty(FFileName);
            if (ok) FNeedCreate = false;
        }
        // The read-only attribute holds for every user, the superuser too.
        if (ok) ok = !platform::IsWriteProtected(FFileName) && platform::AppendTextLines(FFileName, {line});
        if (ok) {
            FFailed = false;
        } else {
            report = !FFailed;
            FFailed = true;
        }
    }
    if (report && ShowLogFileError) ShowLogFileError(QStringLiteral("Can't write log file ") + FFileName + "!");
}

namespace {

std::shared_ptr<TLogFile> MakeGeneralLog() {
    auto log = std::make_shared<TLogFile>(QDir(platform::StartDir()).filePath(QStringLiteral("log.txt")));
    TLogHeaderProc header = InstalledHeader.load();
    log->SetHeader(header ? header : &LogHeader);
    return log;
}

}  // namespace

void InitGeneralLog() {
    auto log = MakeGeneralLog();
    std::lock_guard<std::mutex> lock(GeneralLogLock);
    TheGeneralLog = std::move(log);
}

void DoneGeneralLog() {
    std::lock_guard<std::mutex> lock(GeneralLogLock);
    TheGeneralLog.reset();
}

std::shared_ptr<TLogFile> GeneralLog() {
    std::lock_guard<std::mutex> lock(GeneralLogLock);
    if (!TheGeneralLog) TheGeneralLog = MakeGeneralLog();
    return TheGeneralLog;
}

void WriteLog(const QString& Text) {
    // The line is written outside the registry's lock; a log freed meanwhile
    // lives on until this line is done.
    if (auto log = GeneralLog()) log->WriteLine(Text);
}

void LogHeader(QString& S) {
    TLogHeaderProc header = InstalledHeader.load();
    if (header && header != &LogHeader) {
        header(S);
        return;
    }
    S = NowStamp() + QLatin1Char(' ');
}

void SetLogHeader(TLogHeaderProc Header) {
    if (Header == &LogHeader) Header = nullptr;
    InstalledHeader.store(Header);
    std::shared_ptr<TLogFile> log;
    {
        std::lock_guard<std::mutex> lock(GeneralLogLock);
        log = TheGeneralLog;
    }
    if (log) log->SetHeader(Header ? Header : &LogHeader);
}
