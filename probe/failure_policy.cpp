// Failure counting, host rotation and the error actions after repeated failures.
#include <windows.h>

#include <cstdint>
#include <cstring>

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
constexpr const char kRestartCancelled[] = "Restart cancelled.";
constexpr const char kRestartCancelledBySleep[] = "Restart cancelled: the computer went to sleep.";
constexpr const char kRestartNotKept[] =
    "Restart not made: its time could not be kept in the settings file. Probing stays stopped.";

// At most one automatic restart in this many seconds.
constexpr uint64_t kRestartSpacing = 60 * 60;

uint64_t SecondsSince1970()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr uint64_t kSeconds1601To1970 = 11644473600ULL;
    const uint64_t seconds = ticks / 10000000ULL;
    return seconds > kSeconds1601To1970 ? seconds - kSeconds1601To1970 : 0;
}

// The stored time of the last restart; false when there is none or it is not plain decimal.
bool ReadLastRestart(uint64_t &seconds)
{
    char text[32];
    ReadSettingText(Keys::LastRestart, text, sizeof text);
    if (text[0] == '\0')
        return false;
    seconds = 0;
    for (const char *c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || seconds > (UINT64_MAX - 9) / 10)
            return false;
        seconds = seconds * 10 + static_cast<uint64_t>(*c - '0');
    }
    return true;
}

// A restart is made only when none was asked for within the hour before now, nor, as a clock set
// back makes it look, within the hour after: a stored time further away does not block at all.
bool RestartedWithinTheHour(uint64_t now)
{
    uint64_t last = 0;
    if (!ReadLastRestart(last))
        return false;
    const uint64_t apart = now >= last ? now - last : last - now;
    return apart < kRestartSpacing;
}

}  // namespace

// A restart closes every program without letting it save: the user is warned first, and the
// restart made only when the warning runs out or they confirm it. A restart the hour's guard would
// refuse is not even warned of.
void ProbeCore::RestartComputer()
{
    if (restartWaiting_)
        return;  // the warning on show goes on counting down
    if (RestartedWithinTheHour(SecondsSince1970())) {
        ReportStatus(kRestartTooSoon, LogErrors());
        return;
    }
    const int failures = static_cast<int>(Settings().StopErrorCount);
    char why[400];
    FormatText(why, sizeof why, "Probing stopped after %d failure%s in a row, and the last error is one to act upon:\r\n%s",
               failures, failures == 1 ? "" : "s", ErrorDescription);
    restartWaiting_ = true;
    front_->WarnOfRestart(why);
}

// The time is kept before the restart is asked for: the restart may end this program at once.
void ProbeCore::GoAheadWithRestart()
{
    if (!restartWaiting_)
        return;
    restartWaiting_ = false;
    const uint64_t now = SecondsSince1970();
    const bool log = LogErrors();
    if (RestartedWithinTheHour(now)) {
        ReportStatus(kRestartTooSoon, log);
        return;
    }
    char written[32];
    FormatText(written, sizeof written, "%I64u", static_cast<unsigned long long>(now));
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
void ProbeCore::RunConfiguredProgram()
{
    counters.FailureCount = 0;
    counters.StartFailureCount = 0;
    char program[256];
    ReadSettingText(Keys::ProgramNameAtStop, program, sizeof program);
    if (EqualsNoCase(program, kProgramNamePlaceholder))
        return;  // the options dialog's caption for "none picked", saved by older versions
    char commandLine[sizeof program + 2];
    ProgramCommand command = ProgramCommandLine(program, commandLine, sizeof commandLine);
    if (command == ProgramCommand::Nothing)
        return;
    if (command == ProgramCommand::Refused) {
        char message[400];
        FormatText(message, sizeof message, "%s was not run: only the program's path, at the start, may be in quotes.",
                   program);
        front_->ShowErrorBox(message, kNotRunCaption);
        return;
    }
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
    if (ReadSettingNumber(Keys::RebootOnError) != 0) {
        char codes[256];
        ReadSettingText(Keys::ErrorCodesAtStop, codes, sizeof codes);
        // A substring test: the list is the codes each followed by a blank. No code described yet
        // is no code at all, and matches no list.
        if (LastErrorCode[0] != '\0' && strstr(codes, LastErrorCode) != nullptr)
            RestartComputer();
        return;
    }
    if (ReadSettingNumber(Keys::RunProgramOnError) != 0)
        RunConfiguredProgram();
}
