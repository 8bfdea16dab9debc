// The benchmarks' floor: a dialog program with the one-second timer and nothing else, built as
// TetherPro32 is (statically, -mwindows). Each tick sets one text, as the online clock does.
// Built with TETHER_SAME_TEMPLATE (template_dialog), it shows the main window's own template, its
// controls made by the program's control library and its class registered as start-up registers
// it, with the same procedure and no other logic: start-up's floor for that template.
#include <windows.h>

#ifdef TETHER_SAME_TEMPLATE
#include "controls/bwcc.h"
#include "resources/resource.h"
#endif

namespace {

#ifdef TETHER_STARTUP_MARKS
// The start-up timing build of the floor (bare_dialog_marks): the performance counter at three
// steps, written at the end to the file that TETHER_STARTUP_MARKS names.
char MarksPath[MAX_PATH];
bool Marking = false;
LARGE_INTEGER WinMainAt, InitAt, ShownAt;

// "step<TAB>counter<LF>" appended at out; the new end.
char *PutMark(char *out, const char *step, LONGLONG counter)
{
    while (*step)
        *out++ = *step++;
    *out++ = '\t';
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + counter % 10);
        counter /= 10;
    } while (counter > 0);
    while (count > 0)
        *out++ = digits[--count];
    *out++ = '\n';
    return out;
}

void WriteMarks()
{
    char text[400];
    char *end = PutMark(text, "WinMain", WinMainAt.QuadPart);
    end = PutMark(end, "dialog and controls made (WM_INITDIALOG begins)", InitAt.QuadPart);
    end = PutMark(end, "shown (WM_SHOWWINDOW handled)", ShownAt.QuadPart);
    HANDLE file = CreateFileA(MarksPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(end - text), &written, nullptr);
    CloseHandle(file);
}
#endif

#ifdef TETHER_SAME_TEMPLATE
constexpr int kTickText = IDC_TETHER_ONLINETIME;
constexpr const char kTemplate[] = "TETHER";
#else
constexpr int kTickText = 100;
constexpr const char kTemplate[] = "BARE";
#endif

#ifdef TETHER_SAME_TEMPLATE
// The class the template names, a copy of the gray dialog class with the program icon, as start-up
// registers it (here alone, so that nothing else of the program's start-up comes in).
void RegisterMainClass(HINSTANCE instance)
{
    WNDCLASSEXA main = {};
    main.cbSize = sizeof main;
    if (!GetClassInfoExA(nullptr, "BorDlg_Gray", &main))
        return;
    main.cbSize = sizeof main;
    main.hInstance = instance;
    main.hIcon = main.hIconSm = LoadIconA(instance, IDI_TETHERPRO);
    main.cbClsExtra = 0;
    main.cbWndExtra = DLGWINDOWEXTRA;
    main.lpszClassName = "TetherPro";
    RegisterClassExA(&main);
}
#endif

void OnTick(HWND window)
{
    static UINT seconds = 0;
    SetDlgItemInt(window, kTickText, ++seconds, FALSE);
}

INT_PTR CALLBACK BareDialog(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
#ifdef TETHER_STARTUP_MARKS
        if (Marking)
            QueryPerformanceCounter(&InitAt);
#endif
        SetTimer(window, 1, 1000, nullptr);
        return TRUE;
    case WM_TIMER: OnTick(window); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL)
            EndDialog(window, 0);
        return TRUE;
#ifdef TETHER_STARTUP_MARKS
    case WM_SHOWWINDOW:
        if (Marking && wParam && ShownAt.QuadPart == 0)
            QueryPerformanceCounter(&ShownAt);
        return FALSE;
#endif
    case WM_CLOSE: EndDialog(window, 0); return TRUE;
    default: return FALSE;
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
#ifdef TETHER_SAME_TEMPLATE
    BwccAttach(instance);
    RegisterMainClass(instance);
#endif
#ifdef TETHER_STARTUP_MARKS
    QueryPerformanceCounter(&WinMainAt);
    DWORD length = GetEnvironmentVariableA("TETHER_STARTUP_MARKS", MarksPath, MAX_PATH);
    Marking = length > 0 && length < MAX_PATH;
    int result = static_cast<int>(DialogBoxParamA(instance, kTemplate, nullptr, BareDialog, 0));
    if (Marking)
        WriteMarks();
    return result;
#else
    return static_cast<int>(DialogBoxParamA(instance, kTemplate, nullptr, BareDialog, 0));
#endif
}
