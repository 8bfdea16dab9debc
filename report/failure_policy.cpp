#include "report/failure_policy.h"

#include <windows.h>

#include <cstring>

#include "app/main_dialog.h"
#include "common/seams.h"
#include "common/text_rules.h"
#include "probe/probe_state.h"
#include "resources/resource.h"
#include "settings/settings_file.h"

namespace {

constexpr const char kWinExecFailedCaption[] = "WinExec call failed";

// Runs the configured program once the counters are cleared; only this action reports failing.
void RunConfiguredProgram()
{
    Probe.counters.FailureCount = 0;
    Probe.counters.StartFailureCount = 0;
    char program[256];
    ReadSettingText(Keys::ProgramNameAtStop, program, sizeof program);
    if (program[0] == '\0')
        return;
    UINT result = Platform.WinExec(program, SW_SHOWNORMAL);
    if (result < 32) {
        char message[300];
        FormatText(message, sizeof message, "%s errored %d", program, static_cast<int>(result));
        Platform.MessageBoxA(App.MainWindow, message, kWinExecFailedCaption, MB_OK);
    }
}

}  // namespace

void PostStop() { PostMessageA(App.MainWindow, WM_COMMAND, IDC_TETHER_STOP, 0); }

void CountFailure()
{
    ++Probe.counters.FailureCount;
    if (Probe.counters.FailureCount >= App.settings.StopErrorCount)
        PostStop();
}

void CountStartFailure()
{
    CountFailure();
    ++Probe.counters.StartFailureCount;
    if (Probe.counters.StartFailureCount == App.settings.StopErrorCount)
        PostStop();
}

void RotateHost()
{
    if (App.settings.RotateHosts == 0)
        return;
    HWND box = GetDlgItem(App.MainWindow, IDC_TETHER_HOST);
    char current[50] = {};
    GetWindowTextA(box, current, sizeof current);
    // Searching after entry 0 runs from the second entry to the last, then the first, for the
    // first entry that begins with the text.
    LRESULT found = SendMessageA(box, CB_FINDSTRING, 0, reinterpret_cast<LPARAM>(current));
    LRESULT count = SendMessageA(box, CB_GETCOUNT, 0, 0);
    if (count <= 0)
        return;  // no list to move through: the typed host stays
    LRESULT next = found == CB_ERR ? 0 : found + 1;
    if (next >= count)
        next = 0;
    SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(next), 0);
}

void RunErrorAction()
{
    const ProbeCounters &counters = Probe.counters;
    const int32_t stopCount = App.settings.StopErrorCount;
    if (counters.StartFailureCount != stopCount && counters.FailureCount != stopCount)
        return;
    if (ReadSettingNumber(Keys::RebootOnError) != 0) {
        char codes[256];
        ReadSettingText(Keys::ErrorCodesAtStop, codes, sizeof codes);
        // A substring test: the list is the codes each followed by a blank.
        if (strstr(codes, Probe.LastErrorCode) != nullptr)
            Platform.RestartComputer();
        return;
    }
    if (ReadSettingNumber(Keys::RunProgramOnError) != 0)
        RunConfiguredProgram();
}
