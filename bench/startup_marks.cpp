// The start-up timing build's marks (bench/run.sh only; the shipped program has none): the
// performance counter at each step of the start-up, kept in memory and written at the end to the
// file that TETHER_STARTUP_MARKS names, one "step<TAB>counter" a line. The steps inside the main
// dialog are seen from hooks on the thread and from the dialog's procedure wrapped, so the
// program's own files carry no marks but the calls in WinMain. (Its first painting comes after the
// window is shown, and the bench closes it at once: bench/probe_cost.cpp times the painting.)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Mark {
    const char *step;
    LONGLONG counter;
};
Mark Marks[32];
int MarkCount = 0;
HHOOK SentHook = nullptr;
HHOOK ReturnHook = nullptr;
HWND MainWindow = nullptr;
WNDPROC MainProc = nullptr;
bool FrameMade = false;
bool Shown = false;
int GoCommands = 0;

void Add(const char *step)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (MarkCount < 32)
        Marks[MarkCount++] = Mark{step, now.QuadPart};
}

void WriteMarks()
{
    const char *path = getenv("TETHER_STARTUP_MARKS");
    if (path == nullptr)
        return;
    FILE *file = fopen(path, "wb");
    if (file == nullptr)
        return;
    for (int i = 0; i < MarkCount; ++i)
        fprintf(file, "%s\t%lld\n", Marks[i].step, static_cast<long long>(Marks[i].counter));
    fclose(file);
}

// The main dialog's messages, timed where a step begins or ends.
LRESULT CALLBACK TimedMainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool go = message == WM_COMMAND && LOWORD(wParam) == 201 && GoCommands++ == 0;
    if (go)
        Add("Go (AutoStart) begins");
    LRESULT result = CallWindowProcA(MainProc, window, message, wParam, lParam);
    if (go)
        Add("Go ends (settings saved, log emptied, banner)");
    if (message == WM_SHOWWINDOW && wParam && !Shown) {
        Shown = true;
        Add("shown (WM_SHOWWINDOW handled)");
    }
    return result;
}

LRESULT CALLBACK OnSent(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT *sent = reinterpret_cast<const CWPSTRUCT *>(lParam);
    if (code == HC_ACTION && sent->message == WM_NCCREATE && MainWindow == nullptr && !FrameMade) {
        char name[32] = {};
        GetClassNameA(sent->hwnd, name, sizeof name);
        if (strcmp(name, "TetherPro") == 0) {
            FrameMade = true;
            Add("dialog's own window begun (template read, font made)");
        }
    }
    if (code == HC_ACTION && sent->message == WM_INITDIALOG && MainWindow == nullptr) {
        char name[32] = {};
        GetClassNameA(sent->hwnd, name, sizeof name);
        if (strcmp(name, "TetherPro") == 0) {
            MainWindow = sent->hwnd;
            Add("dialog and controls made (WM_INITDIALOG begins)");
            MainProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(sent->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TimedMainProc)));
        }
    }
    return CallNextHookEx(SentHook, code, wParam, lParam);
}

LRESULT CALLBACK OnReturned(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPRETSTRUCT *sent = reinterpret_cast<const CWPRETSTRUCT *>(lParam);
    if (code == HC_ACTION && sent->message == WM_INITDIALOG && sent->hwnd == MainWindow)
        Add("WM_INITDIALOG ends (settings read, fields filled)");
    return CallNextHookEx(ReturnHook, code, wParam, lParam);
}

}  // namespace

void StartUpMark(const char *step)
{
    if (MarkCount == 0) {
        SentHook = SetWindowsHookExA(WH_CALLWNDPROC, OnSent, nullptr, GetCurrentThreadId());
        ReturnHook = SetWindowsHookExA(WH_CALLWNDPROCRET, OnReturned, nullptr, GetCurrentThreadId());
        atexit(WriteMarks);
    }
    Add(step);
}
