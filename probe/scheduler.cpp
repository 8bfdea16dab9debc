#include "probe/scheduler.h"

#include <winsock.h>
#include <windows.h>

#include "app/main_dialog.h"
#include "buttons/button_pressing.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "probe/engine.h"
#include "probe/probe_state.h"
#include "probe/services.h"
#include "report/failure_policy.h"
#include "resources/resource.h"

SchedulerState Schedule;

namespace {

// Due times are compared wrap-aware, so no gap may reach half the millisecond counter's range.
constexpr uint64_t kLongestGapMs = 0x7FFFFFFFu;

uint32_t GapMs(int64_t seconds)
{
    if (seconds <= 0)
        return 0;
    uint64_t ms = static_cast<uint64_t>(seconds) * 1000u;
    return static_cast<uint32_t>(ms > kLongestGapMs ? kLongestGapMs : ms);
}

// True once now has reached the due time. Judged from the tick before, which lies less than half the
// counter's range before the due time, it holds across the counter's wrap every 49.7 days and across
// a stop between two runs: taken from now alone, a due time passed more than 24.8 days ago would
// look like one still 24.8 days away.
bool Due(uint32_t now)
{
    int32_t remaining = static_cast<int32_t>(Schedule.NextProbeTick - Schedule.LastTickReading);
    return remaining <= 0 || now - Schedule.LastTickReading >= static_cast<uint32_t>(remaining);
}

void ShowNumber(int id, int32_t value)
{
    char text[16];
    FormatText(text, sizeof text, "%d", value);
    SetDlgItemTextA(App.MainWindow, id, text);
}

void ShowOnlineClock(uint32_t now)
{
    Schedule.ElapsedSeconds = (now - Schedule.OnlineStartTick) / 1000u;
    uint32_t hours = Schedule.ElapsedSeconds / 3600u;
    uint32_t minutes = (Schedule.ElapsedSeconds - hours * 3600u) / 60u;
    uint32_t seconds = Schedule.ElapsedSeconds - hours * 3600u - minutes * 60u;
    FormatText(Probe.OnlineTime, sizeof Probe.OnlineTime, "%1.2d:%1.2d:%1.2d", static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds));
    SetDlgItemTextA(App.MainWindow, IDC_TETHER_ONLINETIME, Probe.OnlineTime);
}

void ShowOnlineCharge()
{
    if (App.settings.RatePerSecond == 0.0f) {
        SetDlgItemTextA(App.MainWindow, IDC_TETHER_CHARGE, "$0.00");
        return;
    }
    Schedule.OnlineCharge = static_cast<float>(Schedule.ElapsedSeconds) * App.settings.RatePerSecond;
    char charge[64];  // the largest single-precision charge fits whole
    FormatText(charge, sizeof charge, "$%3.2f", static_cast<double>(Schedule.OnlineCharge));
    SetDlgItemTextA(App.MainWindow, IDC_TETHER_CHARGE, charge);
}

void SetNextDueTime(uint32_t now)
{
    int32_t offset = JitterTable[Schedule.JitterIndex];
    int64_t next = static_cast<int64_t>(App.settings.Interval) + (Schedule.JitterAdd ? offset : -offset);
    Schedule.NextProbeTick = now + GapMs(next);
    Schedule.JitterAdd = !Schedule.JitterAdd;
    if (++Schedule.JitterIndex >= 11)
        Schedule.JitterIndex = 0;
}

bool Selected(int radio) { return IsDlgButtonChecked(App.MainWindow, radio) == BST_CHECKED; }

// WWW on the first probe and every fifth, else the first selected radio in this order.
bool ChooseService(Service &service)
{
    if (Probe.counters.SentCount % 5 == 0 || Selected(IDC_TETHER_WWW)) {
        service = WWW;
        return true;
    }
    const struct {
        int radio;
        Service service;
    } order[] = {{IDC_TETHER_KNOCK, Knock}, {IDC_TETHER_FINGER, Finger}, {IDC_TETHER_DAYTIME, DayTime},
                 {IDC_TETHER_TIME, Time},   {IDC_TETHER_QUOTE, Quote},   {IDC_TETHER_USERS, Users}};
    for (const auto &choice : order)
        if (Selected(choice.radio)) {
            service = choice.service;
            return true;
        }
    return false;
}

bool AnyProbeOpen()
{
    for (bool flag : Probe.state.active)
        if (flag)
            return true;
    return false;
}

void ProbeService(Service service, const char *host)
{
    if (Probe.state.active[service]) {
        CloseServiceProbe(service);  // still open from last time: only close it now
        return;
    }
    // A WWW probe due while another service's probe is open would orphan that socket.
    if (AnyProbeOpen())
        CloseProbe(Probe.state.probeSocket);
    if (!StartServiceProbe(service, host)) {
        CountStartFailure();
        return;
    }
    Probe.state.active[service] = true;
    ShowNumber(IDC_TETHER_SENT, ++Probe.counters.SentCount);
    if (service == Knock || service == WWW)
        ShowNumber(IDC_TETHER_RECEIVED, ++Probe.counters.ReceivedCount);
    Probe.counters.StartFailureCount = 0;
}

void ActOnCounts()
{
    const ProbeSettings &settings = App.settings;
    int32_t sent = Probe.counters.SentCount;
    if (sent == settings.GoMin) {
        ShowWindow(App.MainWindow, SW_HIDE);
        NotifyTray(App.MainWindow, NIM_ADD);
    }
    if (settings.Alarm != 0 && sent == settings.Alarm) {
        NotifyTray(App.MainWindow, NIM_DELETE);
        ShowWindow(App.MainWindow, SW_SHOWNORMAL);
        Platform.MessageBeep(0xFFFFFFFF);
    }
    if (settings.StopValue != 0 && sent == settings.StopValue && settings.AutoStop != 0) {
        NotifyTray(App.MainWindow, NIM_DELETE);
        ShowWindow(App.MainWindow, SW_SHOWNORMAL);
        Platform.MessageBeep(0xFFFFFFFF);
        // Closed now, the probe just started cannot show its progress after the stop message: a
        // dotted address's completion is queued ahead of the Stop.
        CloseProbeForStop();
        PostMessageA(App.MainWindow, WM_COMMAND, IDC_TETHER_STOP, 0);
        CopyField(Probe.StatusText, "Stopped as ordered..");
        SetDlgItemTextA(App.MainWindow, IDC_TETHER_RESULTS, Probe.StatusText);
    }
}

}  // namespace

void ProbeTick()
{
    if (ListedButtonsDue(Platform.GetTickCount()))
        PressListedButtons();

    if (Schedule.OnlineStartTick == 0) {
        Schedule.OnlineStartTick = Platform.GetTickCount();
        Schedule.NextProbeTick = Schedule.OnlineStartTick + GapMs(App.settings.Interval);
        Schedule.LastTickReading = Schedule.OnlineStartTick;
    }

    uint32_t now = Platform.GetTickCount();
    ShowOnlineClock(now);
    ShowOnlineCharge();
    AnswerAmericaOnline();

    bool due = Due(now);
    Schedule.LastTickReading = now;
    if (!due)
        return;
    SetNextDueTime(now);

    char host[512] = {};
    GetDlgItemTextA(App.MainWindow, IDC_TETHER_HOST, host, sizeof host);
    Service service;
    if (ChooseService(service))
        ProbeService(service, host);
    ActOnCounts();
}
