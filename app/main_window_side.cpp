#include "app/main_window_side.h"

#include "app/host_list.h"
#include "app/main_window.h"
#include "app/outage_notices.h"
#include "app/outage_trace.h"
#include "app/restart_warning.h"
#include "app/service_radios.h"
#include "app/tray.h"
#include "buttons/button_pressing.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "report/status_formats.h"
#include "resources/resource.h"

#include <cstring>

namespace {

constexpr size_t kTextWidth = 500;  // the results text and the title

// Sets a window's text only when it differs from what the window holds: most reports repeat the
// title, the clock and the charge, and each text set is a repaint.
void SetTextWhenChanged(HWND window, const char *text)
{
    size_t length = strlen(text);
    // The limit leaves room for the terminator: 499 characters still fit in held, while a text of
    // 500 or more is set without comparing. Lengths are compared first, so a text of another
    // length is never copied out.
    if (length < kTextWidth && GetWindowTextLengthA(window) == static_cast<int>(length)) {
        char held[kTextWidth];
        GetWindowTextA(window, held, sizeof held);
        if (strcmp(held, text) == 0)
            return;
    }
    SetWindowTextA(window, text);
}

void ShowField(MainWindowState &main, int id, const char *text) { SetTextWhenChanged(MainControl(main, id), text); }

void ShowNumber(MainWindowState &main, int id, int32_t value)
{
    // The longest value, -2147483648, takes 11 characters and a terminator, so 16 bytes hold any
    // int32_t.
    char text[16];
    FormatText(text, sizeof text, "%d", static_cast<int>(value));
    ShowField(main, id, text);
}

// Reads a field of the main window; empty while there is no window.
void ReadMainField(MainWindowState &main, int id, char *out, size_t size)
{
    if (size == 0)
        return;
    out[0] = '\0';
    if (main.window != nullptr)
        GetWindowTextA(MainControl(main, id), out, static_cast<int>(size));
}

}  // namespace

HWND MainWindowSide::EventWindow() { return main_->window; }
const ProbeSettings &MainWindowSide::Settings() { return main_->settings; }

void MainWindowSide::ReadHost(char *out, size_t size) { ReadMainField(*main_, IDC_TETHER_HOST, out, size); }

bool MainWindowSide::ServiceSelected(Service service)
{
    HWND radio = MainControl(*main_, RadioOfService(service));
    return SendMessageA(radio, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainWindowSide::ReadUser(char *out, size_t size) { ReadMainField(*main_, IDC_TETHER_USER, out, size); }
void MainWindowSide::ReadTimeZone(char *out, size_t size) { ReadMainField(*main_, IDC_TETHER_TIMEZONE, out, size); }

void MainWindowSide::ShowSentCount(int32_t count) { ShowNumber(*main_, IDC_TETHER_SENT, count); }
void MainWindowSide::ShowReceivedCount(int32_t count) { ShowNumber(*main_, IDC_TETHER_RECEIVED, count); }
void MainWindowSide::ShowOnlineTime(const char *time) { ShowField(*main_, IDC_TETHER_ONLINETIME, time); }
void MainWindowSide::ShowCharge(const char *charge) { ShowField(*main_, IDC_TETHER_CHARGE, charge); }

// A status message as the window shows it: in the results text, with the rotation line.
void MainWindowSide::ShowStatus(const char *message)
{
    char results[kTextWidth];
    // A null message counts as an empty one, so the text is still built and shown.
    FormatResultsText(results, sizeof results, message != nullptr ? message : "");
    ShowField(*main_, IDC_TETHER_RESULTS, results);
}

void MainWindowSide::ShowTitle(const char *title) { SetTextWhenChanged(main_->window, title); }

// Text shown alone in the results, as text.
void MainWindowSide::ShowResults(const char *text)
{
    char shown[kTextWidth];
    ShowAsText(shown, sizeof shown, text != nullptr ? text : "");
    ShowField(*main_, IDC_TETHER_RESULTS, shown);
}

void MainWindowSide::NextHost() { MoveToNextHost(main_->window); }
void MainWindowSide::RefreshTray() { NotifyTray(*main_, NIM_MODIFY); }

void MainWindowSide::HideIntoTray() { HideInTray(*main_); }

void MainWindowSide::ShowWithBeep()
{
    NotifyTray(*main_, NIM_DELETE);
    ShowWindow(main_->window, SW_SHOWNORMAL);
    Platform.MessageBeep(0xFFFFFFFF);
}

void MainWindowSide::RequestStop() { PostMessageA(main_->window, WM_COMMAND, IDC_TETHER_STOP, 0); }

void MainWindowSide::ShowErrorBox(const char *text, const char *caption)
{
    Platform.MessageBoxA(main_->window, text, caption, MB_OK);
}

bool MainWindowSide::WarnOfRestart(const char *why) { return ShowRestartWarning(*main_, why); }

// The leading :: picks the free function; without it the name would find this member, which would
// call itself without end.
void MainWindowSide::WithdrawRestartWarning() { ::WithdrawRestartWarning(); }

void MainWindowSide::ShowLinkDown(const char *notice)
{
    TellLinkDown(*main_, notice);
    KeepOutageBalloon(*main_, notice);
}
void MainWindowSide::ShowLinkBack(const char *notice) { TellLinkBack(*main_, notice); }
void MainWindowSide::ClearLinkDown() { ShowLinkState(*main_); }
void MainWindowSide::TraceOutage(const char *host, const char *address) { BeginOutageTrace(*main_, host, address); }

void MainWindowSide::PressDueButtons()
{
    if (ListedButtonsDue(Platform.GetTickCount(), main_->listedPresses))
        PressListedButtons();
}

void MainWindowSide::AnswerAmericaOnline() { ::AnswerAmericaOnline(); }
