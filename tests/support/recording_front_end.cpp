/*
 * Runs the probe core in tests without the main window or any log file, keeping in memory what the
 * core shows, asks for and logs. The front end owns a message-only window, so socket events and
 * Stop requests reach the core through real Windows messages. The log collects records in strings
 * and lists, and refuses writes when a test has set a refusal text. The fixture sets up hosts and
 * settings, starts and stops runs, and reads the recordings back. A Stop the core requests is only
 * queued: it takes effect when the test pumps messages.
 */
#include "tests/support/recording_front_end.h"

#include "common/text_rules.h"
#include "report/status_formats.h"
#include "tests/support/peers.h"
#include "tests/support/probe_core_steps.h"

namespace {
constexpr size_t kShownWidth = 500;    // the main window's results text and title
constexpr size_t kRecordWidth = 1200;  // one record of the error log, whole
constexpr size_t kHostTextWidth = 50;  // the host text as NextHost reads it
// A Stop the core asked for, posted to the event window as the main window posts its own.
constexpr UINT kStopRequested = WM_APP + 1;
}  // namespace

// ---- RecordingFrontEnd

RecordingFrontEnd::RecordingFrontEnd(ProbeCore *&core) : core_(core)
{
    // A child of HWND_MESSAGE is never shown and gets no broadcasts, but has a queue like any
    // window.
    window = CreateWindowExA(0, "STATIC", "core events", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // The object's address is stored before the procedure is replaced, so Events can find it from
    // its first message on.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingFrontEnd::Events)));
}

// DestroyWindow still sends messages through Events, which reads this object; in the destructor's
// body the members are still alive. It must run on the thread that created the window.
RecordingFrontEnd::~RecordingFrontEnd() { DestroyWindow(window); }

void RecordingFrontEnd::ReadHost(char *out, size_t size) { CopyText(out, size, host.c_str()); }
void RecordingFrontEnd::ReadUser(char *out, size_t size) { CopyText(out, size, user.c_str()); }
void RecordingFrontEnd::ReadTimeZone(char *out, size_t size) { CopyText(out, size, zone.c_str()); }

void RecordingFrontEnd::ShowStatus(const char *message)
{
    // The note keeps the message whole under a "status: " prefix, which a test must include when
    // it asks Heard; results holds the text as formatted for the window's width.
    Note(std::string("status: ") + message);
    char shown[kShownWidth];
    FormatResultsText(shown, sizeof shown, message);
    results = shown;
}

void RecordingFrontEnd::ShowTitle(const char *shown)
{
    // Keeps the latest title and the full sequence, and adds no note, so Heard does not find
    // titles.
    title = shown;
    titles.push_back(shown);
}

void RecordingFrontEnd::ShowResults(const char *text)
{
    Note(std::string("results: ") + text);
    char shown[kShownWidth];
    ShowAsText(shown, sizeof shown, text);
    results = shown;
}

void RecordingFrontEnd::NextHost()
{
    Note("next host");
    if (hosts.empty())
        return;
    char current[kHostTextWidth];
    CopyField(current, host.c_str());
    const size_t count = hosts.size();
    size_t next = 0;
    // Begins at the second entry and tries the first one last. With three hosts and
    // "first.example" current, steps 1 and 2 miss, step 3 wraps to entry 0 and next becomes 1.
    // From the third host next wraps to 0, and an empty or unlisted host also leads to entry 0.
    for (size_t step = 1; current[0] != '\0' && step <= count; ++step) {
        size_t at = step % count;
        if (StartsWithNoCase(hosts[at].c_str(), current)) {
            next = (at + 1) % count;
            break;
        }
    }
    host = hosts[next];
}

void RecordingFrontEnd::ShowErrorBox(const char *text, const char *caption)
{
    Note(std::string("box ") + caption + ": " + text);
}

void RecordingFrontEnd::RequestStop()
{
    Note("stop");
    // Posted, not called, so the core's current function returns before the Stop is carried out.
    PostMessageA(window, kStopRequested, 0, 0);
}

std::vector<std::string> RecordingFrontEnd::Boxes() const
{
    std::vector<std::string> boxes;
    for (const std::string &note : notes)
        if (note.rfind("box ", 0) == 0)
            boxes.push_back(note.substr(4));
    return boxes;
}

bool RecordingFrontEnd::AnswerRestartWarning(bool restart)
{
    if (!restartWarningUp || core_ == nullptr)
        return false;
    // Lowered before the core is called, so a warning raised during that call would not be wiped
    // out afterwards.
    restartWarningUp = false;
    if (restart)
        core_->GoAheadWithRestart();
    else
        core_->CancelRestart();
    return true;
}

bool RecordingFrontEnd::StopRequestQueued() const
{
    MSG message;
    // PM_NOREMOVE leaves the request in the queue, so asking does not use it up.
    return PeekMessageA(&message, window, kStopRequested, kStopRequested, PM_NOREMOVE) != FALSE;
}

int RecordingFrontEnd::TakeStopRequests()
{
    int taken = 0;
    MSG message;
    // Takes the requests out without dispatching them, so the stop handler does not run for them.
    while (PeekMessageA(&message, window, kStopRequested, kStopRequested, PM_REMOVE))
        ++taken;
    return taken;
}

bool RecordingFrontEnd::Heard(const std::string &note) const { return Times(note) > 0; }

int RecordingFrontEnd::Times(const std::string &note) const
{
    // Notes are compared whole, prefix included; a part of a note does not count.
    int times = 0;
    for (const std::string &seen : notes)
        if (seen == note)
            ++times;
    return times;
}

// The core's Winsock messages, handed to it as the main window hands them.
LRESULT CALLBACK RecordingFrontEnd::Events(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *self = reinterpret_cast<RecordingFrontEnd *>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Without a core the probe messages fall through to the window's former procedure.
    if (self != nullptr && self->core_ != nullptr) {
        if (message == WM_PROBE_SOCKET) {
            self->core_->OnProbeSocket(wParam, lParam);
            return 0;
        }
        if (message == WM_PROBE_RESOLVED) {
            self->core_->OnProbeResolved(wParam, lParam);
            return 0;
        }
    }
    // The request is consumed even when the test has set no stop handler.
    if (self != nullptr && message == kStopRequested) {
        if (self->stop)
            self->stop();
        return 0;
    }
    // Before the object's address is stored there is no former procedure to call, so the default
    // one is used.
    return CallWindowProcA(self != nullptr ? self->previous : DefWindowProcA, window, message, wParam, lParam);
}

// ---- RecordingLog

RecordWrite RecordingLog::AppendLogRecord(const char *title, const char *message, const char *localAddress,
                                          char *refusalText, size_t refusalSize)
{
    if (!logRefusal.empty()) {
        // The refusal's text is given out once and later refusals are quiet. A successful write
        // does not lower this flag; ClearLog does.
        if (logRefusalTold)
            return RecordWrite::RefusedQuietly;
        logRefusalTold = true;
        CopyText(refusalText, refusalSize, logRefusal.c_str());
        return RecordWrite::Refused;
    }
    char record[kRecordWidth];
    size_t length = FormatLogRecord(record, sizeof record, title, message, localAddress);
    log.append(record, length);
    return RecordWrite::Written;
}

RecordWrite RecordingLog::RewriteIpFile(const char *localAddress, char *refusalText, size_t refusalSize)
{
    if (refusal.empty()) {
        // Replaces the content, as the file holds one address; ipWrites also counts a rewrite with
        // the same address.
        ipFile = localAddress;
        ++ipWrites;
        return RecordWrite::Written;
    }
    if (refusalTold)
        return RecordWrite::RefusedQuietly;
    refusalTold = true;
    CopyText(refusalText, refusalSize, refusal.c_str());
    return RecordWrite::Refused;
}

RecordWrite RecordingLog::AppendProbeLog(const ProbeLogRow &row, char *refusalText, size_t refusalSize)
{
    if (probeLogRefusal.empty()) {
        probeRows.push_back(row);
        // Unlike the other two, a successful row lowers the flag, so refuse, refuse, write, refuse
        // gives Refused, RefusedQuietly, Written, Refused.
        probeLogRefusalTold = false;
        return RecordWrite::Written;
    }
    if (probeLogRefusalTold)
        return RecordWrite::RefusedQuietly;
    probeLogRefusalTold = true;
    CopyText(refusalText, refusalSize, probeLogRefusal.c_str());
    return RecordWrite::Refused;
}

void RecordingLog::ClearLog()
{
    // Empties the error log and lets all three refusals be told again, but keeps the probe rows
    // and the IP file's content.
    log.clear();
    refusalTold = false;
    logRefusalTold = false;
    probeLogRefusalTold = false;
    ++clears;
}

// ---- CoreTest

void CoreTest::SetUp()
{
    ProgramTest::SetUp();
    front.settings.LogErrors = 1;
    front.settings.RotateHosts = 1;
    front.settings.StopErrorCount = 100;  // no Stop from the counts unless a test wants one
    front.hosts = {"first.example", "second.example", "third.example"};
    // Starting on the first host makes the first rotation lead to second.example.
    front.host = front.hosts[0];
}

void CoreTest::TearDown()
{
    // The probe is closed first, then the messages still queued are drained while the core and its
    // window exist; the base class is torn down last.
    ProbeCoreSteps(core).CloseProbe();
    DrainMessages();
    ProgramTest::TearDown();
}

bool CoreTest::StartAsScheduler(Service service, const char *host)
{
    // A probe that fails to start returns here, before it is marked active or counted as sent.
    if (!ProbeCoreSteps(core).StartServiceProbe(service, host))
        return false;
    // Does the bookkeeping around a started probe that the test bypasses by calling the start
    // directly; without it the service would not count as active and PumpUntilClosed would have
    // nothing to wait for.
    core.state.active[service] = true;
    ++core.counters.SentCount;
    if (RowOf(service)->answer == ServiceAnswer::Connect)  // counted as received when sent
        ++core.counters.ReceivedCount;
    core.counters.StartFailureCount = 0;
    return true;
}

bool CoreTest::PumpUntilClosed(DWORD timeoutMs)
{
    return PumpUntil([this] { return !core.AnyProbeActive(); }, timeoutMs);
}

// The rotation line belongs to the expected text because SetUp turns RotateHosts on.
std::string CoreTest::AsReported(const std::string &message) { return message + "\r\nRotating to next host\r\n"; }

bool CoreTest::Logged(const std::string &message) const { return LogHoldsRecordOf(records.log, message); }

int CoreTest::LogRecords() const { return LogRecordCount(records.log); }

void CoreTest::Go(uint32_t at)
{
    if (core.Probing())
        return;
    core.BeginRun();
    // Set after BeginRun and before Tick, so the first tick of the run sees the given time.
    Seen.tick = at;
    core.Tick();
}

void CoreTest::Stop()
{
    if (!core.Probing())
        return;
    // The run is ended before the error action is run, so the action never starts inside a live
    // run.
    core.EndRunForStop();
    ProbeCoreSteps(core).RunErrorAction();
}

void CoreTest::SendSocketEvent(WORD event, WORD error)
{
    // SendMessage returns only after Events has handed the event to the core, so a test can check
    // the outcome at once. The event goes in the low word and the error in the high word, as
    // WSAAsyncSelect delivers them.
    SendMessageA(front.EventWindow(), WM_PROBE_SOCKET, static_cast<WPARAM>(core.state.probeSocket.get()),
                 WSAMAKESELECTREPLY(event, error));
}
