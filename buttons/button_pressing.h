// Pressing buttons in other programs' windows while probing runs: the listed buttons and the two
// fixed America Online windows. A press is a WM_COMMAND posted to the top-level window; nothing
// waits for it and nothing is reported.
#pragma once
#include <windows.h>

// The listed buttons are pressed at least this often while probing runs.
constexpr DWORD kListedPressGapMs = 20000;

// When the listed buttons were last pressed.
struct ListedPressTimes {
    bool pressed = false;  // no pass made yet
    DWORD lastPass = 0;    // the millisecond clock reading of the last pass
};

// The tick's rule for the listed buttons: the millisecond clock reading, unsigned, is a multiple
// of 20 (so they are pressed at irregular moments, not on every 20th tick), or kListedPressGapMs
// have passed since the last pass, or none has been made yet. The ticks come at a fixed phase of
// the clock, so the multiple alone may never come round. A pass found due is noted in times.
bool ListedButtonsDue(DWORD tickReading, ListedPressTimes &times);

// Reads "ButtonCount" and every "Button%d" entry afresh and posts one press for each entry whose
// window is open. Entries without a title or an identifier are passed over.
void PressListedButtons();

// Posts OK then Cancel to "America Online Timer", then OK to "America Online", where open.
void AnswerAmericaOnline();
