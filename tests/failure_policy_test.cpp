// The failure policy: the two failure counts and the Stop they post, host rotation through the
// host box's own prefix search, and the error actions at the end of Stop (the restart is only
// recorded; the program is really started).
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/tray.h"
#include "app/restart_warning.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "probe/probe_state.h"
#include "probe/probe_core.h"
#include "resources/resource.h"
#include "settings/settings_file.h"
#include "tests/support/dialog_support.h"
#include "tests/support/harness.h"
#include "tests/support/peers.h"
#include "tests/support/probe_core_steps.h"
#include "tests/support/recording_front_end.h"

namespace {

// What the error actions did, noted down instead of done. The recorders below write to the one
// shared instance, and the tests read it back afterwards. The fixtures and several table loops
// assign a fresh ActionLog{}, so that counts and launches from an earlier row do not add to the
// next row's.
struct ActionLog {
    int restarts = 0;
    std::vector<std::string> keptAtRestart;  // LastRestart as the restart found it
    std::vector<std::string> launches;
    // WinExec reports success with a value above 31, so the default 33 means the program started.
    // A test that wants a failed launch lowers it before running the action.
    UINT launchResult = 33;
};
// Global because the recorders are free functions put into the Platform table and get no context
// argument: this is their only way to reach the log.
ActionLog Actions;

// Sent, not posted, so the command's handler has finished when this returns. What the handler
// itself posts, such as a Stop, is still in the queue and needs DrainMessages.
void Command(HWND window, int id) { SendMessageA(window, WM_COMMAND, static_cast<WPARAM>(id), 0); }

// A real clock moves on between two readings of it, if only by a millisecond.
DWORD WINAPI CreepingTick() { return ++Seen.tick; }

// Stands in for the real restart. It reads LastRestart at the moment it is called, which lets a
// test prove that the time was written to the settings before the restart was asked for, and not
// just at some point. TRUE tells the core that the restart was accepted.
BOOL RecordRestart()
{
    ++Actions.restarts;
    char kept[32];
    ReadSettingText(Keys::LastRestart, kept, sizeof kept);
    Actions.keptAtRestart.push_back(kept);
    return TRUE;
}

// Records the command line and starts nothing; the test picks the answer through launchResult. A
// null pointer is written down as "<null>", because building a std::string from a null pointer is
// undefined.
UINT WINAPI RecordLaunch(LPCSTR commandLine, UINT show)
{
    Actions.launches.push_back(commandLine != nullptr ? commandLine : "<null>");
    EXPECT_EQ(show, static_cast<UINT>(SW_SHOWNORMAL));
    return Actions.launchResult;
}

// The real launch, counted.
UINT WINAPI CountedLaunch(LPCSTR commandLine, UINT show)
{
    Actions.launches.push_back(commandLine != nullptr ? commandLine : "<null>");
    // Calls the system function by its global name. The tests that use this put CountedLaunch into
    // Platform.WinExec, so calling through that pointer would recurse.
    return ::WinExec(commandLine, show);
}

// The tests' own reading of the clock, in the unit LastRestart is stored in. Fractions of a second
// are cut off, so a stored time taken between two readings can equal either one: compare with >=
// and <=.
uint64_t SecondsSince1970()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // The high half is widened to 64 bits before the shift; shifting a 32-bit value by 32 would be
    // undefined.
    uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // A FILETIME counts 100-nanosecond steps from 1601: ten million make a second, and 11644473600
    // seconds lie between 1601 and 1970. For example 116444736010000000 ticks give 11644473601
    // seconds, less the offset 1.
    return ticks / 10000000ULL - 11644473600ULL;
}

// The helper program the tests start: it leaves a line in the marker file its argument names.
std::string HelperPath()
{
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path = self;
    // Keeps the folder with its backslash and replaces the file name: C:\out\tests.exe becomes
    // C:\out\marker_helper.exe. With no backslash, npos + 1 wraps to 0 and the bare helper name is
    // left. The helper must therefore be built next to the test program.
    return path.substr(0, path.find_last_of('\\') + 1) + "marker_helper.exe";
}

// Counts line ends instead of looking for text, so a line whose newline is not yet written does
// not count. Callers poll it through PumpUntil, because the helper runs as a process of its own
// and finishes in its own time.
int MarkerLines(const std::string &marker)
{
    std::string text = ReadFileBytes(marker);
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// The failure policy on its own: a recording front end and log, the stop count 3.
class FailurePolicy : public CoreTest {
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        Actions = ActionLog{};
        // Must be in place before a test body runs: several tests go through to the restart, and
        // the real one would restart the computer they run on.
        Platform.RestartComputer = RecordRestart;
        // Tests that set a count to 3 and then run the error action depend on this value; with a
        // higher stop count the action would not be due and they would see nothing happen.
        front.settings.StopErrorCount = 3;
        front.settings.RotateHosts = 1;
    }

    // Takes the Stops the core asked for, without running them.
    int TakePostedStops() { return front.TakeStopRequests(); }
};

// The failure policy inside the main window: its Stop, its host box, its boxes and the restart
// warning it shows.
class FailurePolicyInTheWindow : public ProgramTest {
  protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Actions = ActionLog{};
        Platform.RestartComputer = RecordRestart;
        window = OpenMainDialog();
        // Set after the dialog is open, straight in the live settings. A test that opens the
        // dialog again has to set them again or write them to the settings file first.
        App.settings.StopErrorCount = 3;
        App.settings.RotateHosts = 1;
    }

    // Replaces the whole list, so nothing of an earlier row stays. The rotation table expects
    // positions in the order given here, which holds as long as the box does not sort its entries.
    void FillHostBox(const std::vector<std::string> &entries)
    {
        SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_RESETCONTENT, 0, 0);
        for (const std::string &entry : entries)
            SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }

    // The main dialog opened last. Some tests open it anew for each row and assign the new handle
    // here; lambdas that use it read the member when they run, and so act on the current dialog.
    HWND window = nullptr;
};

// The failure count is tested with "at least", not "equal": with stop count 3 and 3 failures
// before, the two calls make 4 and 5 and each posts a Stop. A stop count of 0 or below switches
// the test off, or else the negative row, where 1 is above -2, would post.
TEST_F(FailurePolicy, CountFailurePostsStopOnceTheCountReachesTheStopCount)
{
    struct Case {
        const char *label;
        int32_t stopCount;
        int32_t before;
        std::vector<int> stopsAfterEachCall;
    } cases[] = {
        {"stop count 3: the third failure in a row", 3, 0, {0, 0, 1}},
        {"a failure past the stop count posts again", 3, 3, {1, 1}},
        {"stop count 1", 1, 0, {1}},
        {"stop count 0 means never", 0, 0, {0, 0}},
        {"a negative stop count means never", -2, 0, {0}},
        {"a count far below", 5, -3, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        front.settings.StopErrorCount = c.stopCount;
        // The fresh counters come first and the row's starting count after them, or the reset
        // would wipe it out. It also brings the start failure count to 0 for the check below.
        core.counters = ProbeCounters{};
        core.counters.FailureCount = c.before;
        for (size_t i = 0; i < c.stopsAfterEachCall.size(); ++i) {
            // The wrapper opens the core's inner steps to the tests. The results are read from the
            // core and the front end, so a temporary is enough here.
            ProbeCoreSteps(core).CountFailure();
            EXPECT_EQ(TakePostedStops(), c.stopsAfterEachCall[i]) << "call " << i + 1;
        }
        // Counting goes on whether or not a Stop was posted: the row with stop count 0 still ends
        // at 2, and the row that began at 3 ends at 5.
        EXPECT_EQ(core.counters.FailureCount, c.before + static_cast<int32_t>(c.stopsAfterEachCall.size()));
        EXPECT_EQ(core.counters.StartFailureCount, 0);
    }
}

// One start failure adds 1 to both counts, and each count has its own test against the stop count.
// With stop count 2 and 1 and 1 before, both become 2 and two Stops are posted. The start count is
// tested for equality: 3 before becomes 4, which no longer equals 3. The row with -2 before shows
// that a stop count below 1 is ruled out first, since -2 + 1 does equal -1.
TEST_F(FailurePolicy, CountStartFailureCountsBothAndMayPostStopTwice)
{
    struct Case {
        const char *label;
        int32_t stopCount;
        int32_t failuresBefore;
        int32_t startFailuresBefore;
        int stops;
    } cases[] = {
        {"stop count 1: posted by both tests", 1, 0, 0, 2},
        {"stop count 3, two failures before: only the failure count", 3, 2, 0, 1},
        {"stop count 2 reached by both", 2, 1, 1, 2},
        {"start failures past the stop count: equality only", 3, 0, 3, 0},
        {"nothing reached", 3, 0, 0, 0},
        {"stop count 0 means never", 0, 0, 0, 0},
        {"a negative stop count means never", -1, 0, -2, 0},
    };
    // Two hosts, with rotation on from SetUp, so that a rotation would show as beta. With a single
    // host the check at the end of the loop could not fail.
    front.hosts = {"alpha", "beta"};
    front.host = "alpha";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        front.settings.StopErrorCount = c.stopCount;
        core.counters = ProbeCounters{};
        core.counters.FailureCount = c.failuresBefore;
        core.counters.StartFailureCount = c.startFailuresBefore;
        ProbeCoreSteps(core).CountStartFailure();
        EXPECT_EQ(TakePostedStops(), c.stops);
        EXPECT_EQ(core.counters.FailureCount, c.failuresBefore + 1);
        EXPECT_EQ(core.counters.StartFailureCount, c.startFailuresBefore + 1);
        EXPECT_EQ(front.host, "alpha") << "a start failure does not rotate the host";
    }
}

// The caller of PostStop may be in the middle of a probe, so the Stop has to wait in the message
// queue until that code has returned. The Go button still greyed and no beep show that nothing ran
// yet; draining the queue then runs it.
TEST_F(FailurePolicyInTheWindow, PostStopQueuesTheStopCommandInsteadOfRunningIt)
{
    // Builds by hand the state of a running probe: a timer too slow to fire during the test, the
    // probing flag, and Go greyed. Without the flag the Stop would find nothing to stop, and
    // neither the button nor the beep would tell that it had arrived.
    App.probeTimer = SetTimer(window, kTickTimer, 60000, nullptr);
    ProbeCoreSteps(App.core).Sleep().probing = true;
    EnableWindow(GetDlgItem(window, IDC_TETHER_GO), FALSE);
    ProbeCoreSteps(App.core).PostStop();
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_TETHER_GO))) << "Stop must wait for the caller to finish";
    EXPECT_EQ(Seen.beeps, 0);
    DrainMessages();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_TETHER_GO)));
    EXPECT_EQ(Seen.beeps, 1);
}

TEST_F(FailurePolicyInTheWindow, RotationMovesToTheEntryAfterTheCurrentHost)
{
    struct Case {
        const char *label;
        std::vector<std::string> entries;
        int select;  // entry made current, or -1 to type the text
        std::string typed;
        int rotateHosts;
        std::string expectedText;
        int expectedSelection;  // CB_GETCURSEL afterwards
    } cases[] = {
        {"second of three", {"one", "two", "three"}, 1, "", 1, "three", 2},
        {"last of three wraps", {"one", "two", "three"}, 2, "", 1, "one", 0},
        {"first of three", {"one", "two", "three"}, 0, "", 1, "two", 1},
        {"a typed text that begins no entry", {"one", "two", "three"}, -1, "elsewhere", 1, "one", 0},
        {"an empty text finds nothing", {"one", "two", "three"}, -1, "", 1, "one", 0},
        {"prefix search: alpha finds alphabet first", {"alpha", "alphabet", "beta"}, 0, "", 1, "beta", 2},
        {"a typed prefix, any case", {"alpha", "Beta.example", "gamma"}, -1, "BETA", 1, "gamma", 2},
        {"a single entry", {"only"}, 0, "", 1, "only", 0},
        {"an empty list leaves the text", {}, -1, "typed.host", 1, "typed.host", CB_ERR},
        {"rotation off", {"one", "two", "three"}, 1, "", 0, "two", 1},
        {"a 60-character host: its first 49 are searched",
         {"short", std::string(60, 'x'), "after"},
         1,
         "",
         1,
         "after",
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        App.settings.RotateHosts = c.rotateHosts;
        FillHostBox(c.entries);
        // Selecting an entry sets both the selection and the text, while setting the text leaves
        // nothing chosen from the list. Rotation has to work from either state, since a user may
        // pick a host or type one.
        if (c.select >= 0)
            SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_SETCURSEL, static_cast<WPARAM>(c.select), 0);
        else
            SetDlgItemTextA(window, IDC_TETHER_HOST, c.typed.c_str());
        ProbeCoreSteps(App.core).RotateHost();
        EXPECT_EQ(ControlText(window, IDC_TETHER_HOST), c.expectedText);
        // The selection is checked besides the text, because it shows that rotation moved to an
        // entry and did not just write its name into the field. With an empty list there is
        // nothing to select and the answer stays CB_ERR.
        EXPECT_EQ(SendDlgItemMessageA(window, IDC_TETHER_HOST, CB_GETCURSEL, 0, 0), c.expectedSelection);
    }
}

// The table fixes the order of decisions. First, a stop count above 0 must be reached by either
// count, equal or past. Then the restart, if switched on, decides alone: it looks for the last
// code in ErrorCodes, and when the code is missing there the program is not tried instead. The
// program runs only with the restart switched off. The code is matched as a substring, so 10060 is
// found in 100601.
TEST_F(FailurePolicy, ErrorActionFollowsTheCountsAndTheSettings)
{
    struct Case {
        const char *label;
        std::string special;  // the [Special] lines
        int32_t stopCount;
        int32_t failures;
        int32_t startFailures;
        int32_t lastCode;  // described before Stop; 0: no code described yet
        // Also tells whether a warning is expected: in this table a restart goes with a warning
        // that is answered with yes.
        int restarts;
        std::vector<std::string> launches;
        // The counts stay as they were when a restart is made or when nothing is done. The program
        // action sets both to 0, even with an empty or absent program name: 3 and 1 before become
        // 0 and 0.
        int32_t failuresAfter;
        int32_t startFailuresAfter;
    } cases[] = {
        {"failure count equal, code listed: restart",
         "RebootOnError=1\r\nErrorCodes=10060 10065 \r\n",
         3,
         3,
         0,
         10060,
         1,
         {},
         3,
         0},
        {"start failure count equal: restart", "RebootOnError=1\r\nErrorCodes=11001 \r\n", 3, 5, 3, 11001, 1, {}, 5, 3},
        {"a failure past the stop count: the restart all the same",
         "RebootOnError=1\r\nErrorCodes=10060 \r\n",
         3,
         4,
         0,
         10060,
         1,
         {},
         4,
         0},
        {"the stop count lowered after two failures: reached",
         "RebootOnError=1\r\nErrorCodes=10060 \r\n",
         1,
         2,
         0,
         10060,
         1,
         {},
         2,
         0},
        {"start failures past the stop count: the program",
         "RunProgramOnError=1\r\nProgramName=redial.exe\r\n",
         2,
         0,
         5,
         10060,
         0,
         {"redial.exe"},
         0,
         0},
        {"below the stop count: nothing", "RebootOnError=1\r\nErrorCodes=10060 \r\n", 3, 2, 2, 10060, 0, {}, 2, 2},
        {"code not listed: nothing, and no program either",
         "RebootOnError=1\r\nErrorCodes=10065 \r\nRunProgramOnError=1\r\nProgramName=helper.exe\r\n",
         3,
         3,
         0,
         10060,
         0,
         {},
         3,
         0},
        {"substring: 10060 is the start of 100601",
         "RebootOnError=1\r\nErrorCodes=100601 \r\n",
         3,
         3,
         0,
         10060,
         1,
         {},
         3,
         0},
        {"the default NoError never matches", "RebootOnError=1\r\n", 3, 3, 0, 10060, 0, {}, 3, 0},
        {"no code described yet matches no list", "RebootOnError=1\r\n", 3, 3, 0, 0, 0, {}, 3, 0},
        {"no code described yet, an empty list", "RebootOnError=1\r\nErrorCodes=\r\n", 3, 3, 0, 0, 0, {}, 3, 0},
        {"both actions on, code listed: only the restart",
         "RebootOnError=1\r\nErrorCodes=10061 \r\nRunProgramOnError=1\r\nProgramName=helper.exe\r\n",
         3,
         3,
         0,
         10061,
         1,
         {},
         3,
         0},
        {"program: counters cleared, program run",
         "RunProgramOnError=1\r\nProgramName=C:\\windows\\system32\\cmd.exe /c exit\r\n",
         3,
         3,
         1,
         10060,
         0,
         {"C:\\windows\\system32\\cmd.exe /c exit"},
         0,
         0},
        {"program with an empty name: counters cleared, nothing run",
         "RunProgramOnError=1\r\nProgramName=\r\n",
         3,
         3,
         1,
         10060,
         0,
         {},
         0,
         0},
        {"no program name at all", "RunProgramOnError=1\r\n", 3, 0, 3, 10060, 0, {}, 0, 0},
        {"both actions off", "ErrorCodes=10060 \r\n", 3, 3, 3, 10060, 0, {}, 3, 3},
        {"stop count 0: the user's own Stop runs no program",
         "RunProgramOnError=1\r\nProgramName=helper.exe\r\n",
         0,
         0,
         0,
         0,
         0,
         {},
         0,
         0},
        {"stop count 0: Go then Stop restarts nothing", "RebootOnError=1\r\n", 0, 0, 0, 0, 0, {}, 0, 0},
        {"stop count 0, a code described and listed: still nothing",
         "RebootOnError=1\r\nErrorCodes=10060 \r\n",
         0,
         0,
         0,
         10060,
         0,
         {},
         0,
         0},
        {"a negative stop count reached by neither count",
         "RebootOnError=1\r\nErrorCodes=10060 \r\n",
         -1,
         -1,
         -1,
         10060,
         0,
         {},
         -1,
         -1},
    };
    Platform.WinExec = RecordLaunch;
    // A program named without a folder is run only when the search for programs finds it: here,
    // in the current folder.
    WriteFileBytes("redial.exe", "MZ");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Actions = ActionLog{};
        // Boxes are checked to be empty at the end of the row, so notes left by an earlier row
        // must go.
        front.notes.clear();
        // The settings are written afresh for each row. A restart made in one row stores
        // LastRestart, and if that stayed, the hour's guard would refuse the restart of the next
        // row.
        WriteSettings("[Special]\r\n" + c.special);
        // The core is shared by the rows, so the last described code would carry over. Emptying it
        // by hand is what makes the rows with lastCode 0 mean "nothing described yet".
        core.texts.LastErrorCode[0] = '\0';
        if (c.lastCode != 0)
            ProbeCoreSteps(core).DescribeWinsockError(c.lastCode);
        front.settings.StopErrorCount = c.stopCount;
        core.counters.FailureCount = c.failures;
        core.counters.StartFailureCount = c.startFailures;
        ProbeCoreSteps(core).RunErrorAction();
        EXPECT_EQ(Actions.restarts, 0) << "a restart is warned of first";
        // Plays the user who lets the restart go ahead. The answer is false when no warning was
        // up, which is how the rows without a restart show that none was even announced.
        EXPECT_EQ(front.AnswerRestartWarning(true), c.restarts != 0) << "warned of";
        EXPECT_EQ(Actions.restarts, c.restarts);
        EXPECT_EQ(Actions.launches, c.launches);
        EXPECT_EQ(core.counters.FailureCount, c.failuresAfter);
        EXPECT_EQ(core.counters.StartFailureCount, c.startFailuresAfter);
        EXPECT_TRUE(front.Boxes().empty());
    }
}

// The Stop the failure count made says so, and what follows it, in Results and (errors logged) the
// log: a window brought back with only the last error in it tells the user nothing.
TEST_F(FailurePolicy, TheCountsStopSaysWhyAndWhatFollows)
{
    // The beginning shared by most rows. The number in it comes from the counts and not from the
    // stop count: see the row with 4 failures at stop count 3.
    const char stopped3[] = "Stopped: 3 failed probes in a row reached Errors before action. ";
    struct Case {
        const char *label;
        std::string special;  // the [Special] lines
        int32_t stopCount;
        int32_t failures;
        int32_t startFailures;
        // The complete text, with the number of failures already worked out: counts 0 and 3 are
        // told as 3, counts 4 and 3 as 4, and a count of 1 takes the singular "probe".
        std::string said;
    } cases[] = {
        {"restart", "RebootOnError=1\r\nErrorCodes=10060 \r\n", 3, 3, 0,
         stopped3 + std::string("The computer restarts after its warning.")},
        {"restart within the hour",
         "RebootOnError=1\r\nErrorCodes=10060 \r\nLastRestart=" + std::to_string(SecondsSince1970() - 600) + "\r\n", 3,
         3, 0,
         stopped3 +
             std::string("Restart not made: the computer was restarted for errors less than an hour ago. "
                         "Probing stays stopped.")},
        {"restart set, code not listed", "RebootOnError=1\r\nErrorCodes=10065 \r\n", 3, 3, 0,
         stopped3 + std::string("The last error is not one the restart is set for: nothing more is done.")},
        {"program", "RunProgramOnError=1\r\nProgramName=redial.exe /now\r\n", 3, 0, 3,
         stopped3 + std::string("Running redial.exe /now.")},
        {"program set, none named", "RunProgramOnError=1\r\nProgramName=\r\n", 3, 3, 0,
         stopped3 + std::string("No action is set.")},
        {"no action", "", 3, 4, 3, "Stopped: 4 failed probes in a row reached Errors before action. No action is set."},
        {"one probe", "", 1, 1, 0, "Stopped: 1 failed probe in a row reached Errors before action. No action is set."},
    };
    Platform.WinExec = RecordLaunch;
    WriteFileBytes("redial.exe", "MZ");
    for (const Case &c : cases) {
        // Each row runs twice, because Results must carry the text in both cases while the log
        // must carry it only when errors are logged.
        for (int logErrors : {1, 0}) {
            SCOPED_TRACE(std::string(c.label) + (logErrors ? ", errors logged" : ", errors not logged"));
            front.notes.clear();
            // The texts are searched for anywhere in Results, so what the last pass wrote has to
            // be removed or it would satisfy this one.
            front.results.clear();
            records.log.clear();
            front.settings.LogErrors = logErrors;
            WriteSettings("[Special]\r\n" + c.special);
            // The same code for each row; whether the restart applies is then decided by the row's
            // ErrorCodes line alone.
            ProbeCoreSteps(core).DescribeWinsockError(10060);
            front.settings.StopErrorCount = c.stopCount;
            core.counters.FailureCount = c.failures;
            core.counters.StartFailureCount = c.startFailures;
            ProbeCoreSteps(core).RunErrorAction();
            EXPECT_NE(front.results.find(c.said), std::string::npos) << front.results;
            EXPECT_EQ(Logged(c.said), logErrors != 0) << records.log;
            // A restart row leaves its warning waiting for an answer. Declining it lets the next
            // pass begin with no restart pending; in the other rows there is nothing to answer and
            // this has no effect.
            front.AnswerRestartWarning(false);
        }
    }
}

// Checks both sides of the border in WinExec's result: 31 is the highest value that means failure
// and must bring a box with that number in it, 32 is the lowest that means started and must bring
// none.
TEST_F(FailurePolicyInTheWindow, AProgramThatCannotRunIsReportedInABox)
{
    Platform.WinExec = RecordLaunch;
    Actions.launchResult = 31;
    WriteSettings("[Special]\r\nRunProgramOnError=1\r\nProgramName=cmd.exe\r\n");
    App.core.counters.FailureCount = 3;
    ProbeCoreSteps(App.core).RunErrorAction();
    ASSERT_EQ(Seen.boxes.size(), 1u);
    EXPECT_EQ(Seen.boxes[0].text, "cmd.exe errored 31");
    EXPECT_EQ(Seen.boxes[0].caption, "WinExec call failed");
    EXPECT_EQ(Seen.boxes[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(Seen.boxes[0].owner, window);

    Seen.boxes.clear();
    Actions.launchResult = 32;  // 32 and above: started
    // The count is set again because the program action clears it. Left at 0, the second run would
    // not reach the launch at all, and the missing box would prove nothing.
    App.core.counters.FailureCount = 3;
    ProbeCoreSteps(App.core).RunErrorAction();
    EXPECT_TRUE(Seen.boxes.empty());
}

// Goes the whole way from the settings file to a running process: the program named is the helper,
// and the proof is the line it leaves in the marker file.
TEST_F(FailurePolicy, TheProgramIsReallyStarted)
{
    std::string marker = directory + "\\started.txt";
    // The helper's path is quoted because the folder of the test program may contain blanks. The
    // marker path follows as the program's argument.
    WriteSettings("[Special]\r\nRunProgramOnError=1\r\nProgramName=\"" + HelperPath() + "\" " + marker + "\r\n");
    core.counters.FailureCount = 3;
    ProbeCoreSteps(core).RunErrorAction();
    // The message shows the unexpected box. The test for empty inside it keeps it from reading
    // element 0 of an empty vector.
    EXPECT_TRUE(front.Boxes().empty()) << (front.Boxes().empty() ? "" : front.Boxes()[0]);
    // WinExec does not wait for the program to end, so the marker may not exist yet when
    // RunErrorAction returns. Polling gives the helper time.
    EXPECT_TRUE(PumpUntil([&] { return MarkerLines(marker) == 1; })) << "the helper left no marker";
}

// A text in which no beginning names a program file runs nothing: the box and the results say so,
// and the log when errors are logged.
TEST_F(FailurePolicy, AMissingProgramIsToldInTheBoxAndTheLog)
{
    const std::string missing = directory + "\\no-such-program.exe /now";
    for (int logErrors : {1, 0}) {
        SCOPED_TRACE(logErrors ? "errors logged" : "errors not logged");
        front.notes.clear();
        records.log.clear();
        front.settings.LogErrors = logErrors;
        WriteSettings("[Special]\r\nRunProgramOnError=1\r\nProgramName=" + missing + "\r\n");
        // Set in each pass, since the action clears it: the check at the end of the loop expects 0
        // although no program was run.
        core.counters.StartFailureCount = 3;
        ProbeCoreSteps(core).RunErrorAction();
        const std::string said = missing + " was not run: no program was found in the text.";
        // Comparing the whole list asserts that there is exactly one box, besides checking its
        // words.
        EXPECT_EQ(front.Boxes(), std::vector<std::string>{"Program not run: " + said});
        EXPECT_NE(front.results.find(said), std::string::npos);
        const std::string log = records.log;
        EXPECT_EQ(log.find(said) != std::string::npos, logErrors != 0) << log;
        EXPECT_EQ(core.counters.StartFailureCount, 0);
    }
}

// With stop count 1 a single start failure brings both counts to 1, and each posts its own Stop,
// so two are waiting when the queue is drained. The first stops probing, beeps and runs the
// action. The second finds probing already off, so that the program is not started twice for one
// failure.
TEST_F(FailurePolicyInTheWindow, StopPostedTwiceRunsTheStopStepsOnceAndTheProgramOnce)
{
    std::string marker = directory + "\\started.txt";
    WriteSettings("[Special]\r\nRunProgramOnError=1\r\nProgramName=\"" + HelperPath() + "\" " + marker + "\r\n");
    // Starts the helper for real and also counts the launches. The count shows there was one call,
    // and the marker shows that the call had its effect.
    Platform.WinExec = CountedLaunch;
    App.settings.StopErrorCount = 1;
    App.probeTimer = SetTimer(window, kTickTimer, 60000, nullptr);  // as Go leaves it
    ProbeCoreSteps(App.core).Sleep().probing = true;
    ProbeCoreSteps(App.core).CountStartFailure();
    DrainMessages();
    EXPECT_EQ(Seen.beeps, 1) << "the second Stop finds probing stopped, and does nothing";
    EXPECT_EQ(App.core.counters.FailureCount, 0);
    EXPECT_EQ(App.core.counters.StartFailureCount, 0);
    EXPECT_EQ(Actions.launches.size(), 1u);
    EXPECT_TRUE(PumpUntil([&] { return MarkerLines(marker) == 1; })) << "the helper left no marker";
}

// Real refused probes of 127.0.0.1 (nothing listens) in the real window. A failure Stop whose
// action did nothing leaves the next Stop of the user's only a Stop: no word of failures, no
// action, no countdown, even once the action could run. Go starts the count again, so what a
// failure Stop says is what its run saw.
TEST_F(FailurePolicyInTheWindow, AStopTheUserMakesIsOnlyAStop)
{
    Platform.WinExec = RecordLaunch;
    // Both times are taken once for the table: the second row stores "now" so that the first
    // failure Stop is refused by the hour's guard, and "twoHoursAgo" replaces it later to let the
    // hour pass.
    const std::string now = std::to_string(SecondsSince1970());
    const std::string twoHoursAgo = std::to_string(SecondsSince1970() - 2 * 3600);
    struct Row {
        const char *label;
        std::string special;
        const char *firstStopSays;    // what follows the failure Stop's own line
        std::string beforeUsersStop;  // LastRestart written before the user's Stop: the hour passed
    } rows[] = {
        {"no action set", "", "No action is set.", ""},
        {"the restart refused within the hour", "RebootOnError=1\r\nErrorCodes=10061 \r\nLastRestart=" + now + "\r\n",
         "Restart not made: the computer was restarted for errors less than an hour ago.", twoHoursAgo},
        {"the last error not one to act upon", "RebootOnError=1\r\nErrorCodes=10060 \r\n",
         "The last error is not one the restart is set for", ""},
        {"a program set, not found", "RunProgramOnError=1\r\nProgramName=no-such-program.exe\r\n",
         "no-such-program.exe was not run", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        Actions = ActionLog{};
        // Written before the dialog opens, because the dialog is meant to take the stop count and
        // the host from the file here, as it does for a user.
        WriteSettings("[Special]\r\nStopErrorCount=3\r\nLogErrors=1\r\n" + row.special +
                      "[Default]\r\nHost=127.0.0.1\r\nHostList=\r\nInterval=20\r\nService=Knock\r\n");
        window = OpenMainDialog();
        // What opening the dialog may have shown is dropped, so the boxes counted later belong to
        // the Stops of this row.
        Seen.boxes.clear();
        Command(window, IDC_TETHER_GO);
        for (int probe = 0; probe < 3; ++probe)
            ASSERT_TRUE(ProbeOnce(window));
        DrainMessages();
        ASSERT_FALSE(App.core.Probing()) << "the third failure stops probing";
        const std::string first = ControlText(window, IDC_TETHER_RESULTS);
        // Searching backwards from position 0 can match only at the very start, so this asserts
        // that the Stop's line stands at the top of Results.
        EXPECT_EQ(first.rfind("Stopped: 3 failed probes in a row reached Errors before action. ", 0), 0u) << first;
        EXPECT_NE(first.find(row.firstStopSays), std::string::npos) << first;
        // The row with the missing program has already shown its box at the failure Stop. The
        // user's Stop must not add to this number.
        const size_t boxes = Seen.boxes.size();

        // Go, one more failure, and the user's Stop a few seconds later.
        Command(window, IDC_TETHER_GO);
        EXPECT_EQ(App.core.counters.FailureCount, 0) << "Go counts its run from 0";
        ASSERT_TRUE(ProbeOnce(window));
        EXPECT_EQ(App.core.counters.FailureCount, 1);
        // From here on the hour's guard would let a restart through. If none follows the user's
        // Stop, the reason is that this Stop was the user's, and not that the guard refused it
        // again.
        if (!row.beforeUsersStop.empty())
            WritePrivateProfileStringA("Special", "LastRestart", row.beforeUsersStop.c_str(), "TETHER.INI");
        Seen.tick += 3000;
        SendMessageA(GetDlgItem(window, IDC_TETHER_STOP), BM_CLICK, 0, 0);
        DrainMessages();
        ASSERT_FALSE(App.core.Probing());
        const std::string results = ControlText(window, IDC_TETHER_RESULTS);
        EXPECT_EQ(results.find("Stopped:"), std::string::npos) << results;
        EXPECT_EQ(results.find(row.firstStopSays), std::string::npos) << results;
        EXPECT_EQ(RestartWarningWindow(), nullptr) << "no countdown";
        EXPECT_FALSE(App.core.RestartWaiting());
        EXPECT_EQ(Seen.boxes.size(), boxes) << "no box of the action";
        EXPECT_EQ(Actions.restarts, 0);
        EXPECT_TRUE(Actions.launches.empty());

        // The next failure Stop tells this run's failures, not the last run's as well.
        Command(window, IDC_TETHER_GO);
        // The loop also ends if probing stops early. The check of the text below then reports what
        // happened, and no further probe is asked of a stopped window.
        for (int probe = 0; probe < 3 && App.core.Probing(); ++probe)
            ASSERT_TRUE(ProbeOnce(window));
        DrainMessages();
        const std::string again = ControlText(window, IDC_TETHER_RESULTS);
        EXPECT_EQ(again.rfind("Stopped: 3 failed probes in a row", 0), 0u) << again;
        // In the restart row LastRestart is two hours old by now, so this last failure Stop does
        // put up a warning. It is taken down before the window closes, so that it does not reach
        // into the next row.
        CancelRestartWarning();
        CloseMainDialog();
    }
}

// A sleep found from the ticks (no power message came) leaves the link its ten seconds after the
// wake, as an announced one does: the wake's word stays in Results until then.
TEST_F(FailurePolicyInTheWindow, AfterASleepNobodyAnnouncedTheNextProbeWaitsForTheLink)
{
    // The probes here are refused too. A stop count of 100 keeps those failures from stopping the
    // probing before the wait is over.
    WriteSettings("[Special]\r\nStopErrorCount=100\r\n"
                  "[Default]\r\nHost=127.0.0.1\r\nHostList=\r\nInterval=20\r\nService=Knock\r\n");
    window = OpenMainDialog();
    Command(window, IDC_TETHER_GO);
    ASSERT_TRUE(ProbeOnce(window));
    // The yardstick for the rest of the test: the number of probes sent must stay here for ten
    // seconds after the wake and then grow by one.
    const int32_t sent = App.core.counters.SentCount;
    Seen.tick += 40000;  // frozen 40 s: the program's process stopped while the clock ran on
    const auto steppedTick = Platform.GetTickCount;
    // For this one timer turn two readings of the clock differ, as they would on a real machine,
    // so the wake must be recognised even when the readings taken in the same turn are not equal.
    Platform.GetTickCount = CreepingTick;
    SendMessageA(window, WM_TIMER, kTickTimer, 0);
    // Put back before the seconds are counted: from here the clock should move by the test's own
    // steps only, or the ten seconds would drift with the number of readings.
    Platform.GetTickCount = steppedTick;
    DrainMessages();
    const std::string awake = "Awake again after sleep: the next probe in 10 seconds.";
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS).rfind(awake, 0), 0u) << ControlText(window, IDC_TETHER_RESULTS);
    EXPECT_EQ(App.core.counters.SentCount, sent) << "no probe at the wake";
    // Nine turns, one second apart, must send nothing. The step after the loop makes the tenth
    // second, and that turn must send the probe.
    for (int second = 1; second < 10; ++second) {
        Seen.tick += 1000;
        SendMessageA(window, WM_TIMER, kTickTimer, 0);
        ASSERT_EQ(App.core.counters.SentCount, sent) << second << " s after the wake";
    }
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS).rfind(awake, 0), 0u);
    Seen.tick += 1000;
    SendMessageA(window, WM_TIMER, kTickTimer, 0);
    EXPECT_EQ(App.core.counters.SentCount, sent + 1) << "ten seconds after the wake";
    Command(window, IDC_TETHER_STOP);
}

// Files of the test's own, made for real and taken away at the end.
class MadeFiles {
  public:
    MadeFiles() = default;
    // Copying is ruled out because a copy would hold the same paths, and the first of the two to
    // go would delete files the other still stands for.
    MadeFiles(const MadeFiles &) = delete;
    MadeFiles &operator=(const MadeFiles &) = delete;
    // Runs even when an ASSERT leaves the test early. Files go first, since RemoveDirectory takes
    // away only empty folders. The reverse order removes a folder made inside another before the
    // outer one.
    ~MadeFiles()
    {
        for (auto file = files_.rbegin(); file != files_.rend(); ++file)
            DeleteFileA(file->c_str());
        for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder)
            RemoveDirectoryA(folder->c_str());
    }
    // Remembers the folder only when it was created here, so one that existed before is left in
    // place at the end. CreateDirectory makes just the last part of a path: the parent must be
    // there already.
    void Folder(const std::string &path)
    {
        if (CreateDirectoryA(path.c_str(), nullptr))
            folders_.push_back(path);
    }
    // The path is remembered without asking whether a file stood there before, and is deleted at
    // the end. Name only paths that may be lost, and make the folder first.
    void File(const std::string &path)
    {
        WriteFileBytes(path, "MZ");
        files_.push_back(path);
    }

  private:
    std::vector<std::string> files_;
    std::vector<std::string> folders_;
};

// ProgramName is a command line: the program is the longest beginning of it that names a file (as
// it is or with ".exe"), the rest its arguments, and the program passed quoted when it holds a
// blank. Stored lines such as "rasdial.exe MyISP" run as they did.
TEST_F(FailurePolicy, TheCommandLineStartsExactlyTheProgramNamed)
{
    // Declared before the files are made, so that whatever has been created by then is cleaned up
    // when the test ends, passed or failed.
    MadeFiles made;
    made.File("C:\\Program.exe");  // what an unquoted "C:\Program Files\..." line would run first
    made.Folder("C:\\Program Files\\My Dialer");
    made.File("C:\\Program Files\\My Dialer\\dial.exe");
    const std::string tools = directory + "\\tools";
    made.Folder(tools);
    made.File(tools + "\\redial.exe");
    made.File(directory + "\\rasdial.exe");  // a plain name, found in the current folder
    const std::string dialer = "C:\\Program Files\\My Dialer\\dial.exe";
    const std::string quotes = " was not run: only the program's path, at the start, may be in quotes.";
    const std::string nowhere = " was not run: no program was found in the text.";
    // One row traced: the dialer's path followed by " /x" names no file as a whole. The next
    // shorter beginning ends at dial.exe and does, so it is the program; it holds blanks and is
    // therefore quoted, and " /x" follows. C:\Program, which would match Program.exe, is shorter
    // still and is not reached.
    struct Case {
        const char *label;
        std::string name;
        std::vector<std::string> launches;
        std::string box;  // "": none
    } cases[] = {
        {"a path with blanks is the program, quoted", dialer, {"\"" + dialer + "\""}, ""},
        {"a path with blanks and an argument, though C:\\Program.exe exists",
         dialer + " /x",
         {"\"" + dialer + "\" /x"},
         ""},
        {"a quoted path keeps its arguments", "\"" + dialer + "\" /now /quiet", {"\"" + dialer + "\" /now /quiet"}, ""},
        {"a plain name and its argument", "rasdial.exe MyISP", {"rasdial.exe MyISP"}, ""},
        {"a plain name found on the system's path", "cmd.exe /c exit", {"cmd.exe /c exit"}, ""},
        {"a system path and its arguments",
         "C:\\windows\\system32\\cmd.exe /c exit",
         {"C:\\windows\\system32\\cmd.exe /c exit"},
         ""},
        {"a quoted argument", tools + "\\redial.exe \"My ISP\"", {tools + "\\redial.exe \"My ISP\""}, ""},
        {"\".exe\" added", tools + "\\redial /now", {tools + "\\redial.exe /now"}, ""},
        {"a path without blanks as it is", tools + "\\redial.exe", {tools + "\\redial.exe"}, ""},
        {"blanks at the ends dropped", "  \t" + tools + "\\redial.exe \t", {tools + "\\redial.exe"}, ""},
        {"only blanks name nothing", "   ", {}, ""},
        {"the old dialog's placeholder names nothing", "ProgramPath", {}, ""},
        {"the placeholder in any case", "programpath", {}, ""},
        {"an unclosed quote is refused",
         "\"C:\\Program Files\\dial.exe /now",
         {},
         "\"C:\\Program Files\\dial.exe /now" + quotes},
        {"an empty quoted path is refused", "\"\" /now", {}, "\"\" /now" + quotes},
        {"no beginning names a file", "C:\\nowhere\\dial.exe /x", {}, "C:\\nowhere\\dial.exe /x" + nowhere},
        {"a folder is no program", tools + " /x", {}, tools + " /x" + nowhere},
    };
    Platform.WinExec = RecordLaunch;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Actions = ActionLog{};
        front.notes.clear();
        WriteSettings("[Special]\r\nRunProgramOnError=1\r\nProgramName=" + c.name + "\r\n");
        // Both counts are set again for each row and must be 0 afterwards, also in the rows that
        // refuse the text: clearing does not depend on a program having started.
        core.counters.FailureCount = 3;
        core.counters.StartFailureCount = 1;
        ProbeCoreSteps(core).RunErrorAction();
        EXPECT_EQ(Actions.launches, c.launches);
        EXPECT_EQ(core.counters.FailureCount, 0);
        EXPECT_EQ(core.counters.StartFailureCount, 0);
        // No box does not mean a launch. Blanks alone and the placeholder count as no program
        // named, and end quietly with nothing run and nothing told; a text that was meant as a
        // program but cannot be used gets a box.
        if (c.box.empty()) {
            EXPECT_TRUE(front.Boxes().empty()) << (front.Boxes().empty() ? "" : front.Boxes()[0]);
            continue;
        }
        EXPECT_EQ(front.Boxes(), std::vector<std::string>{"Program not run: " + c.box});
    }
}

// Uses real copies of the helper, because the recorded command line alone would not show which
// file Windows picks for it. A copy started without an argument leaves its marker beside itself,
// as its own path with ".ran" added.
TEST_F(FailurePolicy, APathWithBlanksRunsThatProgramAndNoShorterOne)
{
    // dir\My Dialer\dial.exe, and a dir\My.exe that an unquoted line would run first, with the
    // argument Dialer\dial.exe: it would leave its marker at Dialer\dial.exe in the current folder.
    std::string dialer = directory + "\\My Dialer";
    ASSERT_TRUE(CreateDirectoryA(dialer.c_str(), nullptr));
    // This folder lets the wrong program leave its trace. Without it My.exe could not write
    // Dialer\dial.exe, and the missing file would prove nothing.
    ASSERT_TRUE(CreateDirectoryA((directory + "\\Dialer").c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(HelperPath().c_str(), (dialer + "\\dial.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(HelperPath().c_str(), (directory + "\\My.exe").c_str(), FALSE));
    // Stored without quotes on purpose: finding where the path ends and adding the quotes is the
    // work under test.
    WriteSettings("[Special]\r\nRunProgramOnError=1\r\nProgramName=" + dialer + "\\dial.exe\r\n");
    Platform.WinExec = CountedLaunch;
    core.counters.FailureCount = 3;
    ProbeCoreSteps(core).RunErrorAction();
    EXPECT_TRUE(front.Boxes().empty()) << (front.Boxes().empty() ? "" : front.Boxes()[0]);
    EXPECT_EQ(Actions.launches, std::vector<std::string>{"\"" + dialer + "\\dial.exe\""});
    EXPECT_TRUE(PumpUntil([&] { return MarkerLines(dialer + "\\dial.exe.ran") == 1; })) << "dial.exe did not run";
    EXPECT_FALSE(FileExists(directory + "\\Dialer\\dial.exe")) << "My.exe ran";
    EXPECT_FALSE(FileExists(directory + "\\My.exe.ran")) << "My.exe ran";
}

// A stored line with an argument after a path with blanks: that program runs, given the argument.
TEST_F(FailurePolicy, APathWithBlanksAndAnArgumentRunsThatProgramWithIt)
{
    std::string dialer = directory + "\\My Dialer";
    ASSERT_TRUE(CreateDirectoryA(dialer.c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(HelperPath().c_str(), (dialer + "\\dial.exe").c_str(), FALSE));
    // The decoy again: My.exe is what a command line cut at the first blank would start.
    ASSERT_TRUE(CopyFileA(HelperPath().c_str(), (directory + "\\My.exe").c_str(), FALSE));
    const std::string marker = directory + "\\dialled.txt";
    WriteSettings("[Special]\r\nRunProgramOnError=1\r\nProgramName=" + dialer + "\\dial.exe " + marker + "\r\n");
    Platform.WinExec = CountedLaunch;
    core.counters.FailureCount = 3;
    ProbeCoreSteps(core).RunErrorAction();
    EXPECT_TRUE(front.Boxes().empty()) << (front.Boxes().empty() ? "" : front.Boxes()[0]);
    // The quotes close right after the program, and the argument stays outside them as it was
    // stored. Quoting the whole line would make the argument part of the file name.
    EXPECT_EQ(Actions.launches, std::vector<std::string>{"\"" + dialer + "\\dial.exe\" " + marker});
    EXPECT_TRUE(PumpUntil([&] { return MarkerLines(marker) == 1; })) << "dial.exe did not run with its argument";
    EXPECT_FALSE(FileExists(directory + "\\My.exe.ran")) << "My.exe ran";
}

// A stored time blocks the restart when it lies within an hour of now, on either side: 600 seconds
// ago blocks, 7200 seconds ago does not. A time 1800 seconds ahead also blocks, as after a small
// correction of the clock, while one three days ahead does not, or a wrong clock could hold
// restarts back for days.
TEST_F(FailurePolicy, AtMostOneAutomaticRestartAnHour)
{
    const std::string tooSoon =
        "Restart not made: the computer was restarted for errors less than an hour ago. Probing stays stopped.";
    const uint64_t now = SecondsSince1970();
    struct Case {
        const char *label;
        std::string stored;  // "": no key
        int logErrors;
        bool restarts;
    } cases[] = {
        {"none made yet", "", 1, true},
        {"the last one ten minutes ago", std::to_string(now - 600), 1, false},
        {"the last one ten minutes ago, errors not logged", std::to_string(now - 600), 0, false},
        {"the last one two hours ago", std::to_string(now - 7200), 1, true},
        {"clock set back: the last one half an hour ahead", std::to_string(now + 1800), 1, false},
        {"clock set back by days: a time that far ahead does not block", std::to_string(now + 3 * 86400), 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Actions = ActionLog{};
        std::string special = "[Special]\r\nRebootOnError=1\r\nErrorCodes=10060 \r\n";
        if (!c.stored.empty())
            special += "LastRestart=" + c.stored + "\r\n";
        WriteSettings(special);
        records.log.clear();
        front.settings.LogErrors = c.logErrors;
        ProbeCoreSteps(core).Sleep().probing = true;  // as Go leaves it
        front.results.clear();
        ProbeCoreSteps(core).DescribeWinsockError(10060);
        core.counters = ProbeCounters{};
        core.counters.FailureCount = 3;
        // This reading and the one after the Stop enclose the moment the core writes LastRestart,
        // so the stored value can be checked without knowing it exactly.
        const uint64_t before = SecondsSince1970();
        // Takes the way through a posted Stop instead of calling the error action directly, so the
        // row also shows that the Stop ends the probing, whether or not the restart is then
        // allowed.
        ProbeCoreSteps(core).PostStop();
        DrainMessages();
        EXPECT_EQ(front.AnswerRestartWarning(true), c.restarts) << "warned of";
        const uint64_t after = SecondsSince1970();
        EXPECT_FALSE(core.Probing()) << "stopped";
        const std::string results = front.results;
        const std::string log = records.log;
        if (c.restarts) {
            ASSERT_EQ(Actions.restarts, 1);
            // Kept before the restart was asked for, as UTC seconds since 1970.
            ASSERT_EQ(Actions.keptAtRestart.size(), 1u);
            const uint64_t kept = std::stoull(Actions.keptAtRestart[0]);
            EXPECT_GE(kept, before);
            EXPECT_LE(kept, after);
            EXPECT_EQ(results.find("Restart not made"), std::string::npos) << results;
        } else {
            EXPECT_EQ(Actions.restarts, 0);
            // The refusal must leave the old time alone. Writing the present time at each refused
            // attempt would push the end of the hour further away with each Stop.
            EXPECT_EQ(ReadSetting("Special", "LastRestart"), c.stored) << "a restart not made is not kept";
            EXPECT_NE(results.find(tooSoon), std::string::npos) << results;
            EXPECT_EQ(log.find(tooSoon) != std::string::npos, c.logErrors != 0) << log;
            EXPECT_EQ(core.counters.FailureCount, 3) << "as after a restart asked for";
        }
        // Acting on the Stop must not ask for another one, although the failure count may still
        // stand at 3.
        EXPECT_EQ(TakePostedStops(), 0);
    }
}

// LastRestart is digits alone. Any other text is said once, in the results and the log, and
// replaced by the time now: no restart is made, and the next waits the hour.
TEST_F(FailurePolicy, AStoredRestartTimeThatIsNotANumberMakesRestartsWaitAnHour)
{
    const std::string tooSoon =
        "Restart not made: the computer was restarted for errors less than an hour ago. Probing stays stopped.";
    // Forms a lenient number parser might accept in part, such as 123 from "123x" or 5 from "+5".
    // Twenty nines have as many digits as the largest 64-bit value, 18446744073709551615, but are
    // greater, so a check for digits alone would not catch them.
    struct Case {
        const char *label;
        std::string stored;
        int logErrors;
    } cases[] = {
        {"a letter after the digits", "123x", 1},
        {"a sign", "+5", 1},
        {"a decimal point", "1.0", 1},
        {"a word", "yesterday", 1},
        {"more than a 64-bit number holds", std::string(20, '9'), 1},
        {"a word, errors not logged", "yesterday", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Actions = ActionLog{};
        WriteSettings("[Special]\r\nRebootOnError=1\r\nErrorCodes=10060 \r\nLastRestart=" + c.stored + "\r\n");
        records.log.clear();
        front.settings.LogErrors = c.logErrors;
        ProbeCoreSteps(core).DescribeWinsockError(10060);
        const std::string said = "Restart not made: the time of the last restart in the settings file (" + c.stored +
            ") is not a number; it is now the time now, so restarts wait an hour. Probing "
            "stays stopped.";
        const uint64_t before = SecondsSince1970();
        // The first Stop finds the bad text, reports it and stores the present time. The second
        // then reads a proper number only moments old and gives the ordinary "less than an hour
        // ago" answer, although no restart was ever made.
        for (int stop = 1; stop <= 2; ++stop) {
            SCOPED_TRACE("Stop " + std::to_string(stop));
            core.counters.FailureCount = 3;
            ProbeCoreSteps(core).RunErrorAction();
            EXPECT_FALSE(front.AnswerRestartWarning(true)) << "warned of a restart";
            const std::string results = front.results;
            EXPECT_NE(results.find(stop == 1 ? said : tooSoon), std::string::npos) << results;
        }
        const uint64_t after = SecondsSince1970();
        EXPECT_EQ(Actions.restarts, 0);
        const std::string kept = ReadSetting("Special", "LastRestart");
        // Checked before converting, because stoull stops at the first character that is no digit
        // and would hide a bad ending.
        ASSERT_EQ(kept.find_first_not_of("0123456789"), std::string::npos) << kept;
        EXPECT_GE(std::stoull(kept), before);
        EXPECT_LE(std::stoull(kept), after);
        const std::string log = records.log;
        size_t first = log.find(said);
        EXPECT_EQ(first != std::string::npos, c.logErrors != 0) << log;
        // The second Stop ran after the text had been replaced, so the complaint may appear in the
        // log once at most.
        if (first != std::string::npos) {
            EXPECT_EQ(log.find(said, first + 1), std::string::npos) << "said twice";
        }
    }
}

// Unlike the tables above, nothing but the core writes LastRestart here. The settings are written
// once, before the loop: the first restart stores its own time, and the second Stop must find it.
TEST_F(FailurePolicy, TheSecondRestartDueWithinTheHourIsNotMade)
{
    WriteSettings("[Special]\r\nRebootOnError=1\r\nErrorCodes=10060 \r\n");
    ProbeCoreSteps(core).DescribeWinsockError(10060);
    for (int stop = 1; stop <= 2; ++stop) {
        SCOPED_TRACE(stop);
        core.counters.FailureCount = 3;
        ProbeCoreSteps(core).RunErrorAction();
        EXPECT_EQ(front.AnswerRestartWarning(true), stop == 1) << "the second is not even warned of";
    }
    EXPECT_EQ(Actions.restarts, 1);
}

// A front end that cannot show the warning says so, and the core makes the restart as configured
// at once, still under the hour's guard; nothing is left waiting for an answer.
TEST_F(FailurePolicy, ARestartThatCannotBeWarnedOfIsMadeAtOnce)
{
    const uint64_t now = SecondsSince1970();
    struct Case {
        const char *label;
        bool canWarn;
        std::string stored;  // LastRestart; "": no key
        // Whether the front end was asked to warn, which is not the same as whether it could. In
        // the second row it is asked and refuses; in the third the hour's guard comes first and it
        // is not asked.
        bool warned;
        int restartsAtOnce;
        bool waiting;
    } cases[] = {
        {"warned: the restart waits for the answer", true, "", true, 0, true},
        {"no warning: the restart at once", false, "", true, 1, false},
        {"no warning, the last restart ten minutes ago: not even tried", false, std::to_string(now - 600), false, 0,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Actions = ActionLog{};
        std::string special = "[Special]\r\nRebootOnError=1\r\nErrorCodes=10060 \r\n";
        if (!c.stored.empty())
            special += "LastRestart=" + c.stored + "\r\n";
        WriteSettings(special);
        front.canWarn = c.canWarn;
        ProbeCoreSteps(core).DescribeWinsockError(10060);
        core.counters.FailureCount = 3;
        ProbeCoreSteps(core).RunErrorAction();
        EXPECT_EQ(front.Heard("warn of restart: Probing stopped after 3 failures in a row, and the last error is "
                              "one to act upon:\r\n" +
                              std::string(core.texts.ErrorDescription)),
                  c.warned);
        // Read before any answer is given, so a restart counted here was made by the core itself,
        // during the error action.
        EXPECT_EQ(Actions.restarts, c.restartsAtOnce);
        EXPECT_EQ(core.RestartWaiting(), c.waiting);
        // Returns true only where a warning is waiting. It also declines that warning, which
        // leaves nothing pending for the next row.
        EXPECT_EQ(front.AnswerRestartWarning(false), c.waiting) << "a warning up to answer";
        EXPECT_FALSE(core.RestartWaiting());
        front.notes.clear();
    }
}

// The user's work elsewhere: a window of its own with the keyboard in its field.
class UsersWork {
  public:
    // Making a window the foreground one and giving it the keyboard takes effect partly through
    // messages, so the queue is run until both have arrived. The test asserts the result for
    // itself before it relies on it.
    UsersWork()
    {
        window_ = CreateWindowExA(0, "Edit", "the user's work", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 120,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        SetForegroundWindow(window_);
        SetFocus(window_);
        PumpUntil([&] { return GetForegroundWindow() == window_ && GetFocus() == window_; });
    }
    ~UsersWork() { DestroyWindow(window_); }
    // The object owns its window, and a copy would destroy the same handle a second time.
    UsersWork(const UsersWork &) = delete;
    UsersWork &operator=(const UsersWork &) = delete;
    HWND window() const { return window_; }

  private:
    HWND window_ = nullptr;
};

// Starts each test one step short of the warning: restart switched on, the last error listed,
// three failures counted and no LastRestart stored. Warn() is then all it takes, unless a test
// changes one of these to see what follows.
class RestartWarning : public FailurePolicyInTheWindow {
  protected:
    void SetUp() override
    {
        FailurePolicyInTheWindow::SetUp();
        WriteSettings("[Special]\r\nRebootOnError=1\r\nErrorCodes=10060 \r\n");
        ProbeCoreSteps(App.core).DescribeWinsockError(10060);
        App.core.counters.FailureCount = 3;
    }

    // The error action of a Stop after three failures; the warning it shows, found by its caption.
    HWND Warn()
    {
        ProbeCoreSteps(App.core).RunErrorAction();
        // Looks among the top-level windows by caption and gives null when there is none, so the
        // result tells both that a warning came up and that it did not.
        return FindWindowA(nullptr, kRestartWarningCaption);
    }

    bool CountdownShows(HWND warning, const std::string &text)
    {
        return PumpUntil([&] { return ControlText(warning, IDC_RESTARTWARN_COUNTDOWN) == text; });
    }

    // The warning on show for ms more, its timer's turns coming every quarter of a second (each
    // turn handed to it at once, as its timer would); ends early when the warning ends.
    void ShownFor(HWND warning, DWORD ms)
    {
        for (DWORD done = 0; done < ms && IsWindow(warning);) {
            // No step is longer than 250 ms, because the warning credits a longer gap between
            // turns with only a quarter of a second. The last step takes the remainder: 19999 ms
            // is 79 steps of 250 and one of 249.
            DWORD step = ms - done < 250 ? ms - done : 250;
            Seen.tick += step;
            done += step;
            SendMessageA(warning, WM_TIMER, 1, 0);
        }
    }
    std::string Countdown(HWND warning) { return ControlText(warning, IDC_RESTARTWARN_COUNTDOWN); }
};

TEST_F(RestartWarning, CountsDownOnTopWithoutTakingTheFocusThenRestarts)
{
    // Made before the warning, so that there is a foreground and a keyboard focus to lose. Both
    // are compared again near the end of the countdown.
    UsersWork work;
    ASSERT_EQ(GetForegroundWindow(), work.window()) << "the user's work has the foreground to begin with";
    HWND warning = Warn();
    ASSERT_NE(warning, nullptr) << "no window captioned " << kRestartWarningCaption;
    EXPECT_EQ(warning, RestartWarningWindow());
    EXPECT_EQ(Actions.restarts, 0) << "not before the warning runs out";
    // The time is stored when the restart goes ahead and not when it is announced. Stored now, it
    // would block the next restart for an hour even if this one were cancelled.
    EXPECT_EQ(ReadSetting("Special", "LastRestart"), "<absent>") << "nor kept as made";
    EXPECT_TRUE(IsWindowVisible(warning));
    EXPECT_NE(GetWindowLongA(warning, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "on top of every window";
    EXPECT_EQ(GetWindow(warning, GW_OWNER), nullptr) << "shown whatever the main window does";
    EXPECT_NE(ControlText(warning, IDC_RESTARTWARN_WHAT).find("restart the computer"), std::string::npos);
    EXPECT_NE(ControlText(warning, IDC_RESTARTWARN_WHAT).find("without saving"), std::string::npos);
    const std::string why = ControlText(warning, IDC_RESTARTWARN_WHY);
    EXPECT_NE(why.find("3 failures in a row"), std::string::npos) << why;
    EXPECT_NE(why.find(App.core.texts.ErrorDescription), std::string::npos) << "the error that brought it: " << why;
    EXPECT_NE(why.find("#10060"), std::string::npos) << why;
    EXPECT_EQ(ControlText(warning, IDC_RESTARTWARN_COUNTDOWN), "Restarting in 30 seconds.");
    EXPECT_EQ(ControlText(warning, IDC_RESTARTWARN_NOW), "Restart now");
    EXPECT_EQ(ControlText(warning, IDC_RESTARTWARN_CANCEL), "Cancel restart");

    // The countdown reads the time off the millisecond clock at each turn of its timer.
    ShownFor(warning, 500);
    // The seconds left are rounded up: 29.5 shows as 30, exactly 29 as 29. In the same way 29.999
    // seconds on show leave one millisecond, which still reads as 1 second, so that the text does
    // not reach 0 before the restart.
    EXPECT_EQ(Countdown(warning), "Restarting in 30 seconds.") << "half a second in: 30 seconds still to come";
    ShownFor(warning, 500);
    EXPECT_EQ(Countdown(warning), "Restarting in 29 seconds.") << "a second in";
    ShownFor(warning, 9000);
    EXPECT_EQ(Countdown(warning), "Restarting in 20 seconds.");
    ShownFor(warning, 19999);
    EXPECT_EQ(Countdown(warning), "Restarting in 1 second.") << "the last second is shown whole";
    EXPECT_EQ(Actions.restarts, 0) << "not a moment early";
    EXPECT_TRUE(IsWindow(warning));
    EXPECT_EQ(GetForegroundWindow(), work.window()) << "the warning took the foreground";
    EXPECT_EQ(GetFocus(), work.window()) << "the warning took the keyboard";

    Seen.tick += 1;  // the window's own timer takes the last turn
    EXPECT_TRUE(PumpUntil([&] { return Actions.restarts == 1; })) << "at 0 the restart goes ahead";
    EXPECT_FALSE(IsWindow(warning));
    EXPECT_EQ(RestartWarningWindow(), nullptr);
    EXPECT_NE(ReadSetting("Special", "LastRestart"), "<absent>") << "the hour's guard keeps the time";
    EXPECT_FALSE(App.core.RestartWaiting());
}

TEST_F(RestartWarning, RestartNowRestartsAtOnce)
{
    HWND warning = Warn();
    ASSERT_NE(warning, nullptr);
    SendMessageA(GetDlgItem(warning, IDC_RESTARTWARN_NOW), BM_CLICK, 0, 0);
    EXPECT_EQ(Actions.restarts, 1);
    EXPECT_FALSE(IsWindow(warning));
    // The restart was made by the click, which ends the waiting. A second go-ahead, such as a
    // click already on its way, must find nothing to do.
    App.core.GoAheadWithRestart();
    EXPECT_EQ(Actions.restarts, 1) << "an answer with no warning waiting does nothing";
}

TEST_F(RestartWarning, CancelledNoRestartAndTheResultsSaySo)
{
    // The lambdas use the window member at the time they run, so each acts on the dialog its own
    // row has opened and not on the one from SetUp.
    struct Case {
        const char *label;
        std::function<void(HWND warning)> cancel;
        bool resultsSayCancelled;  // Go's banner follows at once
    } cases[] = {
        {"Cancel restart",
         [](HWND warning) { SendMessageA(GetDlgItem(warning, IDC_RESTARTWARN_CANCEL), BM_CLICK, 0, 0); }, true},
        {"the close box", [](HWND warning) { SendMessageA(warning, WM_SYSCOMMAND, SC_CLOSE, 0); }, true},
        // Keys come through the main window's loop, which knows only its own dialog.
        {"Esc in the warning",
         [&](HWND warning) {
             PostMessageA(GetDlgItem(warning, IDC_RESTARTWARN_NOW), WM_KEYDOWN, VK_ESCAPE, 1);
             HandOnAsTheModalLoop(window);
         },
         true},
        {"Enter in the warning: Cancel restart is the default",
         [&](HWND warning) {
             PostMessageA(GetDlgItem(warning, IDC_RESTARTWARN_NOW), WM_KEYDOWN, VK_RETURN, 1);
             HandOnAsTheModalLoop(window);
         },
         true},
        // Go probes at once: a host that answers, so that its own probe counts no failure.
        {"Go during the countdown",
         [&](HWND) {
             SetDlgItemTextA(window, IDC_TETHER_HOST, "127.0.0.1");
             SendMessageA(window, WM_COMMAND, IDC_TETHER_GO, 0);
         },
         false},
        {"Exit during the countdown", [&](HWND) { SendMessageA(window, WM_COMMAND, IDC_TETHER_EXIT, 0); }, true},
    };
    // Listening before the Go row runs. A refused probe would raise the failure count to 1 and
    // break the check that cancelling set it to 0.
    LoopbackServer www(80, CloseAtOnce());
    REQUIRE_LISTENING(www);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Actions = ActionLog{};
        window = OpenMainDialog();
        App.settings.StopErrorCount = 3;
        App.settings.LogErrors = 1;
        WriteSettings("[Special]\r\nRebootOnError=1\r\nErrorCodes=10060 \r\n");
        // The log file outlives a row, and an old "Restart cancelled." in it would satisfy the
        // search below.
        DeleteFileA((directory + "\\tether.err").c_str());
        ProbeCoreSteps(App.core).DescribeWinsockError(10060);
        App.core.counters.FailureCount = 3;
        HWND warning = Warn();
        ASSERT_NE(warning, nullptr);
        ShownFor(warning, 5000);
        ASSERT_EQ(Countdown(warning), "Restarting in 25 seconds.");
        c.cancel(warning);
        DrainMessages();
        EXPECT_FALSE(IsWindow(warning));
        EXPECT_FALSE(App.core.RestartWaiting());
        if (c.resultsSayCancelled) {
            // Compared in full, so that the cancelling is told once and stands above what was
            // there before.
            EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), "Restart cancelled.\r\nRotating to next host\r\n");
            EXPECT_NE(ReadFileBytes(directory + "\\tether.err").find("Restart cancelled."), std::string::npos);
        }
        EXPECT_EQ(App.core.counters.FailureCount, 0) << "the failures that brought it are forgiven";
        EXPECT_EQ(App.core.counters.StartFailureCount, 0);
        // Long past the warning's end: nothing comes back, not even at the next Stop.
        Seen.tick += 60000;
        DrainMessages();
        // The core is called directly, as by an answer that comes too late. With no restart
        // waiting it must not make one.
        App.core.GoAheadWithRestart();
        // The counts were cleared by the cancelling, so the stop count of 3 is not reached and the
        // action is not due again until three new failures have come.
        ProbeCoreSteps(App.core).RunErrorAction();
        EXPECT_EQ(FindWindowA(nullptr, kRestartWarningCaption), nullptr) << "warned again";
        CancelRestartWarning();
        EXPECT_EQ(Actions.restarts, 0);
        EXPECT_EQ(ReadSetting("Special", "LastRestart"), "<absent>") << "a restart not made is not kept";
        // Go leaves its probe timer running, and a later turn of it would start probes in the
        // middle of another row.
        KillTimer(window, App.probeTimer);
    }
}

TEST_F(RestartWarning, AStopDuringTheCountdownLeavesItRunning)
{
    HWND warning = Warn();
    ASSERT_NE(warning, nullptr);
    ShownFor(warning, 10000);
    ASSERT_EQ(Countdown(warning), "Restarting in 20 seconds.");
    // Stopped already, the user's Stop does nothing; the error action, run again with the counts
    // as they were, keeps the warning on show.
    SendMessageA(window, WM_COMMAND, IDC_TETHER_STOP, 0);
    DrainMessages();
    // The counts still stand at 3 and the action is due again, but a restart is already waiting. A
    // second warning, or a countdown set back to 30, would put the restart off with each Stop.
    ProbeCoreSteps(App.core).RunErrorAction();
    EXPECT_EQ(FindWindowA(nullptr, kRestartWarningCaption), warning) << "one warning, the same";
    EXPECT_EQ(Countdown(warning), "Restarting in 20 seconds.") << "not counted afresh";
    // 10 seconds before and 20 now make the full 30. Had the countdown begun again, 10 seconds
    // would be left and no restart would have been made.
    ShownFor(warning, 20000);
    EXPECT_EQ(Actions.restarts, 1);
}

// A restart whose time the settings file would not keep is not made: the next start could not tell
// it was restarted, and restart again at once.
TEST_F(RestartWarning, NoRestartWhenItsTimeCannotBeKept)
{
    HWND warning = Warn();
    ASSERT_NE(warning, nullptr);
    App.settings.LogErrors = 1;
    DeleteFileA((directory + "\\tether.err").c_str());
    const std::string file = SettingsPath();
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
    // Wine run as root writes a read-only file all the same; another program holding the file open
    // without sharing writes refuses them as the attribute does for everyone else.
    unique_hfile held;
    // The first open only asks whether the file can be written in spite of its attribute. Its
    // temporary handle closes at the end of the condition, before the second open; that one shares
    // reading alone and would fail while a writer is still there.
    if (unique_hfile(CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr)))
        held.reset(CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ShownFor(warning, 30000);
    // Released, and the attribute reset, before the settings are read back below and before the
    // test's clean-up needs to change or delete the file.
    held.reset();
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(IsWindow(warning)) << "the warning ran out";
    EXPECT_EQ(Actions.restarts, 0);
    const std::string notKept =
        "Restart not made: its time could not be kept in the settings file. Probing stays stopped.";
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS).rfind(notKept, 0), 0u) << ControlText(window, IDC_TETHER_RESULTS);
    EXPECT_NE(ReadFileBytes(directory + "\\tether.err").find(notKept), std::string::npos) << "logged";
    EXPECT_EQ(ReadSetting("Special", "LastRestart"), "<absent>");
}

// A sleep during the countdown ends the restart: opened again, the computer shows no warning that
// ran out unseen, and makes no restart. Announced by the power message, or found from the
// countdown's own turns; a short gap, which might be a short sleep, counts only one second.
TEST_F(RestartWarning, ASleepDuringTheCountdownCancelsTheRestart)
{
    const std::string cancelled = "Restart cancelled: the computer went to sleep.";
    struct Case {
        const char *label;
        int logErrors;
        std::function<void(HWND window, HWND warning)> sleep;
    } cases[] = {
        {"announced, woken from by the power messages", 1,
         [](HWND main, HWND) {
             // Both power messages are posted and the queue is drained after each, so the sleep is
             // handled in full before the clock jumps and the wake arrives.
             PostMessageA(main, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
             DrainMessages();
             Seen.tick += 3600000;
             PostMessageA(main, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
             DrainMessages();
         }},
        {"announced, errors not logged", 0,
         [](HWND main, HWND) {
             PostMessageA(main, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
             DrainMessages();
             Seen.tick += 60000;
             PostMessageA(main, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
             DrainMessages();
         }},
        {"no power message: a turn of the countdown 31 seconds after the one before", 1,
         [](HWND, HWND warning) {
             // One second past the limit: a gap of 31 seconds between two turns is taken for a
             // sleep, while the test after this one shows that 30 seconds is not.
             Seen.tick += 31000;
             SendMessageA(warning, WM_TIMER, 1, 0);
         }},
        {"no power message: hours", 1,
         [](HWND, HWND warning) {
             Seen.tick += 8 * 3600000;
             SendMessageA(warning, WM_TIMER, 1, 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Actions = ActionLog{};
        window = OpenMainDialog();
        App.settings.StopErrorCount = 3;
        App.settings.LogErrors = c.logErrors;
        WriteSettings("[Special]\r\nRebootOnError=1\r\nErrorCodes=10060 \r\n");
        DeleteFileA((directory + "\\tether.err").c_str());
        ProbeCoreSteps(App.core).DescribeWinsockError(10060);
        App.core.counters.FailureCount = 3;
        // Both counts are raised so that the zeros checked after the wake are the work of the
        // sleep and were not there from the start.
        App.core.counters.StartFailureCount = 3;
        HWND warning = Warn();
        ASSERT_NE(warning, nullptr);
        // Only 5 seconds remain before the sleep, far less than each of the gaps. If the time
        // asleep were counted, the warning would run out and restart the computer at the wake.
        ShownFor(warning, 25000);
        ASSERT_EQ(Countdown(warning), "Restarting in 5 seconds.");
        c.sleep(window, warning);
        EXPECT_FALSE(IsWindow(warning)) << "the warning goes with the sleep";
        EXPECT_EQ(RestartWarningWindow(), nullptr);
        EXPECT_FALSE(App.core.RestartWaiting());
        EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS), cancelled + "\r\nRotating to next host\r\n");
        EXPECT_EQ(ReadFileBytes(directory + "\\tether.err").find(cancelled) != std::string::npos, c.logErrors != 0);
        EXPECT_EQ(App.core.counters.FailureCount, 0) << "the counts start again at the wake";
        EXPECT_EQ(App.core.counters.StartFailureCount, 0);
        Seen.tick += 60000;
        DrainMessages();
        App.core.GoAheadWithRestart();
        EXPECT_EQ(Actions.restarts, 0);
        EXPECT_EQ(ReadSetting("Special", "LastRestart"), "<absent>");
    }
}

// A late turn counts one turn's time: it may follow a short sleep no one told of.
TEST_F(RestartWarning, ALateTurnCountsOnlyAQuarterOfASecondOfTheWarning)
{
    HWND warning = Warn();
    ASSERT_NE(warning, nullptr);
    ShownFor(warning, 5000);
    // The gap of 30 seconds is credited as 0.25, which makes 5.25 seconds on show. 24.75 are left,
    // and rounding up shows 25.
    Seen.tick += 30000;  // perhaps a short sleep, perhaps a machine stuck
    SendMessageA(warning, WM_TIMER, 1, 0);
    ASSERT_TRUE(IsWindow(warning)) << "30 seconds is not yet a sleep";
    EXPECT_EQ(Countdown(warning), "Restarting in 25 seconds.") << "5.25 seconds counted";
    // Turns a full second apart are late as well, and each counts 0.25: three of them bring 5.25
    // to 6, and 24 seconds are left.
    for (int turn = 0; turn < 3; ++turn) {
        Seen.tick += 1000;
        SendMessageA(warning, WM_TIMER, 1, 0);
    }
    EXPECT_EQ(Countdown(warning), "Restarting in 24 seconds.") << "6 seconds counted";
    // 6 and 23.75 make 29.75 seconds, so the last quarter is still to come. One more turn of 250
    // ms completes the 30 and the restart follows.
    ShownFor(warning, 23750);
    EXPECT_EQ(Countdown(warning), "Restarting in 1 second.");
    EXPECT_EQ(Actions.restarts, 0) << "not before 30 seconds surely on show";
    ShownFor(warning, 250);
    EXPECT_EQ(Actions.restarts, 1);
}

// The guard let the warning come up because no restart was stored. Up to 30 seconds pass before
// the restart is made, and the settings file may change in that time, so the stored time has to be
// read again just before.
TEST_F(RestartWarning, TheHoursGuardIsAskedAgainAtTheEnd)
{
    HWND warning = Warn();
    ASSERT_NE(warning, nullptr);
    // Another copy of the program restarted for errors meanwhile.
    WritePrivateProfileStringA("Special", "LastRestart", std::to_string(SecondsSince1970()).c_str(), "TETHER.INI");
    // Even an express "Restart now" does not get past the guard: LastRestart is now a moment old,
    // and Results gives the usual reason.
    SendMessageA(GetDlgItem(warning, IDC_RESTARTWARN_NOW), BM_CLICK, 0, 0);
    EXPECT_EQ(Actions.restarts, 0);
    EXPECT_EQ(ControlText(window, IDC_TETHER_RESULTS).rfind("Restart not made: the computer was restarted", 0), 0u);
}

// The failure Stop restores a window hidden in the notification area before its action: the
// warning is told there too, where the user was looking.
TEST_F(RestartWarning, AFailureStopOfAHiddenWindowTellsTheRestartInTheTray)
{
    // The code listed is 10061, a refused connection, which is what a probe of this computer gets
    // when nothing listens. The failures that stop the probing are thus real ones, and they match
    // the list.
    WriteSettings("[Special]\r\nStopErrorCount=3\r\nRebootOnError=1\r\nErrorCodes=10061 \r\n"
                  "[Default]\r\nHost=127.0.0.1\r\nHostList=\r\nInterval=20\r\nGoMin=0\r\nService=Knock\r\n");
    window = OpenMainDialog();
    App.notify = false;                  // the link's own balloons aside
    ASSERT_TRUE(GoAndItsProbe(window));  // the first failure
    ASSERT_FALSE(IsWindowVisible(window)) << "hidden in the notification area at Go";
    // Cleared after the window has gone to the notification area, so the calls looked at below
    // come from the remaining probes and the Stop.
    Seen.tray.clear();
    for (int probe = 1; probe < 3; ++probe)
        ASSERT_TRUE(ProbeOnce(window));
    DrainMessages();
    ASSERT_FALSE(App.core.Probing());
    EXPECT_TRUE(IsWindowVisible(window)) << "Stop brings the window back";
    HWND warning = RestartWarningWindow();
    ASSERT_NE(warning, nullptr);
    std::vector<std::string> balloons;
    // A balloon call with an empty title is one that takes a balloon away, so the calls counted
    // here are those that show something.
    for (const SeamLog::TrayCall &call : Seen.tray)
        if ((call.data.uFlags & NIF_INFO) != 0 && call.data.szInfoTitle[0] != 0)
            balloons.push_back(call.data.szInfoTitle);
    EXPECT_EQ(balloons, std::vector<std::string>{kRestartWarningCaption});
    EXPECT_FALSE(App.hiddenUntilStop) << "for that Stop alone";
    SendMessageA(GetDlgItem(warning, IDC_RESTARTWARN_CANCEL), BM_CLICK, 0, 0);
    EXPECT_EQ(Actions.restarts, 0);
}

// The balloon is for a user who cannot see the main window. With the window on show the warning
// itself is enough and the tray must stay quiet; hidden, there is one balloon, and it goes when
// the warning goes.
TEST_F(RestartWarning, WhileTheWindowIsHiddenTheTrayIconSaysItToo)
{
    struct Case {
        const char *label;
        bool hidden;
    } cases[] = {{"hidden in the notification area", true}, {"the window on show", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        window = OpenMainDialog();
        App.settings.StopErrorCount = 3;
        ProbeCoreSteps(App.core).DescribeWinsockError(10060);
        App.core.counters.FailureCount = 3;
        // Minimizing hides the window and brings the icon with it. In the other row the icon is
        // added by hand, so that the missing balloon is due to the visible window and not to a
        // missing icon.
        if (c.hidden)
            SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        else
            NotifyTray(App, NIM_ADD);  // the icon is there, but so is the window
        ASSERT_EQ(IsWindowVisible(window) == FALSE, c.hidden);
        Seen.tray.clear();
        HWND warning = Warn();
        ASSERT_NE(warning, nullptr);
        std::vector<SeamLog::TrayCall> balloons;
        for (const SeamLog::TrayCall &call : Seen.tray)
            if (call.data.uFlags & NIF_INFO)
                balloons.push_back(call);
        if (!c.hidden) {
            EXPECT_TRUE(balloons.empty());
            // This row ends here, so its warning has to be taken down on the way out; the other
            // row ends it by clicking Cancel.
            CancelRestartWarning();
            continue;
        }
        ASSERT_EQ(balloons.size(), 1u);
        const NOTIFYICONDATAA &balloon = balloons[0].data;
        EXPECT_EQ(balloons[0].action, static_cast<DWORD>(NIM_MODIFY));
        EXPECT_EQ(balloon.cbSize, static_cast<DWORD>(NOTIFYICONDATAA_V2_SIZE)) << "the form that carries a balloon";
        EXPECT_EQ(balloon.uID, kTrayIconId);
        EXPECT_EQ(balloon.uFlags, static_cast<UINT>(NIF_INFO)) << "the tip and icon are left as they are";
        EXPECT_STREQ(balloon.szInfoTitle, kRestartWarningCaption);
        const std::string text = balloon.szInfo;
        EXPECT_NE(text.find("restarts in 30 seconds"), std::string::npos) << text;
        EXPECT_NE(text.find("#10060"), std::string::npos) << "why, too: " << text;
        EXPECT_EQ(balloon.dwInfoFlags, static_cast<DWORD>(NIIF_WARNING));

        Seen.tray.clear();
        SendMessageA(GetDlgItem(warning, IDC_RESTARTWARN_CANCEL), BM_CLICK, 0, 0);
        // Balloon text set to nothing is how the shell is told to remove a balloon. Left up, it
        // would go on announcing a restart that has been cancelled.
        ASSERT_EQ(Seen.tray.size(), 1u) << "the balloon is taken away with the warning";
        EXPECT_EQ(Seen.tray[0].data.uFlags, static_cast<UINT>(NIF_INFO));
        EXPECT_STREQ(Seen.tray[0].data.szInfo, "");
    }
}

}  // namespace
