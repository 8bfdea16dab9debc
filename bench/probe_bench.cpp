// The program as shipped beside its floor, the bare dialog program, as a second program sees them:
// how long each takes to show its window, how quickly that window answers a WM_NULL sent every 10 ms
// through a run, and what the run cost each in CPU time and memory. Both run at the same time, so
// both meet the same machine. Start-up has a second floor: the main window's own template shown by
// a program with no logic (template_dialog).
//   probe_bench SECONDS TETHERPRO32.EXE BARE_DIALOG.EXE TEMPLATE_DIALOG.EXE [TIMING BUILDS]
// Through the run TetherPro32 probes every 20 seconds or so, in turn, 127.0.0.1 and a name the test
// run's name server never answers. The first probe, a WWW one, meets a port 80 that never answers
// (its listener never accepts and its queue is kept full, so the system drops every further
// request) and stays pending until the next due probe closes it; the Knock probes' port 23 accepts
// and closes, so that the host list moves on to the name (a pending connect moves nothing). The
// settings file is put back as it was afterwards. Prints rows
// "figure<TAB>TetherPro32<TAB>floor<TAB>ratio".
#include "bench/bench_clock.h"
#include <winsock.h>
#include <windows.h>
#include <psapi.h>
#include "bench/bench_files.h"
#include "common/file_time.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kStartUps = 5;
constexpr double kSampleGapMs = 10.0;
constexpr DWORD kSendTimeoutMs = 10000;

// ---- the peers on 127.0.0.1

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    return address;
}

SOCKET Listen(uint16_t port, int backlog)
{
    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local = Loopback(port);
    if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        listen(listener, backlog) != 0) {
        fprintf(stderr, "probe_bench: port %u on 127.0.0.1 cannot be bound (Winsock error %d)\n", port,
                WSAGetLastError());
        if (listener != INVALID_SOCKET)
            closesocket(listener);
        return INVALID_SOCKET;
    }
    return listener;
}

// Connects until a connect stays pending: the listener's queue is then full. The connections made
// are kept, never accepted.
bool FillQueue(uint16_t port, std::vector<SOCKET> &fillers)
{
    sockaddr_in to = Loopback(port);
    for (int i = 0; i < 64; ++i) {
        SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
        u_long nonBlocking = 1;
        ioctlsocket(client, FIONBIO, &nonBlocking);
        connect(client, reinterpret_cast<sockaddr *>(&to), sizeof to);
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(client, &writable);
        timeval wait = {0, 500000};
        if (select(0, nullptr, &writable, nullptr, &wait) != 1) {
            closesocket(client);
            return true;
        }
        fillers.push_back(client);
    }
    return false;
}

struct Peers {
    SOCKET accepting = INVALID_SOCKET;  // port 23
    SOCKET silent = INVALID_SOCKET;     // port 80
    std::vector<SOCKET> fillers;
    std::thread acceptor;
    std::atomic<int> accepted{0};
};

bool StartPeers(Peers &peers)
{
    peers.accepting = Listen(23, 16);
    peers.silent = Listen(80, 0);
    if (peers.accepting == INVALID_SOCKET || peers.silent == INVALID_SOCKET)
        return false;
    if (!FillQueue(80, peers.fillers))
        fprintf(stderr, "probe_bench: port 80 kept answering: its connects will not stay pending\n");
    SOCKET listener = peers.accepting;
    peers.acceptor = std::thread([listener, &peers] {
        for (;;) {
            SOCKET connection = accept(listener, nullptr, nullptr);
            if (connection == INVALID_SOCKET)
                return;  // the listener was closed
            ++peers.accepted;
            closesocket(connection);
        }
    });
    return true;
}

void StopPeers(Peers &peers)
{
    if (peers.accepting != INVALID_SOCKET)
        closesocket(peers.accepting);
    if (peers.acceptor.joinable())
        peers.acceptor.join();
    for (SOCKET filler : peers.fillers)
        closesocket(filler);
    if (peers.silent != INVALID_SOCKET)
        closesocket(peers.silent);
}

// ---- the programs

struct Child {
    PROCESS_INFORMATION process = {};
    HWND window = nullptr;
    std::string unixStat;     // the system's own record of the process, where Wine runs on Linux
    double cpuAtShown = 0.0;  // CPU seconds spent until the run began: the start-up's
};

// Under Wine, GetProcessTimes answers about the caller whatever process it is asked about. Linux
// keeps the real count in /proc, which Wine shows as drive Z:. Wine starts a program as a process
// of its own whose name is the image's (cut to 15 characters); the newest of that name is ours,
// as the programs here run one of each at a time.
std::string FindUnixStat(const std::string &program)
{
    std::string image = program.substr(program.find_last_of("\\/") + 1).substr(0, 15);
    std::string newest;
    unsigned long long newestStart = 0;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA("Z:\\proc\\*", &entry);
    if (search == INVALID_HANDLE_VALUE)
        return newest;
    do {
        if (entry.cFileName[0] < '0' || entry.cFileName[0] > '9')
            continue;
        std::string path = std::string("Z:\\proc\\") + entry.cFileName + "\\stat";
        bool exists = false;
        std::string stat = ReadFileBytes(path, exists);
        size_t open = stat.find('(');
        size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || stat.substr(open + 1, close - open - 1) != image)
            continue;
        // After the name: state, ppid, ... with the start time the 20th field.
        unsigned long long start = 0;
        const char *field = stat.c_str() + close + 2;
        for (int i = 0; i < 19 && field != nullptr; ++i) {
            field = strchr(field, ' ');
            if (field != nullptr)
                ++field;
        }
        if (field != nullptr)
            start = strtoull(field, nullptr, 10);
        if (start >= newestStart) {
            newestStart = start;
            newest = path;
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return newest;
}

// User and system time of the process from its /proc record, in clock ticks of 1/100 s.
bool UnixCpuSeconds(const std::string &statPath, double &seconds)
{
    bool exists = false;
    std::string stat = ReadFileBytes(statPath, exists);
    size_t close = stat.rfind(')');
    if (!exists || close == std::string::npos)
        return false;
    const char *field = stat.c_str() + close + 2;
    unsigned long long ticks[2] = {};
    for (int i = 0; i < 13 && field != nullptr; ++i) {  // utime and stime follow 11 fields
        if (i >= 11)
            ticks[i - 11] = strtoull(field, nullptr, 10);
        field = strchr(field, ' ');
        if (field != nullptr)
            ++field;
    }
    seconds = static_cast<double>(ticks[0] + ticks[1]) / 100.0;
    return true;
}

struct WindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindShownWindow(HWND window, LPARAM lParam)
{
    WindowSearch *search = reinterpret_cast<WindowSearch *>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window) || GetWindow(window, GW_OWNER) != nullptr)
        return TRUE;
    search->found = window;
    return FALSE;
}

bool Launch(const std::string &program, const std::string &folder, Child &child)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::string commandLine = "\"" + program + "\"";
    return CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                          &startup, &child.process) != FALSE;
}

// Polls every millisecond or so for the program's first shown top-level window.
bool WaitForWindow(Child &child, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        WindowSearch search = {child.process.dwProcessId, nullptr};
        EnumWindows(FindShownWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            child.window = search.found;
            return true;
        }
        if (WaitForSingleObject(child.process.hProcess, 1) == WAIT_OBJECT_0)
            return false;
    }
    return false;
}

void End(Child &child)
{
    if (child.window != nullptr)
        PostMessageA(child.window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(child.process.hProcess, 20000) != WAIT_OBJECT_0) {
        fprintf(stderr, "probe_bench: a program did not end when its window was closed\n");
        TerminateProcess(child.process.hProcess, 1);
        WaitForSingleObject(child.process.hProcess, 5000);
    }
    CloseHandle(child.process.hThread);
    CloseHandle(child.process.hProcess);
    child = Child{};
}

// Milliseconds from the launch to the window shown, the median of a few launches.
double StartUpMs(const std::string &program, const std::string &folder)
{
    std::vector<double> times;
    for (int i = 0; i < kStartUps; ++i) {
        Child child;
        double start = NowMs();
        if (!Launch(program, folder, child)) {
            fprintf(stderr, "probe_bench: cannot start %s\n", program.c_str());
            return 0.0;
        }
        bool shown = WaitForWindow(child, 30000);
        times.push_back(NowMs() - start);
        End(child);
        if (!shown)
            fprintf(stderr, "probe_bench: %s showed no window\n", program.c_str());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// ---- the start-up, step by step, from the timing builds' marks

struct StepTimes {
    std::vector<std::string> steps;         // in the order of the marks
    std::vector<std::vector<double>> atMs;  // per step: ms from the launch, one per launch
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Launches the timing build a few times with TETHER_STARTUP_MARKS set; each step's time from the
// launch (the counter read before CreateProcess), and when the window was seen shown from here.
StepTimes StartUpSteps(const std::string &program, const std::string &folder)
{
    StepTimes times;
    const std::string marksFile = folder + "\\startup-marks.txt";
    SetEnvironmentVariableA("TETHER_STARTUP_MARKS", marksFile.c_str());
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (int i = 0; i < kStartUps; ++i) {
        DeleteFileA(marksFile.c_str());
        Child child;
        LARGE_INTEGER launched;
        QueryPerformanceCounter(&launched);
        if (!Launch(program, folder, child))
            break;
        bool shown = WaitForWindow(child, 30000);
        LARGE_INTEGER seen;
        QueryPerformanceCounter(&seen);
        End(child);
        bool exists = false;
        std::string text = ReadFileBytes(marksFile, exists);
        if (!shown || !exists)
            continue;
        auto add = [&](const std::string &step, double ms) {
            size_t at = std::find(times.steps.begin(), times.steps.end(), step) - times.steps.begin();
            if (at == times.steps.size()) {
                times.steps.push_back(step);
                times.atMs.emplace_back();
            }
            times.atMs[at].push_back(ms);
        };
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            size_t tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            add(line.substr(0, tab),
                1000.0 * static_cast<double>(_atoi64(line.c_str() + tab + 1) - launched.QuadPart) /
                    static_cast<double>(frequency.QuadPart));
        }
        add("the window seen shown from outside",
            1000.0 * static_cast<double>(seen.QuadPart - launched.QuadPart) / static_cast<double>(frequency.QuadPart));
    }
    SetEnvironmentVariableA("TETHER_STARTUP_MARKS", nullptr);
    return times;
}

// Rows "9<TAB>step<TAB>at<TAB>step's own<TAB>floor at<TAB>floor's own": medians, milliseconds from the
// launch and from the step before ("-" where the floor has no such step).
void StepRows(const StepTimes &program, const StepTimes &floor)
{
    double before = 0.0, floorBefore = 0.0;
    for (size_t i = 0; i < program.steps.size(); ++i) {
        const std::string &step = program.steps[i];
        double at = Median(program.atMs[i]);
        size_t f = std::find(floor.steps.begin(), floor.steps.end(), step) - floor.steps.begin();
        printf("9\t%s\t%.1f\t%.1f\t", step.c_str(), at, at - before);
        if (f < floor.steps.size()) {
            double value = Median(floor.atMs[f]);
            printf("%.1f\t%.1f\n", value, value - floorBefore);
            floorBefore = value;
        } else {
            printf("-\t-\n");
        }
        before = at;
    }
}

// WM_NULL round trips every 10 ms until the end of the run, from a thread of this program.
struct Sampler {
    HWND window = nullptr;
    double until = 0.0;
    std::vector<double> trips;
    int unanswered = 0;

    void Run()
    {
        double next = NowMs();
        while (next < until) {
            double start = NowMs();
            DWORD_PTR result = 0;
            if (SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, kSendTimeoutMs, &result) == 0)
                ++unanswered;
            double now = NowMs();
            trips.push_back(now - start);
            next += kSampleGapMs;
            if (next < now)
                next = now;  // a late answer moves the rest on rather than bunching samples
            else
                Sleep(static_cast<DWORD>(next - now));
        }
    }
    double Longest() const { return trips.empty() ? 0.0 : *std::max_element(trips.begin(), trips.end()); }
    double Percentile99() const
    {
        if (trips.empty())
            return 0.0;
        std::vector<double> sorted = trips;
        std::sort(sorted.begin(), sorted.end());
        size_t rank = (sorted.size() * 99 + 99) / 100;  // the nearest rank
        return sorted[std::min(rank, sorted.size()) - 1];
    }
};

double CpuSeconds(const Child &child)
{
    double seconds = 0.0;
    if (!child.unixStat.empty() && UnixCpuSeconds(child.unixStat, seconds))
        return seconds;
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(child.process.hProcess, &created, &exited, &kernel, &user))
        return 0.0;
    auto count = [](const FILETIME &time) { return static_cast<double>(FileTimeTicks(time)) / 1e7; };
    return count(kernel) + count(user);
}

struct RunFigures {
    double longestMs = 0.0;
    double percentile99Ms = 0.0;
    double cpuSeconds = 0.0;
    double peakKiB = 0.0;
    size_t samples = 0;
    int unanswered = 0;
};

RunFigures Measure(const Child &child, const Sampler &sampler)
{
    RunFigures figures;
    figures.longestMs = sampler.Longest();
    figures.percentile99Ms = sampler.Percentile99();
    figures.samples = sampler.trips.size();
    figures.unanswered = sampler.unanswered;
    figures.cpuSeconds = CpuSeconds(child) - child.cpuAtShown;
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(child.process.hProcess, &memory, sizeof memory))
        figures.peakKiB = static_cast<double>(memory.PeakWorkingSetSize) / 1024.0;
    return figures;
}

int CountOccurrences(const std::string &text, const std::string &what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

void Row(int figure, const char *label, double program, double floor, int decimals)
{
    printf("%d\t%s\t%.*f\t%.*f\t", figure, label, decimals, program, decimals, floor);
    if (floor > 0.0)
        printf("x%.2f\n", program / floor);
    else
        printf("-\n");
}

std::string TempFolder(const char *name)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 5 && argc != 7) {
        fprintf(stderr,
                "usage: probe_bench SECONDS TETHERPRO32.EXE BARE_DIALOG.EXE TEMPLATE_DIALOG.EXE "
                "[THE FIRST TWO'S TIMING BUILDS]\n");
        return 2;
    }
    const double seconds = atof(argv[1]);
    const std::string program = argv[2];
    const std::string floorProgram = argv[3];
    const std::string templateFloor = argv[4];
    WSADATA wsa;
    WSAStartup(0x0101, &wsa);

    // The programs run in a folder of their own (their error log and IP file land there), with the
    // bench's settings; the settings file is put back afterwards.
    const std::string folder = TempFolder("tether-bench");
    DeleteFileA((folder + "\\tether.err").c_str());
    BenchSettingsFile settings;
    if (!settings.Written()) {
        fprintf(stderr, "probe_bench: cannot write %s\n", settings.Path().c_str());
        return 1;
    }

    Peers peers;
    int result = 0;
    if (StartPeers(peers)) {
        fprintf(stderr, "probe_bench: %d start-ups of each program\n", kStartUps);
        double startUp = StartUpMs(program, folder);
        double startUpFloor = StartUpMs(floorProgram, folder);
        double startUpTemplate = StartUpMs(templateFloor, folder);
        if (argc == 7) {
            fprintf(stderr, "probe_bench: %d start-ups of each timing build\n", kStartUps);
            StepTimes steps = StartUpSteps(argv[5], folder);
            StepTimes floorSteps = StartUpSteps(argv[6], folder);
            StepRows(steps, floorSteps);
        }

        fprintf(stderr, "probe_bench: both programs running side by side for %.0f s\n", seconds);
        Child child;
        Child floorChild;
        bool started = Launch(program, folder, child) && Launch(floorProgram, folder, floorChild) &&
            WaitForWindow(child, 30000) && WaitForWindow(floorChild, 30000);
        if (started) {
            child.unixStat = FindUnixStat(program);
            floorChild.unixStat = FindUnixStat(floorProgram);
            child.cpuAtShown = CpuSeconds(child);
            floorChild.cpuAtShown = CpuSeconds(floorChild);
            Sampler sampler;
            Sampler floorSampler;
            sampler.window = child.window;
            floorSampler.window = floorChild.window;
            sampler.until = floorSampler.until = NowMs() + seconds * 1000.0;
            std::thread first([&] { sampler.Run(); });
            std::thread second([&] { floorSampler.Run(); });
            first.join();
            second.join();
            RunFigures figures = Measure(child, sampler);
            RunFigures floorFigures = Measure(floorChild, floorSampler);
            char sent[16] = {};
            GetDlgItemTextA(child.window, 110, sent, sizeof sent);
            End(child);
            End(floorChild);
            bool logged = false;
            std::string log = ReadFileBytes(folder + "\\tether.err", logged);
            fprintf(stderr,
                    "probe_bench: TetherPro32 sent %s probes (%d accepted on port 23), logged %d records; %lu and "
                    "%lu samples, %d and %d unanswered within %lu ms\n",
                    sent, peers.accepted.load(), CountOccurrences(log, "my current IP address is "),
                    static_cast<unsigned long>(figures.samples), static_cast<unsigned long>(floorFigures.samples),
                    figures.unanswered, floorFigures.unanswered, static_cast<unsigned long>(kSendTimeoutMs));

            Row(1, "WM_NULL round trip, longest (ms)", figures.longestMs, floorFigures.longestMs, 2);
            Row(1, "WM_NULL round trip, 99th percentile (ms)", figures.percentile99Ms, floorFigures.percentile99Ms, 2);
            Row(2, "CPU time through the run (s)", figures.cpuSeconds, floorFigures.cpuSeconds, 2);
            Row(2, "peak working set (KiB)", figures.peakKiB, floorFigures.peakKiB, 0);
            Row(4, "start-up to window shown, vs same template (ms)", startUp, startUpTemplate, 1);
            Row(4, "start-up to window shown, vs bare dialog (ms)", startUp, startUpFloor, 1);
        } else {
            fprintf(stderr, "probe_bench: the programs did not both start and show their windows\n");
            if (child.process.hProcess != nullptr)
                End(child);
            if (floorChild.process.hProcess != nullptr)
                End(floorChild);
            result = 1;
        }
    } else {
        result = 1;
    }
    StopPeers(peers);
    WSACleanup();
    return result;
}
