// Failure counting, host rotation and the error actions after repeated failures.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>

#include "common/seams.h"
#include "common/text_rules.h"
#include "probe/probe_core.h"
#include "probe/program_command.h"
#include "settings/settings_file.h"

namespace {

constexpr const char kWinExecFailedCaption[] = "WinExec call failed";
constexpr const char kNotRunCaption[] = "Program not run";

constexpr const char kRestartTooSoon[] =
    "Restart not made: the computer was restarted for errors less than an hour ago. Probing stays stopped.";
constexpr const char kNoActionSet[] = "No action is set.";
constexpr const char kRestartCancelled[] = "Restart cancelled.";
constexpr const char kRestartCancelledBySleep[] = "Restart cancelled: the computer went to sleep.";
constexpr const char kRestartNotKept[] =
    "Restart not made: its time could not be kept in the settings file. Probing stays stopped.";

// At most one automatic restart in this many seconds.
constexpr uint64_t kRestartSpacing = 60 * 60;

// The stored time of the last restart: none, a plain decimal number, or a text that is not one.
enum class StoredRestart { None, Number, NotANumber };
StoredRestart ReadLastRestart(const char (&text)[32], uint64_t &seconds)
{
    if (text[0] == '\0')
        return StoredRestart::None;
    seconds = 0;
    for (const char *c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || seconds > (UINT64_MAX - 9) / 10)
            return StoredRestart::NotANumber;
        seconds = seconds * 10 + static_cast<uint64_t>(*c - '0');
    }
    return StoredRestart::Number;
}

// Less than an hour apart, either way: a clock set back makes a restart look as if it lies ahead.
bool WithinTheHour(int64_t now, uint64_t last)
{
    const int64_t stored = last > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(last);
    const int64_t apart = now >= stored ? now - stored : stored - now;
    return apart < static_cast<int64_t>(kRestartSpacing);
}

}  // namespace

// A restart is made only when none was asked for within the hour before now, nor, as a clock set
// back makes it look, within the hour after: a stored time further away does not block at all. The
// hour is counted on the clock as it is and on the clock without the moves the Time service made in
// this run, so a reply that moved it cannot lift the guard. A stored time that is not a number is
// said once and replaced by the time now: restarts then wait an hour. True, with the reason
// reported (after `stopped`, the Stop's own line, when there is one), when no restart may be made now.
bool ProbeCore::RestartRefusedByTheHour(const char *stopped)
{
    const int64_t now = ComputerClockSeconds();
    char text[32];
    ReadSettingText(Keys::LastRestart, text, sizeof text);
    uint64_t last = 0;
    switch (ReadLastRestart(text, last)) {
    case StoredRestart::None: return false;
    case StoredRestart::NotANumber: {
        char written[32];
        FormatText(written, sizeof written, "%I64d", static_cast<long long>(now));
        WriteSettingText(Keys::LastRestart, written);
        char message[300];
        FormatText(message, sizeof message,
                   "Restart not made: the time of the last restart in the settings file (%s) is not a number; it is "
                   "now the time now, so restarts wait an hour. Probing stays stopped.",
                   text);
        ReportAfterStop(stopped, message);
        return true;
    }
    case StoredRestart::Number: break;
    }
    if (!WithinTheHour(now, last) && !WithinTheHour(now - clock.stepped, last))
        return false;
    ReportAfterStop(stopped, kRestartTooSoon);
    return true;
}

// A restart closes every program without letting it save: the user is warned first, and the
// restart made only when the warning runs out or they confirm it. A restart the hour's guard would
// refuse is not even warned of.
void ProbeCore::RestartComputer(const char *stopped)
{
    if (restartWaiting_)
        return;  // the warning on show goes on counting down
    if (RestartRefusedByTheHour(stopped))
        return;
    ReportAfterStop(stopped, "The computer restarts after its warning.");
    const int failures = static_cast<int>(Settings().StopErrorCount);
    char why[400];
    FormatText(why, sizeof why,
               "Probing stopped after %d failure%s in a row, and the last error is one to act upon:\r\n%s", failures,
               failures == 1 ? "" : "s", texts.ErrorDescription);
    restartWaiting_ = true;
    if (!front_->WarnOfRestart(why))
        GoAheadWithRestart();  // no window to warn in: the restart as configured
}

// The time is kept before the restart is asked for: the restart may end this program at once.
void ProbeCore::GoAheadWithRestart()
{
    if (!restartWaiting_)
        return;
    restartWaiting_ = false;
    if (RestartRefusedByTheHour(nullptr))
        return;
    const int64_t now = ComputerClockSeconds();
    const bool log = LogErrors();
    char written[32];
    FormatText(written, sizeof written, "%I64d", static_cast<long long>(now));
    WriteSettingText(Keys::LastRestart, written);
    char kept[32];
    ReadSettingText(Keys::LastRestart, kept, sizeof kept);
    if (strcmp(kept, written) != 0) {
        ReportStatus(kRestartNotKept, log);  // unkept, the next start could restart again at once
        return;
    }
    Platform.RestartComputer();
}

// The user said no to this restart: the failures that brought it are forgiven, or the next Stop
// (or the next failure after Go) would warn of it again at once.
void ProbeCore::CancelRestart()
{
    if (!restartWaiting_)
        return;
    restartWaiting_ = false;
    counters.FailureCount = 0;
    counters.StartFailureCount = 0;
    ReportStatus(kRestartCancelled, LogErrors());
}

namespace {

// Whether the program a command line's beginning names exists, found as WinExec finds it: a name
// with a folder where it says, a plain name along the system's search for programs (the program's
// own folder, the current one, the system folders, PATH).
bool ProgramFileFound(const char *name, void *)
{
    WCHAR wide[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH) == 0)
        return false;  // longer than a path may be
    WCHAR found[MAX_PATH];
    const WCHAR *file = wide;
    if (wcspbrk(wide, L"\\/:") == nullptr) {
        DWORD length = SearchPathW(nullptr, wide, nullptr, MAX_PATH, found, nullptr);
        if (length == 0 || length >= MAX_PATH)
            return false;
        file = found;
    }
    DWORD attributes = GetFileAttributesW(file);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

// A warning counting down while the computer sleeps would run out unseen, and the restart come the
// moment the lid is opened. The counts start again at the wake, as after every sleep.
void ProbeCore::CancelRestartForSleep()
{
    if (!restartWaiting_)
        return;
    restartWaiting_ = false;
    front_->WithdrawRestartWarning();
    ReportStatus(kRestartCancelledBySleep, LogErrors());
}

// Runs the configured program once the counters are cleared; only this action reports failing.
// What is done is said after `stopped`, the Stop's own line.
void ProbeCore::RunConfiguredProgram(const char *stopped)
{
    counters.FailureCount = 0;
    counters.StartFailureCount = 0;
    char program[256];
    ReadSettingText(Keys::ProgramName, program, sizeof program);
    // The options dialog's caption for "none picked", saved by older versions, names no program.
    char commandLine[sizeof program + 8];
    ProgramCommand command = EqualsNoCase(program, kProgramNamePlaceholder)
        ? ProgramCommand::Nothing
        : ProgramCommandLine(program, commandLine, sizeof commandLine, ProgramFileFound);
    if (command == ProgramCommand::Nothing) {
        ReportAfterStop(stopped, kNoActionSet);
        return;
    }
    if (command == ProgramCommand::Refused) {
        char message[400];
        FormatText(message, sizeof message, "%s was not run: only the program's path, at the start, may be in quotes.",
                   program);
        ReportAfterStop(stopped, message);
        front_->ShowErrorBox(message, kNotRunCaption);
        return;
    }
    if (command == ProgramCommand::NotFound) {
        char message[400];
        FormatText(message, sizeof message, "%s was not run: no program was found in the text.", program);
        ReportAfterStop(stopped, message);
        front_->ShowErrorBox(message, kNotRunCaption);
        return;
    }
    char running[300];
    FormatText(running, sizeof running, "Running %s.", program);
    ReportAfterStop(stopped, running);
    UINT result = Platform.WinExec(commandLine, SW_SHOWNORMAL);
    if (result < 32) {
        char message[300];
        FormatText(message, sizeof message, "%s errored %d", program, static_cast<int>(result));
        front_->ShowErrorBox(message, kWinExecFailedCaption);
    }
}

// "Errors before action" below 1: no count ever reaches it, and no Stop runs an action.
void ProbeCore::CountFailure()
{
    ++counters.FailureCount;
    if (StopCountIsSet() && counters.FailureCount >= Settings().StopErrorCount)
        PostStop();
}

void ProbeCore::CountStartFailure()
{
    CountFailure();
    ++counters.StartFailureCount;
    if (StopCountIsSet() && counters.StartFailureCount == Settings().StopErrorCount)
        PostStop();
}

void ProbeCore::PostStop()
{
    failureStopAsked_ = true;
    front_->RequestStop();
}

// The failure count's Stop may meet a Stop of the user's on its way: whichever comes first acts,
// once; the other finds the program stopped.
void ProbeCore::FinishStop()
{
    const bool asked = failureStopAsked_;
    failureStopAsked_ = false;
    if (asked)
        RunErrorAction();
}

void ProbeCore::RotateHost()
{
    if (Settings().RotateHosts != 0)
        front_->NextHost();
}

void ProbeCore::RunErrorAction()
{
    const int32_t stopCount = Settings().StopErrorCount;
    if (!StopCountIsSet())
        return;
    // Reached, as Stop was asked for: the number may have been lowered at OK after failures were
    // counted, and one more failure may come before the posted Stop.
    if (counters.StartFailureCount < stopCount && counters.FailureCount < stopCount)
        return;
    // The Stop came from the count, not the user: it says so before what follows it.
    const int reached = counters.FailureCount >= stopCount ? counters.FailureCount : counters.StartFailureCount;
    char stopped[120];
    FormatText(stopped, sizeof stopped, "Stopped: %d failed probe%s in a row reached Errors before action.", reached,
               reached == 1 ? "" : "s");
    if (ReadSettingNumber(Keys::RebootOnError) != 0) {
        char codes[256];
        ReadSettingText(Keys::ErrorCodes, codes, sizeof codes);
        // A substring test: the list is the codes each followed by a blank. No code described yet
        // is no code at all, and matches no list.
        if (texts.LastErrorCode[0] != '\0' && strstr(codes, texts.LastErrorCode) != nullptr)
            RestartComputer(stopped);
        else if (!restartWaiting_)
            ReportAfterStop(stopped, "The last error is not one the restart is set for: nothing more is done.");
        return;
    }
    if (ReadSettingNumber(Keys::RunProgramOnError) != 0)
        RunConfiguredProgram(stopped);
    else
        ReportAfterStop(stopped, kNoActionSet);
}

// One line in Results and the log: the Stop's own line, when there is one, then what follows it.
void ProbeCore::ReportAfterStop(const char *stopped, const char *what)
{
    if (stopped == nullptr) {
        ReportStatus(what, LogErrors());
        return;
    }
    char line[600];
    FormatText(line, sizeof line, "%s %s", stopped, what);
    ReportStatus(line, LogErrors());
}
