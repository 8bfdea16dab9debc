#include "app/form_settings.h"

#include "app/host_list.h"
#include "app/main_window.h"
#include "app/service_radios.h"
#include "common/text_rules.h"
#include "probe/probe_log.h"
#include "resources/resource.h"
#include "settings/settings_file.h"

#include <cmath>

namespace {

// Today's hosts answer on the web port and seldom on Knock's: a first start probes what answers.
constexpr const char kFirstStartService[] = "WWW";

using IntervalText = char[Keys::Interval.most + 1];

// The size given to GetDlgItemTextA counts the terminator, so up to most characters are kept and
// longer text is cut. The buffer behind out must hold most + 1.
void ReadField(HWND window, int id, char *out, size_t most)
{
    GetDlgItemTextA(window, id, out, static_cast<int>(most + 1));
}

// The interval the text gives, never below the shortest; a text that gives less is made the
// shortest's, as the form shows and saves it.
int32_t KeptInterval(IntervalText &text)
{
    // The text is taken as a reference to the whole array, so sizeof below gives its full size and
    // the caller's copy is the one rewritten.
    int32_t interval = ParseLeadingInt(text);
    if (interval >= kShortestInterval)
        return interval;
    FormatText(text, sizeof text, "%d", static_cast<int>(kShortestInterval));
    return kShortestInterval;
}

void ReadIntervalField(HWND window, IntervalText &text)
{
    ReadField(window, IDC_TETHER_INTERVAL, text, Keys::Interval.most);
}

void LoadTextField(HWND window, int id, const SettingKey &key)
{
    // One buffer serves each key loaded this way, so it is sized for the longest text, the host
    // list.
    char value[kHostListMost + 1];
    ReadSettingText(key, value, sizeof value);
    SetDlgItemTextA(window, id, value);
}

// The caller's most must not exceed kHostBoxMost, the room in the local buffer.
void SaveFieldAs(HWND window, int id, size_t most, const SettingKey &key)
{
    char value[kHostBoxMost + 1];
    ReadField(window, id, value, most);
    WriteSettingText(key, value);
}

// Reads four characters at most, so "12345" counts as 1234 and no result exceeds 9999.
int32_t ReadCount(HWND window, int id)
{
    char text[8];
    ReadField(window, id, text, 4);
    return ParseLeadingInt(text);
}

// A settings file made before the first Go holds the first start's service, or the next start,
// finding a file without the key, would take the Knock of older versions' files.
void KeepFirstStartService(void *context)
{
    auto &main = *static_cast<MainWindowState *>(context);
    if (const char *service = CheckedStoredService(main.window))
        WriteSettingText(Keys::Service, service);
}

}  // namespace

void LoadForm(MainWindowState &main)
{
    HWND window = main.window;
    ProbeSettings &settings = main.settings;
    const bool firstStart = !SettingsFileFound();  // before anything is written
    settings.StopErrorCount = ReadSettingNumber(Keys::StopErrorCount);
    LoadTextField(window, IDC_TETHER_HOST, Keys::Host);
    FillHostList(window);

    IntervalText interval;
    ReadSettingText(Keys::Interval, interval, sizeof interval);
    settings.Interval = KeptInterval(interval);
    SetDlgItemTextA(window, IDC_TETHER_INTERVAL, interval);

    LoadTextField(window, IDC_TETHER_USER, Keys::User);
    LoadTextField(window, IDC_TETHER_TIMEZONE, Keys::TZ);
    LoadTextField(window, IDC_TETHER_ALARM, Keys::Alarm);
    LoadTextField(window, IDC_TETHER_GOMIN, Keys::GoMin);
    LoadTextField(window, IDC_TETHER_RATE, Keys::HourlyRate);
    SetDlgItemTextA(window, IDC_TETHER_CHARGE, "$0.00");
    settings.AutoStart = ReadSettingNumber(Keys::AutoStartRead);
    CheckDlgButton(window, IDC_TETHER_AUTOSTART, static_cast<UINT>(settings.AutoStart));
    settings.AutoStop = ReadSettingNumber(Keys::AutoStopRead);
    CheckDlgButton(window, IDC_TETHER_AUTOSTOP, static_cast<UINT>(settings.AutoStop));
    LoadTextField(window, IDC_TETHER_STOPVALUE, Keys::StopValue);
    settings.LogErrors = ReadSettingNumber(Keys::LogErrors);
    char historyDays[Keys::HistoryDays.most + 1];
    ReadSettingText(Keys::HistoryDays, historyDays, sizeof historyDays);
    settings.HistoryDays = KeptHistoryDays(historyDays);
    settings.OutageAfter = ReadSettingCount(Keys::OutageAfter);

    // A settings file keeps the service it holds, and one without the key keeps Knock.
    char service[25];
    if (firstStart)
        CopyField(service, kFirstStartService);
    else
        ReadSettingText(Keys::Service, service, sizeof service);
    WhenSettingsFileIsMade(firstStart ? KeepFirstStartService : nullptr, &main);
    settings.RotateHosts = ReadSettingNumber(Keys::RotateHostsAtStart);

    // The posted command and the click both run the radio's command: the fields it shows.
    int radio = RadioOfService(StoredService(service));
    PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(radio), 0);
    CheckRadioButton(window, IDC_TETHER_KNOCK, IDC_TETHER_WWW, radio);
    SendDlgItemMessageA(window, radio, BM_CLICK, 0, 0);
}

void TakeGoSettings(MainWindowState &main)
{
    HWND window = main.window;
    ProbeSettings &settings = main.settings;
    IntervalText interval;
    ReadIntervalField(window, interval);
    settings.Interval = KeptInterval(interval);
    settings.GoMin = ReadCount(window, IDC_TETHER_GOMIN);
    settings.Alarm = ReadCount(window, IDC_TETHER_ALARM);
    if (settings.Alarm < 1)
        settings.Alarm = 0;
    settings.StopValue = ReadCount(window, IDC_TETHER_STOPVALUE);
    if (settings.StopValue < 1)
        settings.StopValue = 0;
    settings.OutageAfter = ReadSettingCount(Keys::OutageAfter);  // edited in the file while running

    char rate[8];
    ReadField(window, IDC_TETHER_RATE, rate, Keys::HourlyRate.most);
    settings.HourlyRate = static_cast<float>(ParseLeadingReal(rate));
    // "1e39" fits the field but not a single-precision number: no rate rather than "$inf".
    if (settings.HourlyRate > 0.0f && std::isfinite(settings.HourlyRate)) {
        settings.RatePerSecond = static_cast<float>(static_cast<long double>(settings.HourlyRate) * (1.0L / 3600.0L));
    } else {
        settings.HourlyRate = 0.0f;
        settings.RatePerSecond = 0.0f;
    }
}

void SaveDefaultSettings(MainWindowState &main)
{
    HWND window = main.window;
    SaveFieldAs(window, IDC_TETHER_HOST, kHostNameMost, Keys::Host);

    char list[kHostListMost + 1];
    JoinHostList(window, list, sizeof list);
    WriteSettingText(Keys::HostList, list);

    IntervalText interval;
    ReadIntervalField(window, interval);
    KeptInterval(interval);
    WriteSettingText(Keys::Interval, interval);

    SaveFieldAs(window, IDC_TETHER_USER, Keys::User.most, Keys::User);
    SaveFieldAs(window, IDC_TETHER_TIMEZONE, Keys::TZ.most, Keys::TZ);
    SaveFieldAs(window, IDC_TETHER_ALARM, Keys::Alarm.most, Keys::Alarm);
    SaveFieldAs(window, IDC_TETHER_GOMIN, Keys::GoMin.most, Keys::GoMin);

    ProbeSettings &settings = main.settings;
    settings.AutoStart = IsDlgButtonChecked(window, IDC_TETHER_AUTOSTART) == BST_CHECKED ? 1 : 0;
    WriteSettingNumber(Keys::AutoStartWrite, settings.AutoStart);
    settings.AutoStop = IsDlgButtonChecked(window, IDC_TETHER_AUTOSTOP) == BST_CHECKED ? 1 : 0;
    WriteSettingNumber(Keys::AutoStopWrite, settings.AutoStop);
    WriteSettingNumber(Keys::StopValue, settings.StopValue);
    SaveFieldAs(window, IDC_TETHER_RATE, Keys::HourlyRate.most, Keys::HourlyRate);

    if (const char *service = CheckedStoredService(window))
        WriteSettingText(Keys::Service, service);
}
