/*
 * Holds checks that compare what the program under test did with a ledger its driver kept, and
 * returns them as one ordered table. A check reads up to three sources: the ledger, the live state
 * (the App object and the main window's controls), and the files on disk. It answers with an empty
 * string when the promise is kept, else with a sentence quoting what was seen. The ledger must be
 * filled in for the step before the checks run, since several compare counts taken before the step
 * with the log as it is now. Checks change neither the ledger nor the program, so one result does
 * not depend on another.
 */
#include "tests/support/promises.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/restart_warning.h"
#include "common/text_rules.h"
#include "history/history_window.h"
#include "probe/probe_log.h"
#include "probe/route_trace.h"
#include "resources/resource.h"
#include "tests/support/harness.h"
#include "tests/support/peers.h"

namespace {

constexpr DWORD kWakeGraceMs = 10000;
constexpr const char kLinkDownTitle[] = "TetherPro32 - Link down";
constexpr const char kLinkBackTitle[] = "TetherPro32 - Link back";

std::string ErrorLogBytes() { return ReadFileBytes("tether.err"); }

std::string Results(HWND window) { return ControlText(window, IDC_TETHER_RESULTS); }

// --- the failure policy

std::string RestartOnlyAfterItsWarning(const PromiseLedger &ledger, HWND)
{
    // The seams judge the restart as it happens and put their findings in broken; only the first
    // one is reported here.
    return ledger.broken.empty() ? "" : ledger.broken.front();
}

std::string AUsersStopIsOnlyAStop(const PromiseLedger &ledger, HWND window)
{
    // An empty answer also means the promise does not apply: without a user's Stop in the step
    // there is nothing to compare.
    if (!ledger.userStop)
        return "";
    // rfind with position 0 is a prefix test. "Stopped:" opens the failure count's message, so a
    // user's Stop must not show it.
    if (Results(window).rfind("Stopped:", 0) == 0)
        return "the user's Stop says \"" + Results(window) + "\"";
    // The three counts are summed, so a single restart, launch or warning is enough to break the
    // promise.
    if (ledger.restartsThisStep + ledger.launchesThisStep + ledger.warningsThisStep != 0)
        return "the user's Stop ran the error action";
    // Both numbers count the whole log, so they differ exactly when the step changed the number of
    // failure Stops in it.
    if (FailureStopsLogged(ErrorLogBytes()) != ledger.failureStopsBefore)
        return "the user's Stop logged a failure Stop";
    return "";
}

std::string AnActionOncePerReachedCount(const PromiseLedger &ledger, HWND)
{
    // A restart is counted by its warning, not by restartsThisStep, so a warning in one step and
    // its restart in a later one are not taken for two actions.
    const int actions = ledger.launchesThisStep + ledger.warningsThisStep;
    // The log's total less the total before the step gives the step's own Stops: 3 now and 2
    // before is 1. A log emptied during the step can make this negative.
    const int stops = FailureStopsLogged(ErrorLogBytes()) - ledger.failureStopsBefore;
    if (actions > 1)
        return std::to_string(actions) + " actions in one step";
    // A negative difference is treated as no Stop. One launch with stops at 1 passes; one launch
    // with stops at 0 or -2 fails.
    if (actions > (stops > 0 ? stops : 0))
        return "an action with no failure Stop logged before it";
    return "";
}

// --- the host

std::string TheHostProbedIsTheHostTyped(const PromiseLedger &ledger, HWND)
{
    // The probed name is compared with the first 79 characters of the typed one: a typed name of
    // 100 characters must be probed as its first 79, and a shorter one exactly as it stands.
    for (const auto &probe : ledger.probedHosts)
        if (probe.first.substr(0, 79) != probe.second)
            return "probed \"" + probe.second + "\" where the user typed \"" + probe.first + "\"";
    // An empty boxAfterGo means the step had no Go, so neither this test nor the one on the saved
    // setting applies.
    if (!ledger.boxAfterGo.empty() && ledger.boxAfterGo != ledger.boxBeforeGo)
        return "Go made the host box \"" + ledger.boxAfterGo + "\" of \"" + ledger.boxBeforeGo + "\"";
    if (!ledger.boxAfterGo.empty()) {
        const std::string saved = ReadSetting("Default", "Host");
        // The saved host may be shorter than the box's text but must be the beginning of it. An
        // empty setting is a prefix of any text, so it has to be refused separately.
        if (ledger.boxAfterGo.rfind(saved, 0) != 0 || saved.empty())
            return "Go saved Host=" + saved + " of \"" + ledger.boxAfterGo + "\"";
    }
    return "";
}

// --- the counters and the clock

int SecondsOf(const char *online)
{
    // Turns hours:minutes:seconds into seconds, "1:02:03" into 3723. Text without three numbers
    // gives -1, which no valid time can give, so the caller can tell it from zero.
    int hours = 0, minutes = 0, seconds = 0;
    if (sscanf(online, "%d:%d:%d", &hours, &minutes, &seconds) != 3)
        return -1;
    return hours * 3600 + minutes * 60 + seconds;
}

std::string TheCountersAgree(const PromiseLedger &, HWND window)
{
    const ProbeCounters &counters = App.core.counters;
    // Checked before the window's texts, so a core whose own counts are impossible is reported as
    // such and not as a display mismatch.
    if (counters.SentCount < 0 || counters.ReceivedCount < 0 || counters.ReceivedCount > counters.SentCount)
        return "sent " + std::to_string(counters.SentCount) + ", received " + std::to_string(counters.ReceivedCount);
    // Compared as text: the controls must hold plain decimal digits, without padding or
    // separators.
    if (ControlText(window, IDC_TETHER_SENT) != std::to_string(counters.SentCount) ||
        ControlText(window, IDC_TETHER_RECEIVED) != std::to_string(counters.ReceivedCount))
        return "the window shows sent " + ControlText(window, IDC_TETHER_SENT) + ", received " +
            ControlText(window, IDC_TETHER_RECEIVED);
    return "";
}

std::string TimeAsleepIsNoTimeOnLine(const PromiseLedger &ledger, HWND window)
{
    const int online = SecondsOf(App.core.texts.OnlineTime);
    // Must come before the cast to DWORD below, where -1 would turn into a huge number and be
    // reported as too much time on line.
    if (online < 0)
        return std::string("time on line \"") + App.core.texts.OnlineTime + "\"";
    // The division drops the part of a second, and one second more is allowed. With 5900 ms awake
    // the limit is 5 + 1, so 6 s on line passes and 7 s fails.
    if (ledger.baseTaken && static_cast<DWORD>(online) > ledger.awakeSinceBaseMs / 1000 + 1)
        return "time on line " + std::to_string(online) + " s of " + std::to_string(ledger.awakeSinceBaseMs / 1000) +
            " s awake";
    // The charge at $3.60 an hour: a tenth of a cent a second on line, as the last tick showed it.
    if (App.core.Probing()) {
        const std::string charge = ControlText(window, IDC_TETHER_CHARGE);
        // Skips the currency sign before reading the number. Text too short to hold a digit gives
        // -1, which the next test reports.
        const double shown = charge.size() > 1 ? atof(charge.c_str() + 1) : -1;
        // The margin of 0.011 covers rounding to whole cents and about a second of lag: for 100 s
        // on line the charge is 0.10, and anything from 0.089 to 0.111 passes.
        if (shown < 0 || shown > online * 0.001 + 0.011 || shown < online * 0.001 - 0.011)
            return "the charge " + charge + " for " + std::to_string(online) + " s on line";
    }
    return "";
}

std::string TheProbeAfterAWakeWaits(const PromiseLedger &ledger, HWND)
{
    // The waits were measured when the probes began; an entry in this list is already a breach,
    // and the first is quoted.
    if (ledger.probesTooSoonAfterAWake.empty())
        return "";
    return "a probe " + std::to_string(ledger.probesTooSoonAfterAWake.front()) + " ms after the wake";
}

// --- the link's notices

std::string ASleepIsNoOutage(const PromiseLedger &ledger, HWND)
{
    // Looks at the core after the step: a sleep must have cleared the down state by then, whatever
    // it was before.
    if (ledger.sleptThisStep && App.core.linkDown.down)
        return "the link still told down across a sleep";
    return "";
}

std::string AnOutageToldDownIsToldBack(const PromiseLedger &ledger, HWND)
{
    // toldDown is the ledger's view and linkDown.down the core's. They may part only when the
    // computer slept in the step, because a sleep ends an outage without a notice.
    if (ledger.toldDown && !App.core.linkDown.down && !ledger.sleptThisStep)
        return "told down, and the outage ended without a word";
    // The balloon says "Link back at <clock>, after <length> down.", the log's record "Link back at
    // <clock> after <length>": one clock and one length.
    const std::string log = ErrorLogBytes();
    const std::string lead = "Link back at ", middle = ", after ", end = " down.";
    for (const std::string &back : ledger.linkBackSaid) {
        const size_t after = back.find(middle);
        // The search result is tested before it is used in a sum, and the length test keeps the
        // middle and end pieces from overlapping, so the subtraction for the length below cannot
        // wrap round.
        if (back.rfind(lead, 0) != 0 || after == std::string::npos ||
            back.size() < after + middle.size() + end.size() ||
            back.compare(back.size() - end.size(), end.size(), end) != 0)
            return "the balloon said \"" + back + "\", not when and after how long the link came back";
        // "Link back at 10:15, after 3 min down." gives the clock "10:15" and the length "3 min",
        // and the record looked for is then "Link back at 10:15 after 3 min".
        const std::string clock = back.substr(lead.size(), after - lead.size());
        const std::string length = back.substr(after + middle.size(), back.size() - end.size() - after - middle.size());
        const std::string logged = AsLogged(lead + clock + " after " + length);
        std::string problem;
        // A layout problem found on the way is ignored here; the check of the log's layout reports
        // it.
        const std::vector<std::string> messages = LoggedMessages(log, problem);
        // The record is demanded only with error logging on and at least one "Link back" in the
        // log, as a log emptied since the balloon has nothing to compare.
        if (App.settings.LogErrors != 0 && log.find("Link back") != std::string::npos &&
            std::find(messages.begin(), messages.end(), logged) == messages.end())
            return "the balloon said \"" + back + "\", the log another clock or length";
    }
    return "";
}

// --- the files

std::string TheErrorLogKeepsItsLayout(const PromiseLedger &, HWND)
{
    const std::string log = ErrorLogBytes();
    std::string problem;
    // Called only for the problem it reports; the messages themselves are not used.
    LoggedMessages(log, problem);
    if (!problem.empty())
        return problem;
    // The address line must start on a line of its own, so the two bytes before it have to be CR
    // LF. The test for at below 2 comes first, since the comparison would otherwise start before
    // the log's beginning.
    for (size_t at = log.find("my current IP address is"); at != std::string::npos;
         at = log.find("my current IP address is", at + 1))
        if (at < 2 || log.compare(at - 2, 2, "\r\n") != 0)
            return "a record's \"my current IP address is\" runs on from its message: \"" +
                log.substr(at > 40 ? at - 40 : 0, 70) + "\"";
    return "";
}

std::string TheProbeLogsRowsAreWholeDatedInOrder(const PromiseLedger &ledger, HWND)
{
    for (const std::wstring &path : ledger.probeLogFiles) {
        const std::string bytes = ReadFileBytes(path);
        // A day file that is empty breaks nothing; the walk may never have written that day.
        if (bytes.empty())
            continue;
        const size_t slash = path.find_last_of(L'\\');
        // Without a backslash find_last_of gives npos, and npos + 1 is 0, so the whole path is
        // taken as the name.
        const std::wstring name = path.substr(slash + 1);
        int year = 0, month = 0, day = 0;
        swscanf(name.c_str(), L"%d-%d-%d", &year, &month, &day);
        // Starts again for each file, so order is checked within a day and not from one day file
        // to the next.
        uint64_t last = 0;
        size_t start = 0;
        bool header = true;
        while (start < bytes.size()) {
            size_t end = bytes.find('\n', start);
            // A row cut short has no line feed, so a partly written last row is caught here before
            // it is parsed.
            if (end == std::string::npos)
                return "a row without its line end: \"" + bytes.substr(start) + "\"";
            std::string line = bytes.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            start = end + 1;
            // The first line of a file is passed over as the column header, but it too must have
            // its line end.
            if (header) {
                header = false;
                continue;
            }
            ProbeLogRow row;
            RouteHop hop;
            // A line may be a probe's row or a hop of a route. Both parsers store the moment in
            // row.record.when, so the order test below works for either.
            if (!ParseProbeLogLine(line.c_str(), line.size(), &row) &&
                !ParseRouteHopLine(line.c_str(), line.size(), &row.record.when, &hop))
                return "a row the log cannot read: \"" + line + "\"";
            // The second column is the local moment: its date names the file.
            const size_t comma = line.find(',');
            char date[16];
            FormatText(date, sizeof date, "%04d-%02d-%02d", year, month, day);
            // Ten characters are the length of a date such as 2031-04-09. In the file
            // 2031-04-09.csv, a row whose second column begins 2031-04-10 fails.
            if (comma == std::string::npos || line.compare(comma + 1, 10, date) != 0)
                return "a row of another day in " + std::string(date) + ".csv: \"" + line + "\"";
            // Times are in steps of 100 ns, so the allowance is 60 seconds. A row may be that much
            // older than the newest one before it, unless the clock was set back.
            if (!ledger.clockSetBack && row.record.when + 10000000ULL * 60 < last)
                return "a row out of order: \"" + line + "\"";
            // Keeps the newest time, not the previous row's, so small steps back cannot add up:
            // after rows at 100 s and 50 s, one at 30 s is still measured against 100 s and fails.
            if (row.record.when > last)
                last = row.record.when;
        }
    }
    return "";
}

std::string TheOpenHistoryShowsWhatAReopenedOneShows(const PromiseLedger &ledger, HWND)
{
    // Two empty lists, as when the step made no comparison, are equal and pass.
    if (ledger.historyOpenRows == ledger.historyReopenedRows)
        return "";
    const size_t open = ledger.historyOpenRows.size(), reopened = ledger.historyReopenedRows.size();
    for (size_t i = 0; i < open || i < reopened; ++i) {
        const std::string a = i < open ? ledger.historyOpenRows[i] : "<none>";
        const std::string b = i < reopened ? ledger.historyReopenedRows[i] : "<none>";
        if (a != b)
            return "the open window's row " + std::to_string(i) + " \"" + a + "\", reopened \"" + b + "\"";
    }
    return "";
}

bool IsAnAddress(const std::string &text)
{
    // The program's words for an address it does not know count as addresses, and so does an empty
    // file.
    if (text.empty() || text == "Unknown" || text == "Local IP Unknown")
        return true;
    int parts[4];
    char tail = 0;
    return sscanf(text.c_str(), "%d.%d.%d.%d%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) == 4;
}

std::string TheIpFileIsOnlyAnIpFile(const PromiseLedger &ledger, HWND)
{
    // A file that does not exist is no breach; only what an existing one holds is judged.
    if (!ledger.ipFilePath.empty() && FileExists(ledger.ipFilePath)) {
        const std::string held = ReadFileBytes(ledger.ipFilePath);
        if (!IsAnAddress(held))
            return "the IP file holds \"" + held + "\"";
    }
    // The bytes are compared whole, so even a changed line end in a user's file is reported.
    for (const auto &file : ledger.othersFiles)
        if (ReadFileBytes(file.first) != file.second)
            return file.first + " was changed";
    return "";
}

std::string ACancelledDialogChangesNothing(const PromiseLedger &ledger, HWND)
{
    if (ledger.optionsCancelled && ledger.stopCountAfterCancel != ledger.stopCountBeforeCancel)
        return "Cancel put Errors before action " + std::to_string(ledger.stopCountAfterCancel) + " in force";
    return "";
}

std::string TheWindowShowsItsState(const PromiseLedger &, HWND window)
{
    const bool probing = App.core.Probing();
    // IsWindowEnabled returns any nonzero value for enabled, so it is compared with FALSE before
    // being set against a bool. Go must be the opposite of probing, and Stop the same as it.
    if ((IsWindowEnabled(GetDlgItem(window, IDC_TETHER_GO)) != FALSE) == probing ||
        (IsWindowEnabled(GetDlgItem(window, IDC_TETHER_STOP)) != FALSE) != probing)
        return probing ? "probing, with Go enabled or Stop disabled" : "stopped, with Go disabled or Stop enabled";
    // Fails both ways: a warning window with no restart waiting, and a waiting restart with no
    // window.
    if ((RestartWarningWindow() != nullptr) != App.core.RestartWaiting())
        return "the restart warning and the core disagree";
    return "";
}

// --- the notification-area icon

std::string TheTrayMenuOpensOnceWithItsItemsAsTheButtons(const PromiseLedger &ledger, HWND)
{
    if (!ledger.trayMenuClicked)
        return "";
    if (ledger.trayMenuOpens != 1)
        return "a right click opened the menu " + std::to_string(ledger.trayMenuOpens) + " times";
    for (const TrayMenuItem &item : ledger.trayMenuItems) {
        // Items need the window to take input, and Go and Stop also need their own button. With a
        // dialog open, goOn true and windowTakesInput false, Go is expected off; the item that
        // shows the window is always expected on.
        bool on = ledger.windowTakesInput;
        if (item.id == IDM_TETHER_SHOW)
            on = true;
        else if (item.id == IDC_TETHER_GO)
            on = on && ledger.goOn;
        else if (item.id == IDC_TETHER_STOP)
            on = on && ledger.stopOn;
        if (item.enabled != on)
            return "\"" + item.text + "\" " + (item.enabled ? "on" : "off") + " where its button is " +
                (on ? "on" : "off");
        // Fails both for a wrong item marked as default and for the show item not marked.
        if (item.isDefault != (item.id == IDM_TETHER_SHOW))
            return "\"" + item.text + "\" " + (item.isDefault ? "is" : "is not") + " the default";
    }
    // The number of items is tested last, so a wrong item is named before a wrong total. A new
    // menu item needs this number changed.
    return ledger.trayMenuItems.size() == 7 ? "" : std::to_string(ledger.trayMenuItems.size()) + " items";
}

std::string TheWindowAnswersWithinItsBound(const PromiseLedger &ledger, HWND)
{
    // The bound itself still passes: 2000 ms is kept, anything above is broken.
    if (ledger.unansweredMs <= kAnswerBoundMs)
        return "";
    char said[200];
    FormatText(said, sizeof said, "no look at its messages for %.0f ms, in %s", ledger.unansweredMs,
               ledger.unansweredIn.c_str());
    return said;
}

std::string TheFirstHidingIsToldOnce(const PromiseLedger &ledger, HWND)
{
    if (ledger.hintsGiven > 1)
        return "told where the window went " + std::to_string(ledger.hintsGiven) + " times";
    // No hint is required until the window has hidden, so a run that never hides it passes with
    // zero.
    if (ledger.hidInTray && ledger.hintsGiven == 0)
        return "hidden in the notification area, and never told so";
    return "";
}

// --- where the link broke

// Each trace's record follows the outage it traced, told as ever ("Link down since ..."); a trace
// that cannot be made is said once a run for each reason, in those words.
std::string ATraceFollowsItsOutageAndARefusalIsSaidOnce(const PromiseLedger &, HWND)
{
    std::string problem;
    const std::vector<std::string> messages = LoggedMessages(ErrorLogBytes(), problem);
    // Set by the first outage told and never cleared: the rule is that some outage stands earlier
    // in the log, not that each trace has one of its own.
    bool toldDown = false;
    std::vector<std::string> refusals;
    for (const std::string &message : messages) {
        if (message.rfind("Link down since ", 0) == 0)
            toldDown = true;
        const bool where = message.rfind("Where it broke: ", 0) == 0;
        const size_t cannot = message.find(" cannot be traced: ");
        // Both the opening and the phrase are needed, so a message that merely mentions a route is
        // not taken for a refusal.
        const bool refused = message.rfind("The route to ", 0) == 0 && cannot != std::string::npos;
        if ((where || refused) && !toldDown)
            return "\"" + message + "\" with no outage told before it";
        if (!refused)
            continue;
        // The reason starts after the host's name, so the same refusal for two hosts counts as the
        // same reason. Trailing blanks and line ends are cut so that equal reasons compare equal.
        std::string why = message.substr(cannot);
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == ' '))
            why.pop_back();
        const std::string resolves = " no longer resolves";
        // The size test comes first because the subtraction in the next comparison would wrap
        // round for a shorter text.
        const bool knownWords = why == " cannot be traced: this account may not send ICMP echo" ||
            (why.size() > resolves.size() &&
             why.compare(why.size() - resolves.size(), resolves.size(), resolves) == 0) ||
            why.find("the system's ICMP calls failed") != std::string::npos;
        if (!knownWords)
            return "\"" + message + "\" says not why";
        // A failed lookup carries a name in its words, so these are all reduced to one key: two of
        // them in the log break the promise even when the names differ.
        const std::string reason = why.find("resolves") != std::string::npos ? "resolves" : why;
        if (std::find(refusals.begin(), refusals.end(), reason) != refusals.end())
            return "\"" + message + "\" said twice in a run";
        refusals.push_back(reason);
    }
    return "";
}

// A check runs only if it is listed here, and the name is what identifies the broken promise to
// the reader of a failure.
const std::vector<Promise> kPromises = {
    {"no restart without its full warning while awake", RestartOnlyAfterItsWarning},
    {"a Stop the user makes is only a Stop", AUsersStopIsOnlyAStop},
    {"an action runs once per reached count", AnActionOncePerReachedCount},
    {"the host probed is the host typed or chosen, as typed", TheHostProbedIsTheHostTyped},
    {"the counters agree with the window", TheCountersAgree},
    {"time asleep is never time on line, the charge follows it", TimeAsleepIsNoTimeOnLine},
    {"the probe after a wake waits for the link", TheProbeAfterAWakeWaits},
    {"time asleep is never an outage", ASleepIsNoOutage},
    {"every outage told down is told back, with one length", AnOutageToldDownIsToldBack},
    {"the error log's records keep their layout", TheErrorLogKeepsItsLayout},
    {"the probe log's rows are whole, dated, in order", TheProbeLogsRowsAreWholeDatedInOrder},
    {"the open history window shows what a reopened one shows", TheOpenHistoryShowsWhatAReopenedOneShows},
    {"the IP file is only an IP file; the user's files are never changed", TheIpFileIsOnlyAnIpFile},
    {"a cancelled options dialog changes nothing", ACancelledDialogChangesNothing},
    {"Go, Stop and the restart warning show the state", TheWindowShowsItsState},
    {"a right click opens the icon's menu once, its items as the buttons",
     TheTrayMenuOpensOnceWithItsItemsAsTheButtons},
    {"the first hiding in the notification area is told, once per user", TheFirstHidingIsToldOnce},
    {"the window answers within its bound at every step", TheWindowAnswersWithinItsBound},
    {"a trace follows its outage; one that cannot be made is said once", ATraceFollowsItsOutageAndARefusalIsSaidOnce},
};

}  // namespace

// The table is built during this file's static initialisation, so it must not be asked for from
// another file's static initialiser, which may run earlier.
const std::vector<Promise> &ThePromises() { return kPromises; }

int FailureStopsLogged(const std::string &log)
{
    int count = 0;
    // Takes the text from each "Stopped: " to its line's end, or to the log's end if no line feed
    // follows.
    for (size_t at = log.find("Stopped: "); at != std::string::npos; at = log.find("Stopped: ", at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Both phrases must be on the line, so a Stop for another cause is not counted. " failed
        // probe" fits one and several: "Stopped: 3 failed probes in a row reached Errors before
        // action." counts as 1.
        if (line.find(" failed probe") != std::string::npos &&
            line.find("reached Errors before action.") != std::string::npos)
            ++count;
    }
    return count;
}
