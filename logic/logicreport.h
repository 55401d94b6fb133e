// Where the logic programs report. The operator's messages ("Unknown
// command: ...", "Program X not found!") and the questions asked go to the
// forms layer once it installs its handlers; the debug log is channel "pd"
// ("Program debug", off unless the operator switches it on).
//
// | call              | without a handler                                   |
// |-------------------|-----------------------------------------------------|
// | ShowLogicMessage  | platform::ReportError("logic programs", text)       |
// | AskLogicQuestion  | false: nothing the operator did not confirm is done |
// | LogProgramDebug   | channel "pd" (registered by RegisterLogicChannels,  |
// |                   | off until the operator switches it on)              |
//
// Every call is safe from any thread; a handler that must run on the
// user-interface thread queues itself there.
#pragma once

#include <QString>

#include <functional>

using TLogicMessage = std::function<void(const QString& Text)>;
using TLogicQuestion = std::function<bool(const QString& Text)>;

void SetLogicMessageHandler(TLogicMessage Handler);
void SetLogicQuestionHandler(TLogicQuestion Handler);
void SetProgramDebugLog(TLogicMessage Handler);

class TCommError;
// Channel "pd", "Program debug": IsError, Show and Log off.
extern TCommError* ErrorKindPd;
// Registers "pd" once; safe from any thread.
void RegisterLogicChannels();

void ShowLogicMessage(const QString& Text);
bool AskLogicQuestion(const QString& Text);
void LogProgramDebug(const QString& Text);
