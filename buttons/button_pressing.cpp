#include "buttons/button_pressing.h"

#include "buttons/button_entry.h"
#include "settings/settings_file.h"

#include <cstring>

// Whole titles, matched without regard to case by FindWindowA.
constexpr const char kAolTimerTitle[] = "America Online Timer";
constexpr const char kAolTitle[] = "America Online";

// A press: the command in the low word, notification code 0 (BN_CLICKED), no control handle.
// Always to the top-level window; its result is not looked at.
static void PostPress(HWND window, WPARAM command) { PostMessageA(window, WM_COMMAND, command, 0); }

bool ListedButtonsDue(DWORD tickReading, ListedPressTimes &times)
{
    // Unsigned, the time since the last pass is right across the clock's wrap.
    const bool due = tickReading % 20 == 0 || !times.pressed || tickReading - times.lastPass >= kListedPressGapMs;
    if (due) {
        times.pressed = true;
        times.lastPass = tickReading;
    }
    return due;
}

// The list's length as the settings file last gave it: read again only when the file changed, so
// that a pass with no list costs no profile call.
namespace {
struct KnownButtonCount {
    SettingsFileStamp stamp;
    int count = 0;
};
KnownButtonCount KnownCount;
}  // namespace

void PressListedButtons()
{
    if (!SettingsFileUnchanged(KnownCount.stamp))
        KnownCount.count = ReadSettingNumber(Keys::ButtonCount);
    int count = KnownCount.count;
    if (count > kMostButtonEntries)
        count = kMostButtonEntries;
    for (int i = 0; i < count; ++i) {
        char text[kButtonEntryChars + 1] = {};
        ReadSettingTextAt(Keys::ButtonEntry, i, text, sizeof text);
        ButtonEntry entry;
        // An entry with nothing to find or nothing to press (empty, an empty child text that took
        // the identifier's place, or cut short) is passed over like a closed window.
        if (!SplitButtonEntry(text, entry))
            continue;
        HWND window = FindWindowA(nullptr, entry.WindowTitle);
        if (window != nullptr)
            PostPress(window, entry.commandParam);
    }
}

namespace {

// The two America Online windows, found as FindWindowA finds a title: the first top-level window
// in Z order whose whole title matches, without regard to case.
struct AolWindows {
    HWND timer = nullptr;
    HWND online = nullptr;
};

constexpr int kTitleRoom = 32;  // longer titles than the two are read cut, and match neither

// A title in capitals, as the case-blind comparison sees it; its length.
int CapitalTitle(const char *title, WCHAR (&out)[kTitleRoom])
{
    int length = MultiByteToWideChar(CP_ACP, 0, title, -1, out, kTitleRoom) - 1;
    if (length < 0)
        length = 0;
    CharUpperBuffW(out, static_cast<DWORD>(length));
    return length;
}

bool SameTitle(const WCHAR *title, int length, const char *wanted)
{
    WCHAR target[kTitleRoom];
    return CapitalTitle(wanted, target) == length &&
        memcmp(title, target, sizeof(WCHAR) * static_cast<size_t>(length)) == 0;
}

BOOL CALLBACK FindAolWindow(HWND window, LPARAM found)
{
    AolWindows &aol = *reinterpret_cast<AolWindows *>(found);
    WCHAR title[kTitleRoom];
    // The title as the window manager keeps it: no message is sent, so a hung window cannot stop
    // the tick (FindWindowA reads it so too).
    int length = InternalGetWindowText(window, title, kTitleRoom);
    CharUpperBuffW(title, static_cast<DWORD>(length));
    if (aol.timer == nullptr && SameTitle(title, length, kAolTimerTitle))
        aol.timer = window;
    else if (aol.online == nullptr && SameTitle(title, length, kAolTitle))
        aol.online = window;
    return aol.timer == nullptr || aol.online == nullptr;
}

}  // namespace

// One pass over the windows for both titles: reading a window's title is a call to the window
// server under Wine, and FindWindowA makes it for every window it passes. The same top-level
// windows as EnumWindows gives, without the check of each one's existence that Wine adds to it
// (another call per window).
void AnswerAmericaOnline()
{
    AolWindows aol;
    EnumDesktopWindows(nullptr, FindAolWindow, reinterpret_cast<LPARAM>(&aol));
    if (aol.timer != nullptr) {
        PostPress(aol.timer, IDOK);
        PostPress(aol.timer, IDCANCEL);
    }
    if (aol.online != nullptr)
        PostPress(aol.online, IDOK);
}
