// The probe services and their exchanges on an open connection.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/file_time.h"
#include "common/seams.h"
#include "common/system_error.h"
#include "common/text_rules.h"
#include "probe/probe_core.h"
#include "probe/service_texts.h"
#include "settings/settings_file.h"

namespace {

void CancelBlockingCall()
{
    if (WSAIsBlocking())
        WSACancelBlockingCall();
}

// A day of clock settings: those less than this far from the clock now, either way (a clock set
// back since makes one look as if it lay ahead), still count.
constexpr int64_t kClockSettingsCount = 86400;

// A number of seconds as the program writes them: decimal digits, with a '-' before them when
// negative; nothing else, and no more digits than 30,000 years of seconds take, so that sums with
// it cannot wrap. False for any other text.
bool ReadStoredSeconds(const char *text, int64_t &seconds)
{
    constexpr int kMostDigits = 12;
    const bool negative = *text == '-';
    const char *c = negative ? text + 1 : text;
    if (*c == '\0')
        return false;
    int64_t value = 0;
    for (int digits = 0; *c != '\0'; ++c, ++digits) {
        if (*c < '0' || *c > '9' || digits == kMostDigits)
            return false;
        value = value * 10 + (*c - '0');
    }
    seconds = negative ? -value : value;
    return true;
}

// The last setting as the settings file keeps it: none (or one more than a day from now, which
// no longer counts), one that counts, or texts that are not numbers.
enum class StoredSetting { None, Counts, NotANumber };
struct KeptClockSetting {
    char at[32] = {};
    char move[32] = {};
};

StoredSetting ReadKeptClockSetting(const KeptClockSetting &kept, int64_t now, int64_t &moved)
{
    moved = 0;
    if (kept.at[0] == '\0' && kept.move[0] == '\0')
        return StoredSetting::None;
    int64_t at = 0, move = 0;
    if (!ReadStoredSeconds(kept.at, at) || !ReadStoredSeconds(kept.move, move))
        return StoredSetting::NotANumber;
    const bool recent = now >= at ? now - at < kClockSettingsCount : at - now < kClockSettingsCount;
    if (!recent)
        return StoredSetting::None;
    moved = move;
    return StoredSetting::Counts;
}

// Writes the setting and tells whether the file keeps it as written.
bool KeepClockSetting(const char *at, const char *move)
{
    WriteSettingText(Keys::LastClockSet, at);
    WriteSettingText(Keys::LastClockMove, move);
    KeptClockSetting read;
    ReadSettingText(Keys::LastClockSet, read.at, sizeof read.at);
    ReadSettingText(Keys::LastClockMove, read.move, sizeof read.move);
    return strcmp(read.at, at) == 0 && strcmp(read.move, move) == 0;
}

}  // namespace

int64_t ComputerClockSeconds()
{
    FILETIME now = {};
    Platform.GetSystemTimeAsFileTime(&now);
    constexpr int64_t kSeconds1601To1970 = 11644473600LL;
    return static_cast<int64_t>(FileTimeTicks(now) / kFileTimeSecond) - kSeconds1601To1970;
}

void ProbeCore::TakeStartClock()
{
    clock.taken = true;
    clock.startSeconds = ComputerClockSeconds();
    clock.startTick = Platform.GetTickCount64();
}

int64_t ProbeCore::StartClockCarriedForward()
{
    if (!clock.taken)
        TakeStartClock();
    return clock.startSeconds + static_cast<int64_t>((Platform.GetTickCount64() - clock.startTick) / 1000);
}

// Sets the computer's clock to the received time, which is UTC, when that time is believable: it
// is judged by the clock as it stood at the start, so that the replies of a run together move the
// clock by a day at most, and by the clock as it would stand without the settings of the last day,
// of this run or of runs before it (kept in the settings file), so that no restart begins a new
// day's allowance: any 24 hours see a day of settings at most. Returns false, with why in reason,
// when the clock was not set.
bool ProbeCore::SetClock(__time64_t when, char (&reason)[256])
{
    const int64_t builtAt = ProgramBuiltAt();
    if (const char *refusal = ClockSettingRefusal(when, StartClockCarriedForward(), builtAt)) {
        CopyField(reason, refusal);
        return false;
    }
    const int64_t now = ComputerClockSeconds();
    KeptClockSetting kept;
    ReadSettingText(Keys::LastClockSet, kept.at, sizeof kept.at);
    ReadSettingText(Keys::LastClockMove, kept.move, sizeof kept.move);
    int64_t moved = 0;
    if (ReadKeptClockSetting(kept, now, moved) == StoredSetting::NotANumber) {
        // Said once, as a restart's time that is not a number is: replaced by a setting of no
        // move at the time now, which the next reply is judged by.
        char nowText[32];
        FormatText(nowText, sizeof nowText, "%I64d", static_cast<long long>(now));
        KeepClockSetting(nowText, "0");
        FormatText(reason, sizeof reason,
                   "the last setting kept in the settings file (LastClockSet=%s, LastClockMove=%s) is not a number; "
                   "it is now the time now, with no move.",
                   kept.at, kept.move);
        return false;
    }
    const int64_t unmoved = now - moved;  // the clock without the settings of the last day
    if (const char *refusal = ClockSettingRefusal(when, unmoved, builtAt)) {
        CopyField(reason, refusal);
        return false;
    }
    const tm *utc = _gmtime64(&when);
    if (utc == nullptr) {
        DescribeSystemError(ERROR_INVALID_PARAMETER, reason, sizeof reason);
        return false;
    }
    SYSTEMTIME set = {};
    set.wYear = static_cast<WORD>(utc->tm_year + 1900);
    set.wMonth = static_cast<WORD>(utc->tm_mon + 1);
    set.wDayOfWeek = static_cast<WORD>(utc->tm_wday);
    set.wDay = static_cast<WORD>(utc->tm_mday);
    set.wHour = static_cast<WORD>(utc->tm_hour);
    set.wMinute = static_cast<WORD>(utc->tm_min);
    set.wSecond = static_cast<WORD>(utc->tm_sec);
    set.wMilliseconds = 0;
    // Kept before the clock is set, as a restart's time is: unkept, the next run would have a new
    // day's allowance.
    char at[32], move[32];
    FormatText(at, sizeof at, "%I64d", static_cast<long long>(when));
    FormatText(move, sizeof move, "%I64d", static_cast<long long>(static_cast<int64_t>(when) - unmoved));
    if (!KeepClockSetting(at, move)) {
        KeepClockSetting(kept.at, kept.move);
        CopyField(reason, "the setting could not be kept in the settings file.");
        return false;
    }
    const int64_t before = ComputerClockSeconds();
    if (Platform.SetSystemTime(&set)) {
        clock.stepped += static_cast<int64_t>(when) - before;  // the hour between restarts leaves it out
        return true;
    }
    DescribeSystemError(GetLastError(), reason, sizeof reason);  // most often the right to set the clock is missing
    KeepClockSetting(kept.at, kept.move);  // the clock was not moved: the last setting is the one before
    return false;
}

// A reply read: the probe has succeeded, which ends a run of failures.
void ProbeCore::CountReceived()
{
    counters.FailureCount = 0;
    front_->ShowReceivedCount(++counters.ReceivedCount);
}

void ProbeCore::ReadTextReply(const ServiceRow &kind)
{
    ProbeState &probe = state;
    int got = recv(probe.probeSocket.get(), probe.replyBuffer, 255, 0);
    if (got == SOCKET_ERROR) {
        int32_t error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK) {
            if (kind.wouldBlockText != nullptr) {
                CopyField(texts.StatusText, kind.wouldBlockText);
                ReportStatus(texts.StatusText, LogErrors());
            }
        } else {
            FormatText(texts.StatusText, sizeof texts.StatusText, "%s%s%s", kind.errorLead, DescribeWinsockError(error),
                       kind.errorTail);
            if (kind.reports)
                ReportStatus(texts.StatusText, LogErrors());
        }
    } else {
        probe.replyBuffer[got] = '\0';  // a NUL inside the reply ends it there
        FormatText(texts.StatusText, sizeof texts.StatusText, "%s%s%s%s", kind.successLead, probe.targetHost,
                   kind.successSeparator, probe.replyBuffer);
        if (kind.reports)
            ReportStatus(texts.StatusText, false);
        CountReceived();
    }
    if (kind.showsBare)
        front_->ShowResults(texts.StatusText);
}

// Takes the zone for the time functions of the run-time library from the TimeZone field, for the
// text shown alone.
void ProbeCore::TakeTimeZone()
{
    const char *previous = getenv("TZ");
    if (previous != nullptr)
        FormatText(texts.PreviousZoneVariable, sizeof texts.PreviousZoneVariable, "TZ=%s", previous);
    else
        CopyField(texts.PreviousZoneVariable, "");
    char zone[40] = {};
    front_->ReadTimeZone(zone, sizeof zone);
    FormatText(texts.TimeZoneVariable, sizeof texts.TimeZoneVariable, "TZ=%s", zone);
    _putenv(texts.TimeZoneVariable);
    _tzset();
}

// Puts TZ back as it was ("TZ=" removes it when there was none). The run-time library is not made
// to read the zone again: it would then take the computer's own zone, whose summer-time bias (none,
// in a zone without summer time) stays in force for the next TZ text, since a TZ text does not set
// it. Only the Time text converts times, and it takes its zone afresh each time.
void ProbeCore::RestoreTimeZone()
{
    _putenv(texts.PreviousZoneVariable[0] == '\0' ? "TZ=" : texts.PreviousZoneVariable);
}

// The time as shown: in the TimeZone field's zone, "%a %b %d %H:%M:%S %Y %Z". False when the
// run-time library cannot convert it.
bool ProbeCore::FormatShownTime(__time64_t when, char (&text)[256])
{
    TakeTimeZone();
    const tm *local = _localtime64(&when);
    bool made = local != nullptr;
    if (made && strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y %Z", local) == 0) {
        CopyField(text, asctime(local));
        size_t length = strlen(text);
        if (length > 0)
            text[length - 1] = '\0';  // asctime's newline
    }
    RestoreTimeZone();
    return made;
}

void ProbeCore::ReadTimeReply(const ServiceRow &kind)
{
    ProbeState &probe = state;
    uint32_t count = 0;
    int got = recv(probe.probeSocket.get(), reinterpret_cast<char *>(&count), 4, 0);
    if (got == SOCKET_ERROR) {
        int32_t error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) {
            FormatText(texts.StatusText, sizeof texts.StatusText, "%s%s%s", kind.errorLead, DescribeWinsockError(error),
                       kind.errorTail);
            ReportStatus(texts.StatusText, LogErrors());
        }
        return;
    }
    if (got != 4 || count == 0) {
        FormatText(texts.StatusText, sizeof texts.StatusText, "%s%s didn't come in..", kind.successLead,
                   probe.targetHost);
        ReportStatus(texts.StatusText, LogErrors());
        return;
    }

    // The 64-bit time functions: the 32-bit ones of the run-time library end in 2038.
    __time64_t when = TimeReplySeconds(ntohl(count));
    char shown[256] = {};
    if (!FormatShownTime(when, shown)) {
        // A time the run-time library cannot convert sets nothing and is not shown as a time.
        FormatText(texts.StatusText, sizeof texts.StatusText, "%s%s didn't come in..", kind.successLead,
                   probe.targetHost);
        ReportStatus(texts.StatusText, LogErrors());
        return;
    }
    char reason[256] = {};
    if (SetClock(when, reason)) {
        FormatText(texts.StatusText, sizeof texts.StatusText, "%s%s%s%s", kind.successLead, probe.targetHost,
                   kind.successSeparator, shown);
        ReportStatus(texts.StatusText, false);
    } else {
        FormatText(texts.StatusText, sizeof texts.StatusText, "%s%s%s%s\r\nThe clock was not set: %s", kind.successLead,
                   probe.targetHost, kind.successSeparator, shown, reason);
        ReportStatus(texts.StatusText, LogErrors());
    }
    CountReceived();
}

bool ProbeCore::StartServiceProbe(Service service, const char *host)
{
    const ServiceRow *row = RowOf(service);
    if (row == nullptr)
        return false;
    // The socket is made once the address is known; an older probe's socket still open is closed
    // here rather than lost.
    ReleaseProbeSocket();
    OpenRecord(service, host);
    return BeginProbe(host, row->port, row->wwwName) == 0;
}

void ProbeCore::CloseServiceProbe(Service service)
{
    CloseProbe();
    state.active[service] = false;
}

void ProbeCore::CloseProbeForStop()
{
    for (const ServiceRow &row : kServiceTable)
        if (row.closedByStop && state.active[row.service]) {
            CloseRecord(ProbeOutcome::Stopped, 0);
            CloseServiceProbe(row.service);
            return;
        }
}

void ProbeCore::OnServiceEvent(WORD event)
{
    const ProbeState &probe = state;
    if (event != FD_READ && event != FD_WRITE)
        return;
    for (const ServiceRow &row : kServiceTable) {
        if (!probe.active[row.service])
            continue;
        if (event == FD_WRITE) {
            if (row.asksUser) {
                SendFingerQuery();
                return;
            }
        } else if (row.answer != ServiceAnswer::Connect) {
            ReadServiceReply(row.service);
            CloseProbe();  // whatever the read gave: one read per probe
            RotateHost();
            return;
        }
    }
}

void ProbeCore::SendFingerQuery()
{
    ProbeState &probe = state;
    char user[40] = {};
    front_->ReadUser(user, sizeof user);
    front_->ShowResults("Writing");
    CancelBlockingCall();
    char query[42];
    size_t length = FormatText(query, sizeof query, "%s\r\n", user);
    int sent = send(probe.probeSocket.get(), query, static_cast<int>(length), 0);
    if (sent == SOCKET_ERROR) {
        FormatText(texts.StatusText, sizeof texts.StatusText, "Send %s", DescribeWinsockError(WSAGetLastError()));
        ReportStatus(texts.StatusText, LogErrors());
        return;  // the probe stays open until a reply or the next due time
    }
    FormatText(texts.StatusText, sizeof texts.StatusText, "Sent %d bytes to %s", sent, probe.targetHost);
    ReportStatus(texts.StatusText, false);
    front_->ShowSentCount(++counters.SentCount);
    // The query goes once: from now on only the reply is of interest.
    if (Platform.WSAAsyncSelect(probe.probeSocket.get(), front_->EventWindow(), WM_PROBE_SOCKET, FD_READ) ==
        SOCKET_ERROR) {
        FormatText(texts.StatusText, sizeof texts.StatusText, "%s: Couldn't start WSAAsynchSelect.",
                   DescribeWinsockError(WSAGetLastError()));
        ReportStatus(texts.StatusText, LogErrors());
    }
}

void ProbeCore::ReadServiceReply(Service service)
{
    front_->ShowResults("Reading");
    CancelBlockingCall();
    const ServiceRow *row = RowOf(service);
    if (row == nullptr)
        return;
    if (row->answer == ServiceAnswer::Time)
        ReadTimeReply(*row);
    else if (row->answer == ServiceAnswer::Text)
        ReadTextReply(*row);
}

void ProbeCore::CloseProbeForExit()
{
    sleep.probing = false;
    for (const ServiceRow &row : kServiceTable)
        if (state.active[row.service]) {
            CloseRecord(ProbeOutcome::Stopped, 0);
            CloseServiceProbe(row.service);
            return;
        }
}
