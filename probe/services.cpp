#include "probe/services.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/main_dialog.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "probe/engine.h"
#include "probe/service_texts.h"
#include "probe/winsock_errors.h"
#include "report/failure_policy.h"
#include "report/status_line.h"
#include "resources/resource.h"

namespace {

// In the order of Service.
constexpr uint16_t kServicePorts[ServiceCount] = {23, 13, 37, 80, 17, 79, 11};

// The read exchanges are tried in this order; the first active one runs.
constexpr Service kReadOrder[] = {Finger, DayTime, Time, Quote, Users};

// How far each text service's message travels. A success message is lead, host, separator and
// reply ("Time from %s: %s"); an error message is lead, description and tail
// ("Recv %s; service probably not running").
struct TextService {
    Service service;
    const char *successLead;
    const char *successSeparator;
    const char *errorLead;
    const char *errorTail;
    const char *wouldBlockText;  // reported and logged when the read would block; nullptr: none
    bool reports;                // through ReportStatus (results suffix, IP file, log, title)
    bool showsBare;              // the results text ends as the bare message
};

const TextService kTextServices[] = {
    {DayTime, "Time from ", ": ", "Recv ", "; service probably not running", nullptr, true, false},
    {Finger, "Fingered ", ", got ", "Recv ", "; finger probably not running", "Recv is blocking..", true, true},
    {Quote, "Quote from ", ": ", "Recv ", "; service probably not running", nullptr, false, true},
    {Users, "Users from ", ": ", "User Recv ", "; service probably not running", nullptr, false, true},
};

bool LogErrors() { return App.settings.LogErrors != 0; }

void ShowResults(const char *text) { SetDlgItemTextA(App.MainWindow, IDC_TETHER_RESULTS, text); }

void ShowCount(int id, int32_t count)
{
    char text[12];
    FormatText(text, sizeof text, "%d", static_cast<int>(count));
    SetDlgItemTextA(App.MainWindow, id, text);
}

void CancelBlockingCall()
{
    if (WSAIsBlocking())
        WSACancelBlockingCall();
}

// A reply read: the probe has succeeded, which ends a run of failures.
void CountReceived()
{
    Probe.counters.FailureCount = 0;
    ++Probe.counters.ReceivedCount;
    ShowCount(IDC_TETHER_RECEIVED, Probe.counters.ReceivedCount);
}

const TextService *TextServiceOf(Service service)
{
    for (const TextService &entry : kTextServices)
        if (entry.service == service)
            return &entry;
    return nullptr;
}

void ReadTextReply(const TextService &kind)
{
    ProbeState &probe = Probe.state;
    int got = recv(probe.probeSocket, probe.replyBuffer, 255, 0);
    if (got == SOCKET_ERROR) {
        int32_t error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK) {
            if (kind.wouldBlockText != nullptr) {
                CopyField(Probe.StatusText, kind.wouldBlockText);
                ReportStatus(Probe.StatusText, LogErrors());
            }
        } else {
            FormatText(Probe.StatusText, sizeof Probe.StatusText, "%s%s%s", kind.errorLead, DescribeWinsockError(error),
                       kind.errorTail);
            if (kind.reports)
                ReportStatus(Probe.StatusText, LogErrors());
        }
    } else {
        probe.replyBuffer[got] = '\0';  // a NUL inside the reply ends it there
        FormatText(Probe.StatusText, sizeof Probe.StatusText, "%s%s%s%s", kind.successLead, probe.targetHost,
                   kind.successSeparator, probe.replyBuffer);
        if (kind.reports)
            ReportStatus(Probe.StatusText, false);
        CountReceived();
    }
    if (kind.showsBare)
        ShowResults(Probe.StatusText);
}

// "TZ=..." as the process had it before the Time service set its own (empty: there was none), put
// back once the time is shown, so that the zone reaches no program this one starts. Kept for the
// whole run, as the text given to the environment must be.
char PreviousZoneVariable[300] = {};

// Takes the zone for the time functions of the run-time library from the TimeZone field, for the
// text shown alone.
void TakeTimeZone()
{
    const char *previous = getenv("TZ");
    if (previous != nullptr)
        FormatText(PreviousZoneVariable, sizeof PreviousZoneVariable, "TZ=%s", previous);
    else
        CopyField(PreviousZoneVariable, "");
    char zone[40] = {};
    GetDlgItemTextA(App.MainWindow, IDC_TETHER_TIMEZONE, zone, sizeof zone);
    FormatText(Probe.TimeZoneVariable, sizeof Probe.TimeZoneVariable, "TZ=%s", zone);
    _putenv(Probe.TimeZoneVariable);
    _tzset();
}

// Puts TZ back as it was ("TZ=" removes it when there was none). The run-time library is not made
// to read the zone again: it would then take the computer's own zone, whose summer-time bias (none,
// in a zone without summer time) stays in force for the next TZ text, since a TZ text does not set
// it. Only the Time text converts times, and it takes its zone afresh each time.
void RestoreTimeZone() { _putenv(PreviousZoneVariable[0] == '\0' ? "TZ=" : PreviousZoneVariable); }

// The time as shown: in the TimeZone field's zone, "%a %b %d %H:%M:%S %Y %Z". False when the
// run-time library cannot convert it.
bool FormatShownTime(__time64_t when, char (&text)[256])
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

// The system's text for an error, without its line end.
void DescribeSystemError(DWORD error, char (&text)[256])
{
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                  sizeof text, nullptr);
    if (length == 0 || length >= sizeof text) {
        FormatText(text, sizeof text, "system error %lu.", static_cast<unsigned long>(error));
        return;
    }
    text[length] = '\0';
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' '))
        text[--length] = '\0';
}

// Sets the computer's clock to the received time, which is UTC, when that time is believable.
// Returns false, with why in reason, when the clock was not set.
bool SetClock(__time64_t when, char (&reason)[256])
{
    if (const char *refusal = ClockSettingRefusal(when, _time64(nullptr), ProgramBuiltAt())) {
        CopyField(reason, refusal);
        return false;
    }
    const tm *utc = _gmtime64(&when);
    if (utc == nullptr) {
        DescribeSystemError(ERROR_INVALID_PARAMETER, reason);
        return false;
    }
    SYSTEMTIME clock = {};
    clock.wYear = static_cast<WORD>(utc->tm_year + 1900);
    clock.wMonth = static_cast<WORD>(utc->tm_mon + 1);
    clock.wDayOfWeek = static_cast<WORD>(utc->tm_wday);
    clock.wDay = static_cast<WORD>(utc->tm_mday);
    clock.wHour = static_cast<WORD>(utc->tm_hour);
    clock.wMinute = static_cast<WORD>(utc->tm_min);
    clock.wSecond = static_cast<WORD>(utc->tm_sec);
    clock.wMilliseconds = 0;
    if (Platform.SetSystemTime(&clock))
        return true;
    DescribeSystemError(GetLastError(), reason);  // most often the right to set the clock is missing
    return false;
}

void ReadTimeReply()
{
    ProbeState &probe = Probe.state;
    uint32_t count = 0;
    int got = recv(probe.probeSocket, reinterpret_cast<char *>(&count), 4, 0);
    if (got == SOCKET_ERROR) {
        int32_t error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) {
            FormatText(Probe.StatusText, sizeof Probe.StatusText, "Recv %s; service probably not running",
                       DescribeWinsockError(error));
            ReportStatus(Probe.StatusText, LogErrors());
        }
        return;
    }
    if (got != 4 || count == 0) {
        FormatText(Probe.StatusText, sizeof Probe.StatusText, "Time from %s didn't come in..", probe.targetHost);
        ReportStatus(Probe.StatusText, LogErrors());
        return;
    }

    // The 64-bit time functions: the 32-bit ones of the run-time library end in 2038.
    __time64_t when = TimeReplySeconds(ntohl(count));
    char shown[256] = {};
    if (!FormatShownTime(when, shown)) {
        // A time the run-time library cannot convert sets nothing and is not shown as a time.
        FormatText(Probe.StatusText, sizeof Probe.StatusText, "Time from %s didn't come in..", probe.targetHost);
        ReportStatus(Probe.StatusText, LogErrors());
        return;
    }
    char reason[256] = {};
    if (SetClock(when, reason)) {
        FormatText(Probe.StatusText, sizeof Probe.StatusText, "Time from %s: %s", probe.targetHost, shown);
        ReportStatus(Probe.StatusText, false);
    } else {
        FormatText(Probe.StatusText, sizeof Probe.StatusText, "Time from %s: %s\r\nThe clock was not set: %s",
                   probe.targetHost, shown, reason);
        ReportStatus(Probe.StatusText, LogErrors());
    }
    CountReceived();
}

}  // namespace

uint16_t ServicePort(Service service)
{
    return service >= 0 && service < ServiceCount ? kServicePorts[service] : 0;
}

bool StartServiceProbe(Service service, const char *host)
{
    // The socket is made once the address is known; an older probe's socket still open is closed
    // here rather than lost.
    ReleaseProbeSocket();
    return BeginProbe(host, ServicePort(service)) == 0;
}

void CloseServiceProbe(Service service)
{
    CloseProbe(Probe.state.probeSocket);
    Probe.state.active[service] = false;
}

void CloseProbeForStop()
{
    const Service closedByStop[] = {Knock, Finger, DayTime, Time, Quote, WWW};
    for (Service service : closedByStop)
        if (Probe.state.active[service]) {
            CloseServiceProbe(service);
            return;
        }
}

void OnServiceEvent(WORD event)
{
    ProbeState &probe = Probe.state;
    if (event == FD_WRITE) {
        if (probe.active[Finger])
            SendFingerQuery();
        return;
    }
    if (event != FD_READ)
        return;
    for (Service service : kReadOrder)
        if (probe.active[service]) {
            ReadServiceReply(service);
            CloseProbe(probe.probeSocket);  // whatever the read gave: one read per probe
            RotateHost();
            return;
        }
}

void SendFingerQuery()
{
    ProbeState &probe = Probe.state;
    char user[40] = {};
    GetDlgItemTextA(App.MainWindow, IDC_TETHER_USER, user, sizeof user);
    ShowResults("Writing");
    CancelBlockingCall();
    char query[42];
    size_t length = FormatText(query, sizeof query, "%s\r\n", user);
    int sent = send(probe.probeSocket, query, static_cast<int>(length), 0);
    if (sent == SOCKET_ERROR) {
        FormatText(Probe.StatusText, sizeof Probe.StatusText, "Send %s", DescribeWinsockError(WSAGetLastError()));
        ReportStatus(Probe.StatusText, LogErrors());
        return;  // the probe stays open until a reply or the next due time
    }
    FormatText(Probe.StatusText, sizeof Probe.StatusText, "Sent %d bytes to %s", sent, probe.targetHost);
    ReportStatus(Probe.StatusText, false);
    ++Probe.counters.SentCount;
    ShowCount(IDC_TETHER_SENT, Probe.counters.SentCount);
    // The query goes once: from now on only the reply is of interest.
    if (Platform.WSAAsyncSelect(probe.probeSocket, App.MainWindow, WM_PROBE_SOCKET, FD_READ) == SOCKET_ERROR) {
        FormatText(Probe.StatusText, sizeof Probe.StatusText, "%s: Couldn't start WSAAsynchSelect.",
                   DescribeWinsockError(WSAGetLastError()));
        ReportStatus(Probe.StatusText, LogErrors());
    }
}

void ReadServiceReply(Service service)
{
    ShowResults("Reading");
    CancelBlockingCall();
    if (service == Time)
        ReadTimeReply();
    else if (const TextService *kind = TextServiceOf(service))
        ReadTextReply(*kind);
}
