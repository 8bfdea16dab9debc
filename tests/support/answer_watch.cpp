/*
 * Measures how long one thread goes without looking at its messages while a message is handled,
 * and ends the process when that goes on too long. Three hooks and DispatchWatched report to
 * Enter, Leave and Look, which keep the nesting depth and the time of the last look in Watching;
 * EndStretch turns the time since then into figures. A second thread polls the same state for a
 * hang. StartAnswerWatch must run on the thread to be watched, since the hooks are set for the
 * calling thread.
 */
#include "tests/support/answer_watch.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

double NowMs()
{
    // Worked out once, on the first call: a frequency of 10,000,000 gives 10,000 counts per ms, so
    // a counter at 50,000,000 reads as 5000 ms.
    static const double perMs = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / perMs;
}

// Read by the hang watch's thread, written by the GUI thread.
struct Watch {
    std::atomic<int> depth{0};          // messages being handled, nested
    std::atomic<bool> idle{false};      // a loop of the program's waits for a message
    std::atomic<double> lastLook{0};    // when the program last looked at its messages
    std::atomic<UINT> outerMessage{0};  // the outermost message being handled
    std::atomic<bool> on{false};
    HHOOK sent = nullptr, returned = nullptr, taken = nullptr;
    std::mutex figuresLock;
    AnswerWatchFigures figures;
    std::string step, whatRuns;
    HWND outerWindow = nullptr;
    std::thread hangWatch;
    std::atomic<bool> stopHangWatch{false};
    DWORD hangMs = 0;
};
Watch Watching;

// For a message entered at 0 ms, a look at 120 ms records 120 and leaving at 150 ms measures 30,
// so longestMs stays 120. A stretch that was idle is dropped: the clock just restarts.
void EndStretch()
{
    const double now = NowMs();
    if (!Watching.on || Watching.idle) {
        Watching.lastLook = now;
        Watching.idle = false;
        return;
    }
    const double stretch = now - Watching.lastLook;
    Watching.lastLook = now;
    std::lock_guard<std::mutex> hold(Watching.figuresLock);
    if (stretch > Watching.figures.longestMs) {
        Watching.figures.longestMs = stretch;
        Watching.figures.message = Watching.outerMessage;
        char name[64] = {};
        if (Watching.outerWindow != nullptr)
            GetClassNameA(Watching.outerWindow, name, sizeof name);
        Watching.figures.windowClass = name;
    }
}

void Enter(HWND window, UINT message)
{
    // A nested message keeps the outermost one's number, window and clock, so time spent in inner
    // sends belongs to the same stretch.
    if (Watching.depth++ == 0) {
        Watching.lastLook = NowMs();
        Watching.idle = false;
        Watching.outerMessage = message;
        Watching.outerWindow = window;
    }
}

void Leave()
{
    if (Watching.depth == 1)
        EndStretch();
    --Watching.depth;
}

// A look at the messages while the program's code runs: the stretch before it ends.
void Look()
{
    if (Watching.depth > 0)
        EndStretch();
}

LRESULT CALLBACK OnSent(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const CWPSTRUCT *sent = reinterpret_cast<const CWPSTRUCT *>(lParam);
        if (InSendMessage()) {
            Look();  // another thread's message reaches the thread only while it looks
        } else if (sent->message == WM_ENTERIDLE) {
            Look();
            // The next EndStretch sees this and counts nothing for the wait. Enter below leaves it
            // set, as it clears idle only at depth 0.
            Watching.idle = Watching.depth > 0;  // the loop waits for input: answering, not busy
        }
        Enter(sent->hwnd, sent->message);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK OnReturned(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION)
        Leave();
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK OnTaken(int code, WPARAM wParam, LPARAM lParam)
{
    // A peek that leaves the message in the queue is not a look. At depth 0, as in the test's
    // outer pump, Look does nothing.
    if (code == HC_ACTION && wParam == PM_REMOVE)
        Look();
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void WatchForHangs()
{
    while (!Watching.stopHangWatch) {
        Sleep(200);
        // With the 200 ms sleep, a hangMs of 5000 is reported after roughly 5000 to 5200 ms. This
        // thread ends the process because the watched one is stuck.
        if (Watching.depth > 0 && !Watching.idle && NowMs() - Watching.lastLook > Watching.hangMs) {
            std::lock_guard<std::mutex> hold(Watching.figuresLock);
            fprintf(stderr,
                    "\nThe window has not looked at its messages for %lu ms, handling message 0x%04X, in %s, at:\n%s\n",
                    static_cast<unsigned long>(Watching.hangMs), Watching.outerMessage.load(),
                    Watching.whatRuns.c_str(), Watching.step.c_str());
            fflush(stderr);
            ExitProcess(3);
        }
    }
}

}  // namespace

void DispatchWatched(MSG &message, HWND dialog)
{
    // Dispatched posted messages do not pass the sent-message hooks, so Enter and Leave are called
    // here by hand.
    Enter(message.hwnd, message.message);
    if (dialog == nullptr || !IsDialogMessageA(dialog, &message)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    Leave();
}

void StartAnswerWatch(DWORD hangMs, const std::string &whatRuns)
{
    // Assigning over a std::thread that is still joinable terminates the process, so an earlier
    // watch is joined first.
    StopAnswerWatch();
    const DWORD thread = GetCurrentThreadId();
    Watching.sent = SetWindowsHookExA(WH_CALLWNDPROC, OnSent, nullptr, thread);
    Watching.returned = SetWindowsHookExA(WH_CALLWNDPROCRET, OnReturned, nullptr, thread);
    Watching.taken = SetWindowsHookExA(WH_GETMESSAGE, OnTaken, nullptr, thread);
    Watching.whatRuns = whatRuns;
    Watching.hangMs = hangMs;
    Watching.figures = AnswerWatchFigures{};
    Watching.on = true;
    Watching.stopHangWatch = false;
    Watching.hangWatch = std::thread(WatchForHangs);
}

void StopAnswerWatch()
{
    if (!Watching.on)
        return;
    Watching.on = false;
    // Must come before the join, which can then last as long as the thread's 200 ms sleep.
    Watching.stopHangWatch = true;
    if (Watching.hangWatch.joinable())
        Watching.hangWatch.join();
    for (HHOOK *hook : {&Watching.sent, &Watching.returned, &Watching.taken})
        if (*hook != nullptr) {
            UnhookWindowsHookEx(*hook);
            *hook = nullptr;
        }
}

AnswerWatchFigures TakeAnswerFigures()
{
    std::lock_guard<std::mutex> hold(Watching.figuresLock);
    AnswerWatchFigures taken = Watching.figures;
    Watching.figures = AnswerWatchFigures{};
    return taken;
}

void SetAnswerWatchStep(const std::string &step)
{
    std::lock_guard<std::mutex> hold(Watching.figuresLock);
    Watching.step = step;
}
