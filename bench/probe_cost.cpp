// What one probe costs through the real engine on loopback, from its due tick to its closed socket,
// against the limit: a plain loop of blocking Winsock connects and closes to the same server. The
// real main window runs here, shown, with the program's own scheduler, engine and reports; the clock
// seam makes each probe due at once.
//   probe_cost [PROBES]
// Prints rows "figure<TAB>engine<TAB>limit<TAB>ratio". The settings file is only read: a Go that its
// AutoStart posts is dropped, so nothing is written to it.
#include "bench/bench_clock.h"
#include <winsock.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/main_dialog.h"
#include "app/startup.h"
#include "common/seams.h"
#include "controls/bwcc.h"
#include "probe/probe_state.h"
#include "probe/probe_core.h"
#include "report/status_formats.h"
#include "report/status_line.h"
#include "resources/resource.h"

namespace {

constexpr int kRounds = 5;
constexpr int kWarmUp = 20;

DWORD FakeNow = 1000000;
DWORD WINAPI FakeTick() { return FakeNow; }

// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs()
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME &time) {
        return static_cast<double>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e4;
    };
    return ms(kernel) + ms(user);
}

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    return address;
}

// Accepts and closes every connection until the listener is closed.
struct AcceptingServer {
    SOCKET listener = INVALID_SOCKET;
    std::thread thread;

    bool Start(uint16_t port)
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local = Loopback(port);
        if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
            listen(listener, 64) != 0) {
            fprintf(stderr, "probe_cost: port %u on 127.0.0.1 cannot be bound (Winsock error %d)\n", port,
                    WSAGetLastError());
            return false;
        }
        SOCKET accepting = listener;
        thread = std::thread([accepting] {
            for (;;) {
                SOCKET connection = accept(accepting, nullptr, nullptr);
                if (connection == INVALID_SOCKET)
                    return;
                closesocket(connection);
            }
        });
        return true;
    }
    ~AcceptingServer()
    {
        if (listener != INVALID_SOCKET)
            closesocket(listener);
        if (thread.joinable())
            thread.join();
    }
};

bool AnyActive()
{
    for (bool flag : App.core.state.active)
        if (flag)
            return true;
    return false;
}

void Drain()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool PumpUntilClosed()
{
    DWORD start = GetTickCount();
    for (;;) {
        Drain();
        if (!AnyActive())
            return true;
        if (GetTickCount() - start > 5000)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
}

struct Totals {
    double wallMs = 0.0;
    double cpuMs = 0.0;
    int count = 0;
};

// Probes made as the timer makes them: the tick at the due time, then the window's messages until
// the socket is closed. What is left queued (painting, the last texts) runs after the timing, but
// its CPU time is counted.
bool EngineProbes(int probes, Totals &totals)
{
    double cpuStart = ThreadCpuMs();
    for (int i = 0; i < probes; ++i) {
        FakeNow = App.core.schedule.NextProbeTick;
        double start = NowMs();
        App.core.Tick();
        if (!PumpUntilClosed())
            return false;
        totals.wallMs += NowMs() - start;
        Drain();
    }
    totals.cpuMs += ThreadCpuMs() - cpuStart;
    totals.count += probes;
    return true;
}

bool PlainProbes(int probes, Totals &totals)
{
    sockaddr_in to = Loopback(23);
    double cpuStart = ThreadCpuMs();
    for (int i = 0; i < probes; ++i) {
        double start = NowMs();
        SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
        int connected = connect(client, reinterpret_cast<sockaddr *>(&to), sizeof to);
        closesocket(client);
        totals.wallMs += NowMs() - start;
        if (connected != 0)
            return false;
    }
    totals.cpuMs += ThreadCpuMs() - cpuStart;
    totals.count += probes;
    return true;
}

// The main window as the program opens it, but modeless, so that this program drives its messages.
HWND OpenMainWindow()
{
    HWND window = CreateDialogParamA(App.instance, "TETHER", nullptr, MainDialogProc, 0);
    if (window == nullptr)
        return nullptr;
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_COMMAND && LOWORD(message.wParam) == IDC_TETHER_GO)
            continue;  // AutoStart's Go would write the settings file
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Always the same probe: Knock (every fifth a WWW one) at 127.0.0.1, no host rotation.
    App.settings.RotateHosts = 0;
    App.settings.GoMin = 9999;
    App.settings.Alarm = 0;
    App.settings.StopValue = 0;
    App.settings.StopErrorCount = 1000000;
    SetDlgItemTextA(window, IDC_TETHER_HOST, "127.0.0.1");
    CheckRadioButton(window, IDC_TETHER_KNOCK, IDC_TETHER_WWW, IDC_TETHER_KNOCK);
    return window;
}

// What one piece of a probe costs the window's thread, alone and repeated as probes repeat it:
// wall and CPU milliseconds per call.
template <typename Step> void PieceRow(const char *label, int calls, Step step)
{
    Drain();
    double cpuStart = ThreadCpuMs();
    double start = NowMs();
    for (int i = 0; i < calls; ++i) {
        step(i);
        Drain();  // the painting and notices the step caused
    }
    double wall = (NowMs() - start) / calls;
    double cpu = (ThreadCpuMs() - cpuStart) / calls;
    printf("6\t%s\t%.3f\t%.3f\t-\n", label, wall, cpu);
}

// Each piece of a Knock probe as the window meets it: three status reports (the three messages in
// turn, the online time and the address as they stand), the counters, the clock.
void ProbePieces(HWND window, int calls)
{
    static const char *const kMessages[] = {"Resolving host address..", "Connecting Socket..", "Socket Connected.."};
    ProbeFrontEnd &side = MainWindowFrontEnd();
    const char *address = App.core.LocalAddress;
    const char *online = App.core.OnlineTime;
    PieceRow("a status report, whole (as the program makes it)", calls, [&](int i) {
        side.ReportStatus(kMessages[i % 3], false, online, address);
    });
    PieceRow("  its results text (set each time)", calls, [&](int i) {
        char results[500];
        FormatResultsText(results, sizeof results, kMessages[i % 3]);
        SetDlgItemTextA(window, IDC_TETHER_RESULTS, results);
    });
    PieceRow("  its title (set each time, the same)", calls, [&](int) {
        char title[500];
        FormatWindowTitle(title, sizeof title, kProgramTitle, online, address);
        SetWindowTextA(window, title);
    });
    PieceRow("  its IP file (as the program writes it)", calls, [&](int i) {
        RecordStatus(kMessages[i % 3], false, kProgramTitle, address);
    });
    int32_t count = App.core.counters.SentCount;
    PieceRow("the sent and received counters (as shown)", calls, [&](int) {
        ++count;
        side.ShowSentCount(count);
        side.ShowReceivedCount(count);
    });
    PieceRow("the online time (as shown, the same)", calls, [&](int) { side.ShowOnlineTime(online); });
}

void Row(const char *label, double engine, double limit)
{
    printf("3\t%s\t%.3f\t%.3f\t", label, engine, limit);
    if (limit > 0.0)
        printf("x%.1f\n", engine / limit);
    else
        printf("-\n");
}

}  // namespace

int main(int argc, char **argv)
{
    int probes = argc > 1 ? atoi(argv[1]) : 1000;
    if (probes < kRounds)
        probes = kRounds;
    App.instance = GetModuleHandleA(nullptr);
    BwccAttach(App.instance);
    App.programIcon = LoadIconA(App.instance, IDI_TETHERPRO);
    RegisterTetherClasses(App.instance, App.programIcon);
    WSAStartup(0x0101, &App.wsaData);
    Platform.GetTickCount = FakeTick;

    // The IP file and the error log land in a folder of the bench's own.
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "tether-bench";
    CreateDirectoryA(folder.c_str(), nullptr);
    SetCurrentDirectoryA(folder.c_str());

    int result = 1;
    {
        AcceptingServer knock;
        AcceptingServer www;
        HWND window = knock.Start(23) && www.Start(80) ? OpenMainWindow() : nullptr;
        if (window != nullptr) {
            App.core.Tick();  // the first tick takes the online base and the first due time
            Totals engine;
            Totals plain;
            Totals warmUp;
            bool ok = EngineProbes(kWarmUp, warmUp) && PlainProbes(kWarmUp, warmUp);
            for (int round = 0; ok && round < kRounds; ++round)
                ok = EngineProbes(probes / kRounds, engine) && PlainProbes(probes / kRounds, plain);
            if (ok) {
                fprintf(stderr, "probe_cost: %d probes each way, sent %d, received %d\n", engine.count,
                        App.core.counters.SentCount, App.core.counters.ReceivedCount);
                Row("one probe, due tick to closed socket (ms)", engine.wallMs / engine.count,
                    plain.wallMs / plain.count);
                Row("one probe, CPU time of the window's thread (ms)", engine.cpuMs / engine.count,
                    plain.cpuMs / plain.count);
                ProbePieces(window, probes);
                result = 0;
            } else {
                char results[500] = {};
                GetDlgItemTextA(window, IDC_TETHER_RESULTS, results, sizeof results);
                fprintf(stderr, "probe_cost: a probe did not end (sent %d, received %d, results \"%s\")\n",
                        App.core.counters.SentCount, App.core.counters.ReceivedCount, results);
            }
            DestroyWindow(window);
        }
    }
    WSACleanup();
    return result;
}
