// How long the test's thread, the program's GUI thread, goes without looking at its messages while
// the program's code runs: what a second program would wait for an answer from its windows. The
// program's code starts at each message the test's pumps dispatch and at each message the test
// sends; it looks at its messages when a loop of its own (a dialog's, a menu's) takes one, when a
// message from another thread reaches it, and while such a loop is idle.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// Every pump of the test support dispatches through here (a dialog's messages through
// IsDialogMessage when dialog is given).
void DispatchWatched(MSG &message, HWND dialog = nullptr);

struct AnswerWatchFigures {
    double longestMs = 0;  // the longest stretch without a look at the messages
    UINT message = 0;      // the message whose handling held it
    std::string windowClass;
};

// Hooks the calling thread's sent messages and message loops until the watch is stopped. A
// stretch longer than hangMs prints what it was in and ends the process: a window that never
// answers again would otherwise end the test at ctest's time-out, without its seed.
void StartAnswerWatch(DWORD hangMs, const std::string &whatRuns);
void StopAnswerWatch();
// What the watch saw since the last call, and clears it.
AnswerWatchFigures TakeAnswerFigures();
// Said in the hang message beside the figures: the step running now.
void SetAnswerWatchStep(const std::string &step);

// The watch for one scope.
struct AnswerWatchScope {
    AnswerWatchScope(DWORD hangMs, const std::string &whatRuns) { StartAnswerWatch(hangMs, whatRuns); }
    ~AnswerWatchScope() { StopAnswerWatch(); }
    AnswerWatchScope(const AnswerWatchScope &) = delete;
    AnswerWatchScope &operator=(const AnswerWatchScope &) = delete;
};
