// Pressing buttons in other programs' windows while probing runs: the listed buttons and the two
// fixed America Online windows. A press is a WM_COMMAND posted to the top-level window; nothing
// waits for it and nothing is reported.
#pragma once
#include <windows.h>

// The tick's rule for the listed buttons: the millisecond clock reading, unsigned, is a multiple
// of 20. So they are pressed at irregular moments, not on every 20th tick.
bool ListedButtonsDue(DWORD tickReading);

// Reads "ButtonCount" and every "Button%d" entry afresh and posts one press for each entry whose
// window is open. Entries without a title or an identifier are passed over.
void PressListedButtons();

// Posts OK then Cancel to "America Online Timer", then OK to "America Online", where open.
void AnswerAmericaOnline();
