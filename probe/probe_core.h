// The probe core: the one-second tick, the connection engine, the service exchanges and the failure
// policy, over the state of one run. It reads the fields it needs from its front end and reports
// through it, and holds no window handle of its own.
#pragma once
#include <winsock.h>
#include <windows.h>

#include <cstdint>

#include "common/program_identity.h"
#include "common/text_rules.h"
#include "probe/probe_front_end.h"
#include "probe/probe_history.h"
#include "probe/probe_log.h"
#include "probe/probe_records.h"
#include "probe/probe_settings.h"
#include "probe/probe_state.h"

// The computer's sleep, as the core sees it: announced by the power messages the front end hands
// on, or found from the tick clock when a sleep went unannounced.
struct SleepState {
    bool asleep = false;         // from the suspend message until the wake
    uint32_t asleepSince = 0;    // the millisecond reading at the suspend message
    bool tickedThisRun = false;  // a tick of this run has come, so the next one's gap tells a sleep
    bool probing = false;        // from Go until Stop: a wake while stopped has no next probe to tell of
};
// After a wake the link needs a moment to come back: the next probe waits this long.
constexpr uint32_t kWakeGraceMs = 10000;
// Ticks come every second while probing, and the restart warning's turns four times a second (a
// busy machine delays them by seconds), so a gap this long between two of them is a sleep that no
// power message told. Also how long a suspend may go on being ticked through before the program
// takes it that the computer is awake after all.
constexpr uint32_t kUnannouncedSleepMs = 30000;

// The probe log as the core writes it: the local day it last saw (its files are pruned when that
// changes: at the start and at midnight), and a refusal to write its file waiting to be told once
// the event that met it has made its own report.
struct ProbeLogState {
    int64_t day = -1;  // DayNumberOf the local date; -1: none seen yet
    bool refusalWaiting = false;
    char refusal[500] = {};
};

// The outage the user was told of, until they are told it ended: it outlives a Stop and a Go (the
// first answer after the next Go tells it back), not a sleep, which is no outage.
struct ToldOutage {
    bool down = false;
    uint64_t since = 0;        // the first failed probe's start, a FILETIME: the clock time told
    uint64_t sinceSteady = 0;  // the 64-bit millisecond clock then: the length told, whatever the clock did
};

// The computer's clock as the Time service judges its replies by: as it stood when the program
// started, carried forward by the millisecond clock since, so that a reply that moved the clock
// does not move the mark the next one is judged by. Also how far the service has moved the clock
// in this run, which the hour between restarts is counted without.
struct ServiceClock {
    bool taken = false;
    int64_t startSeconds = 0;  // seconds since 1970 UTC at the start
    uint64_t startTick = 0;    // the 64-bit millisecond clock then
    int64_t stepped = 0;       // the sum of the moves the Time service made, in seconds, forward positive
};

// The core's texts, each a fixed field: what the title, the tray tip and the records are made
// from, the last status and error, and the time zone the Time service gives the environment.
struct CoreTexts {
    char LocalAddress[40] = "Unknown";
    char OnlineTime[16] = "00:00:00";  // hours grow past two digits after 99 hours on line
    char LastErrorCode[12] = {};
    char StatusText[351] = {};
    // The window's title as the last report made it; the next record of the log carries it.
    char Title[500] = {};
    char ErrorDescription[256] = {};  // the last description of a Winsock error code
    char TimeZoneVariable[44] = {};   // "TZ=..." as given to the environment; must outlive the call
    // "TZ=..." as the process had it before the Time service set its own (empty: there was none),
    // put back once the time is shown, so that the zone reaches no program this one starts. Kept
    // for the whole run, as the text given to the environment must be.
    char PreviousZoneVariable[300] = {};
};

// The computer's clock: seconds since 1970 UTC.
int64_t ComputerClockSeconds();

class ProbeCore {
  public:
    // The title starts as the program's own, as the window's does.
    ProbeCore(ProbeFrontEnd &frontEnd, ProbeRecords &records) : front_(&frontEnd), records_(&records)
    {
        CopyField(texts.Title, kProgramTitle);
    }
    ProbeCore(const ProbeCore &) = delete;
    ProbeCore &operator=(const ProbeCore &) = delete;
    ProbeCore(ProbeCore &&) = default;
    ProbeCore &operator=(ProbeCore &&) = default;
    // The front end a moved core reads and reports through from now on, and the records it keeps:
    // its new owner's.
    void TieTo(ProbeFrontEnd &frontEnd, ProbeRecords &records)
    {
        front_ = &frontEnd;
        records_ = &records;
    }

    // --- The run, as the front end drives it ---
    // Runs for every WM_TIMER of the front end, from Go until Stop: the online clock and charge,
    // the presses, the due probes.
    void Tick();
    // Go: the error log emptied, and the sent, received and failure counts and the online clock
    // started again: what a failure Stop says is what this run saw.
    void BeginRun();
    // Stop: probing ends, and the probe that a Stop ends is closed.
    void EndRunForStop();
    // Exit: ends the open probe, whichever service it belongs to.
    void CloseProbeForExit();
    // The last step of Stop: the error action, only when the failure count asked for this Stop. A
    // Stop the user makes (the button, a switch, a menu) or the count to stop at is only a Stop.
    void FinishStop();
    // The answers to the front end's restart warning: the restart made now (the hour's guard asked
    // again), or dropped with "Restart cancelled." and the failure counts cleared, so that the next
    // Stop does not warn of it again. Each does nothing while no restart waits.
    void GoAheadWithRestart();
    void CancelRestart();
    bool RestartWaiting() const { return restartWaiting_; }
    // The computer is about to sleep: the open probe is closed without counting it, a restart
    // waiting is cancelled (its warning would run out unseen), and no tick acts until the computer
    // wakes.
    void OnSuspend();
    // The computer slept from the reading lastAwake until now without a power message saying so
    // (found from a gap between two ticks, or two turns of the restart warning): a suspend at
    // lastAwake and the wake now.
    void SleptUnannounced(uint32_t lastAwake);
    // The computer woke: the failure counts start from 0, the next probe falls due kWakeGraceMs
    // later, and the time asleep is neither time on line nor charged. Only the first resume after a
    // suspend acts (the system may tell one wake twice).
    void OnResume();
    // The program starts: the computer's clock now is the mark the Time service's replies are
    // judged by for the whole run (taken at the first reply when this was not called).
    void TakeStartClock();
    // Whether probing runs: from Go (BeginRun) until Stop or Exit (EndRunForStop,
    // CloseProbeForExit). The one record of it; the window, its tray tip and its switches ask here.
    bool Probing() const { return sleep.probing; }
    // A moment of the program as a row of the probe log, so that a gap between probes has its
    // reason: the program's start (Started, which the window tells), and Go, Stop, a sleep and a
    // wake (which the core tells as it meets them).
    void RecordMoment(ProbeLogKind kind);
    // Whole seconds until the next probe is due, 0 when it is (as it is from Go to the run's first
    // tick, unless a wake's grace runs); the interval before the first Go.
    uint32_t SecondsToNextProbe() const;
    // Handlers of WM_PROBE_SOCKET and WM_PROBE_RESOLVED.
    void OnProbeSocket(WPARAM wParam, LPARAM lParam);
    void OnProbeResolved(WPARAM wParam, LPARAM lParam);

    // --- The reports ---
    // Reports a status message: shown by the front end; the IP file rewritten while the local
    // address is known, and a record of the title as it stood, the message and the address logged
    // when log is true; then the title made afresh from the online time and the local address. An
    // IP file path found refused is reported at once, as an error is.
    void ReportStatus(const char *message, bool log);

    // Whether a probe is open: a lookup, a connect or a service's exchange under way.
    bool AnyProbeActive() const;

    // --- The state of the run (open to the front end and the tests that check it) ---
    ProbeState state;
    ProbeCounters counters;
    SchedulerState schedule;
    CoreTexts texts;
    // The session's probes: the latest records and the figures, and every moment the probe log
    // takes, for the history window. Go begins a new session.
    ProbeHistory history;
    ToldOutage linkDown;

  private:
    // The steps of the engine, the services and the failure policy, which the run above takes. The
    // tests reach them through their one friend (tests/support/probe_core_steps.h).
    friend class ProbeCoreSteps;

    // --- The scheduler ---
    // Ends the probe that a Stop ends: any but a Users probe, which stays open through Stop and
    // closes at Exit. Probing goes on until the Stop itself (EndRunForStop).
    void CloseProbeForStop();

    // --- The engine ---
    // Starts the probe of host on port: posts the completion at once for a dotted address, else
    // starts the asynchronous lookup (of "www." and the host when wwwName). 0 when the address is
    // on its way, -1 when the probe could not begin (already reported).
    int BeginProbe(const char *host, uint16_t port, bool wwwName);
    // The body of the lookup completion: makes the socket and starts the non-blocking connect.
    // 0 when the connect is under way, -1 on failure (already reported).
    int FinishResolve(WPARAM wParam, LPARAM lParam);
    // The body of FD_CONNECT: selects the open connection's events and records the local address.
    // 0 when the connection is open, -1 on failure (already reported, probe closed).
    int FinishConnect(LPARAM lParam);
    // Closes the probe socket abortively (when one is open) and clears every active flag.
    void CloseProbe();
    // Closes the probe socket when one is still open, leaving the active flags alone: a new probe
    // must not drop the only handle of an older one.
    void ReleaseProbeSocket();

    // --- The services ---
    // Begins a probe of the service against the host text: true when the address is on its way,
    // false when the probe failed to begin (already reported). The caller sets the active flag.
    bool StartServiceProbe(Service service, const char *host);
    // Ends the current probe, whichever service it belongs to.
    void CloseServiceProbe(Service service);
    // FD_READ and FD_WRITE of the open connection: the active service's exchange.
    void OnServiceEvent(WORD event);
    // FD_WRITE of a Finger probe: sends the User field as the query line.
    void SendFingerQuery();
    // FD_READ of a Finger, DayTime, Time, Quote or Users probe: one read and what it shows.
    void ReadServiceReply(Service service);

    // --- The failure policy ---
    // Restarts the computer or runs the configured program when a failure count has reached the
    // stop count (or gone past it: the number may have been lowered meanwhile).
    void RunErrorAction();
    // One more failed lookup or connect (or failed start); asks for Stop once FailureCount has
    // reached the stop count.
    void CountFailure();
    // A probe whose start failed: CountFailure, then one more StartFailureCount, which asks for
    // Stop again when it equals the stop count.
    void CountStartFailure();
    // Asks for the Stop whose last step is the error action.
    void PostStop();
    // Moves the front end to the host after the current one, when host rotation is on.
    void RotateHost();

    // Describes code with the host text (at most 49 characters) and records its decimal text as
    // texts.LastErrorCode. The text returned is replaced by the next call, so a caller formats it
    // into its own message at once.
    const char *DescribeWinsockError(int32_t code);

    // --- The core's own state, which only its steps read ---
    SleepState sleep;
    // Outages as the probes close: the link is told down at the first of Settings().OutageAfter
    // failed probes in a row (taken at Go), and back at the next probe that connects.
    OutageTracker outage;
    ServiceClock clock;
    ProbeLogState probeLog;

    // --- The rest of the core's own steps ---
    const ProbeSettings &Settings() const { return front_->Settings(); }
    bool LogErrors() const { return Settings().LogErrors != 0; }

    // engine
    void ReportError(const char *message);
    void ReportWinsockError(int32_t code, const char *step, const char *detail = nullptr);
    bool IsCurrentCompletion(WPARAM wParam, LPARAM lParam) const;
    LookupBuffer *BufferOf(HANDLE lookup);
    LookupBuffer &FreeLookupBuffer();
    void AbandonLookup();
    void OnConnectEvent(LPARAM lParam);

    // scheduler
    bool Due(uint32_t now) const;
    void ShowOnlineClock(uint32_t now);
    void ShowOnlineCharge();
    void SetNextDueTime(uint32_t now);
    bool ChooseService(Service &service);
    void ProbeService(Service service, const char *host);
    void ActOnCounts();
    void TickAwake();
    bool TickWhileAsleep(uint32_t now);
    void FallAsleep(uint32_t since);
    void Wake(uint32_t now);

    // services
    void CountReceived();
    void ReadTextReply(const ServiceRow &kind);
    void TakeTimeZone();
    void RestoreTimeZone();
    bool FormatShownTime(__time64_t when, char (&text)[256]);
    void ReadTimeReply(const ServiceRow &kind);
    int64_t StartClockCarriedForward();
    bool SetClock(__time64_t when, char (&reason)[256]);

    // the probe's record: opened at its start, closed with its outcome
    void OpenRecord(Service service, const char *host);
    void StartRoundTrip();
    void TakeRoundTrip();
    void CloseRecord(ProbeOutcome outcome, int32_t code);
    void CloseRecordWithError(int32_t code);
    // the probe log: a row a probe or a moment, the files of days no longer kept deleted when the
    // local date has changed, and a refusal to write told after the report of the event that met it
    void RecordMomentAt(ProbeLogKind kind, uint64_t when);
    void AppendToProbeLog(const ProbeLogRow &row);
    void NoticeLogDay(uint64_t now);
    void TellProbeLogRefusal();
    // The closed record told to the outages; the user told when the link went down, and when it
    // came back.
    void FollowOutage(const ProbeRecord &record);
    // A Go, a Stop, a sleep or a wake at when (a FILETIME's 100 ns steps) ends a row of failures: an
    // outage open then ends without being told as the link coming back.
    void BreakOutage(uint64_t when, bool asleep);
    // From the first failed probe of the link told down to the probe given, the one that made the
    // outage or the answered probe back (100 ns steps).
    uint64_t ToldOutageLength(const ProbeRecord &probe) const;
    void LogNotice(const char *notice);

    // failure policy
    bool StopCountIsSet() const { return Settings().StopErrorCount >= 1; }
    void RestartComputer(const char *stopped);
    void CancelRestartForSleep();
    void RunConfiguredProgram(const char *stopped);
    void ReportAfterStop(const char *stopped, const char *what);

    // the hour between automatic restarts
    bool RestartRefusedByTheHour(const char *stopped);

    ProbeFrontEnd *front_;
    ProbeRecords *records_;
    bool restartWaiting_ = false;    // the front end is warning of a restart and has not answered
    bool failureStopAsked_ = false;  // the failure count asked for Stop: that Stop runs the action
    ProbeRecord record_;
    bool recordOpen_ = false;
    ProbeRecord outageFirst_;          // the first failed probe of the latest row: the outage's cause
    uint64_t outageFirstSteady_ = 0;   // the 64-bit millisecond clock at its start
    bool outageFirstReached_ = false;  // its host had an address: its connect was begun
    in_addr outageFirstAddress_ = {};  // that address
    uint64_t recordSteady_ = 0;        // the same at the open record's start
    int64_t connectStartedAt_ = 0;     // the performance counter's reading at the connect; 0: not yet
};
