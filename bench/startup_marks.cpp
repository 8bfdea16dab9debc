// The start-up timing build's marks (bench/run.sh only; the shipped program has none): the
// performance counter at each step of the start-up, kept in memory and written at the end to the
// file that TETHER_STARTUP_MARKS names, one "step<TAB>counter" a line. The steps inside the main
// dialog are seen from its procedure, wrapped as the window is made (a hook on the thread's window
// creation, gone once the dialog's window is found), so the program's own files carry no marks
// but the calls in WinMain. (Its first painting comes after the window is shown, and the bench
// closes it at once: bench/probe_cost.cpp times the painting.)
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
HHOOK CreationHook = nullptr;
HWND MainWindow = nullptr;
WNDPROC MainProc = nullptr;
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
    if (message == WM_INITDIALOG)
        Add("dialog and controls made (WM_INITDIALOG begins)");
    LRESULT result = CallWindowProcA(MainProc, window, message, wParam, lParam);
    if (go)
        Add("Go ends (settings saved, log emptied, banner)");
    if (message == WM_INITDIALOG)
        Add("WM_INITDIALOG ends (settings read, fields filled)");
    if (message == WM_SHOWWINDOW && wParam && !Shown) {
        Shown = true;
        Add("shown (WM_SHOWWINDOW handled)");
    }
    return result;
}

// The main dialog's window as it is made: its procedure is wrapped, and the hook goes, so that the
// controls are made without it.
LRESULT CALLBACK OnCreation(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && MainWindow == nullptr) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char name[32] = {};
        GetClassNameA(window, name, sizeof name);
        if (strcmp(name, "TetherPro") == 0) {
            MainWindow = window;
            Add("dialog's own window begun (template read, font made)");
            MainProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TimedMainProc)));
            LRESULT result = CallNextHookEx(CreationHook, code, wParam, lParam);
            UnhookWindowsHookEx(CreationHook);
            return result;
        }
    }
    return CallNextHookEx(CreationHook, code, wParam, lParam);
}

}  // namespace

void StartUpMark(const char *step)
{
    if (MarkCount == 0) {
        CreationHook = SetWindowsHookExA(WH_CBT, OnCreation, nullptr, GetCurrentThreadId());
        atexit(WriteMarks);
    }
    Add(step);
}
