#include "buttons/button_pressing.h"

#include "buttons/button_entry.h"
#include "settings/settings_file.h"

// Whole titles, matched without regard to case by FindWindowA.
constexpr const char kAolTimerTitle[] = "America Online Timer";
constexpr const char kAolTitle[] = "America Online";

// A press: the command in the low word, notification code 0 (BN_CLICKED), no control handle.
// Always to the top-level window; its result is not looked at.
static void PostPress(HWND window, WPARAM command) { PostMessageA(window, WM_COMMAND, command, 0); }

bool ListedButtonsDue(DWORD tickReading) { return tickReading % 20 == 0; }

void PressListedButtons()
{
    int count = ReadSettingNumber(Keys::ButtonCount);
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

void AnswerAmericaOnline()
{
    HWND timer = FindWindowA(nullptr, kAolTimerTitle);
    if (timer != nullptr) {
        PostPress(timer, IDOK);
        PostPress(timer, IDCANCEL);
    }
    HWND online = FindWindowA(nullptr, kAolTitle);
    if (online != nullptr)
        PostPress(online, IDOK);
}
