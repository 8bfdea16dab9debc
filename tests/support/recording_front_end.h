// Test support: the probe core on its own, with no dialog. A recording front end gives the core the
// fields a test sets and records what the core shows and asks for, in order; a recording log keeps
// the core's records as the error log and the IP file would hold them.
#pragma once
#include <winsock.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "probe/probe_core.h"
#include "probe/probe_front_end.h"
#include "probe/probe_records.h"
#include "tests/support/harness.h"

class RecordingFrontEnd final : public ProbeFrontEnd {
  public:
    // core is read at each Winsock message: the core may be made after its front end.
    explicit RecordingFrontEnd(ProbeCore *&core);
    ~RecordingFrontEnd();
    RecordingFrontEnd(const RecordingFrontEnd &) = delete;
    RecordingFrontEnd &operator=(const RecordingFrontEnd &) = delete;

    HWND EventWindow() override { return window; }
    const ProbeSettings &Settings() override { return settings; }
    void ReadHost(char *out, size_t size) override;
    bool ServiceSelected(Service service) override { return service == selected; }
    void ReadUser(char *out, size_t size) override;
    void ReadTimeZone(char *out, size_t size) override;

    void ShowSentCount(int32_t count) override
    {
        sent = std::to_string(count);
        Note("sent " + sent);
    }
    void ShowReceivedCount(int32_t count) override
    {
        received = std::to_string(count);
        Note("received " + received);
    }
    void ShowOnlineTime(const char *time) override { onlineTime = time; }
    void ShowCharge(const char *text) override { charge = text; }
    void ShowStatus(const char *message) override;
    void ShowTitle(const char *shown) override;
    void ShowResults(const char *text) override;
    void NextHost() override;
    void RefreshTray() override { Note("tray"); }
    void HideIntoTray() override { Note("hide"); }
    void ShowWithBeep() override { Note("show and beep"); }
    // Noted, and run when its message is handled, as the main window runs a posted Stop.
    void RequestStop() override;
    void ShowErrorBox(const char *text, const char *caption) override;
    bool WarnOfRestart(const char *why) override
    {
        Note(std::string("warn of restart: ") + why);
        restartWarningUp = canWarn;
        return canWarn;
    }
    void WithdrawRestartWarning() override
    {
        Note("restart warning withdrawn");
        restartWarningUp = false;
    }
    void ShowLinkDown(const char *notice) override { Note(std::string("link down: ") + notice); }
    void ShowLinkBack(const char *notice) override { Note(std::string("link back: ") + notice); }
    void ClearLinkDown() override { Note("link down cleared"); }
    void TraceOutage(const char *traced, const char *address) override
    {
        Note(std::string("trace the route to: ") + traced + " at " + address);
    }
    void PressDueButtons() override { ++buttonTurns; }
    void AnswerAmericaOnline() override { ++answerTurns; }

    bool Heard(const std::string &note) const;
    int Times(const std::string &note) const;  // how often the note was made
    // The texts of the error boxes shown, "<caption>: <text>", in order.
    std::vector<std::string> Boxes() const;

    // The restart warning answered as a person answers it: "Restart now" (true) or "Cancel
    // restart" (false); false when no warning was up.
    bool AnswerRestartWarning(bool restart);
    // A requested Stop still waiting in the queue; the ones waiting taken out unrun, and counted.
    bool StopRequestQueued() const;
    int TakeStopRequests();

    ProbeSettings settings;
    std::string host = "127.0.0.1";
    // The host list NextHost moves through, as the main window's host box does (searching from the
    // second entry for the first that begins with the host text, in any case); empty: no list.
    std::vector<std::string> hosts;
    Service selected = Service::Knock;
    std::string user = "somebody";
    std::string zone = "UTC0";
    std::vector<std::string> notes;
    std::string onlineTime, charge;
    std::string sent, received;  // the counts as last shown
    // The results text and the title as the main window would show them, and every title shown.
    std::string results, title;
    std::vector<std::string> titles;
    int buttonTurns = 0;
    int answerTurns = 0;
    bool restartWarningUp = false;  // warned of a restart, and neither answered nor withdrawn
    bool canWarn = true;            // false: no warning can be shown (its window could not be made)
    // What a requested Stop runs when its message is handled; nothing when empty.
    std::function<void()> stop;

  private:
    void Note(const std::string &note) { notes.push_back(note); }
    static LRESULT CALLBACK Events(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    ProbeCore *&core_;
    HWND window = nullptr;
    WNDPROC previous = nullptr;
};

class RecordingLog final : public ProbeRecords {
  public:
    RecordWrite AppendLogRecord(const char *title, const char *message, const char *localAddress, char *refusal,
                                size_t refusalSize) override;
    RecordWrite RewriteIpFile(const char *localAddress, char *refusal, size_t refusalSize) override;
    void ClearLog() override;
    RecordWrite AppendProbeLog(const ProbeLogRow &row, char *refusal, size_t refusalSize) override;
    void DeleteOldProbeLogs(int32_t daysKept) override { deletions.push_back(daysKept); }

    // The error log's bytes as the file would hold them, and the IP file's (empty until written).
    std::string log;
    std::string ipFile;
    int ipWrites = 0;
    int clears = 0;
    // When set, the IP file is refused with these words, told once until the log is cleared.
    std::string refusal;
    // When set, the log takes no record and is refused with these words, told once until cleared.
    std::string logRefusal;
    // The probe log's rows as written, in order, and the days kept at each deletion of old files.
    std::vector<ProbeLogRow> probeRows;
    std::vector<int32_t> deletions;
    // When set, the probe log refuses every row with these words, told once until a row is written
    // or the error log is cleared.
    std::string probeLogRefusal;

  private:
    bool refusalTold = false;
    bool logRefusalTold = false;
    bool probeLogRefusalTold = false;
};

// The probe core against a recording front end and log, with three hosts in the list (the first
// one in the host text), errors logged, no Stop from the counts: the core's side of what the
// engine and service tests of the main window check.
class CoreTest : public ProgramTest {
  protected:
    CoreTest()
    {
        corePointer = &core;
        front.stop = [this] { Stop(); };
    }
    void SetUp() override;
    void TearDown() override;

    // Starts a probe as the scheduler does: the flag and the counts after a good start.
    bool StartAsScheduler(Service service, const char *host);
    // Pumps until no probe is active.
    bool PumpUntilClosed(DWORD timeoutMs = 5000);
    // The message as the results text shows a reported one.
    static std::string AsReported(const std::string &message);
    const std::string &Results() const { return front.results; }
    const std::string &HostBoxText() const { return front.host; }
    const std::string &ErrorLog() const { return records.log; }
    // True when the log holds a record of exactly this message.
    bool Logged(const std::string &message) const;
    int LogRecords() const;
    // Sends a socket event to the core's event window as Winsock would post it.
    void SendSocketEvent(WORD event, WORD error = 0);

    // The core's part of the main window's Go and Stop: Go, only while stopped, begins a run, whose
    // first tick comes at the clock's reading at; Stop, only while probing, ends the run and runs the
    // error action. A Stop the core requests runs here when its message is handled.
    void Go(uint32_t at);
    void Stop();

    ProbeCore *corePointer = nullptr;
    RecordingFrontEnd front{corePointer};
    RecordingLog records;
    ProbeCore core{front, records};
};
