#include "probe/route_tracer.h"

#include <ipexport.h>

#include <cstring>
#include <new>

#include "common/text_rules.h"
#include "common/unique_handle.h"
#include "common/wide_text.h"

namespace {

using IcmpCreateCall = HANDLE(WINAPI *)();
using IcmpCloseCall = BOOL(WINAPI *)(HANDLE);
using IcmpSendCall = DWORD(WINAPI *)(HANDLE, HANDLE, FARPROC, PVOID, IPAddr, LPVOID, WORD, PIP_OPTION_INFORMATION,
                                     LPVOID, DWORD, DWORD);

// IPHLPAPI is no known DLL: by its plain name (an import too) the loader would take one beside the
// program first. Loaded by its full path in the system's folder at the first trace, and kept.
struct IcmpCalls {
    IcmpCreateCall create = nullptr;
    IcmpCloseCall close = nullptr;
    IcmpSendCall send = nullptr;
};

IcmpCalls LoadIcmpCalls()
{
    IcmpCalls calls;
    wchar_t folder[MAX_PATH] = {};
    wchar_t path[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !JoinWidePath(path, MAX_PATH, folder, L"iphlpapi.dll"))
        return calls;
    HMODULE library = LoadLibraryW(path);
    if (library == nullptr)
        return calls;
    calls.create =
        reinterpret_cast<IcmpCreateCall>(reinterpret_cast<void (*)()>(GetProcAddress(library, "IcmpCreateFile")));
    calls.close =
        reinterpret_cast<IcmpCloseCall>(reinterpret_cast<void (*)()>(GetProcAddress(library, "IcmpCloseHandle")));
    calls.send = reinterpret_cast<IcmpSendCall>(reinterpret_cast<void (*)()>(GetProcAddress(library, "IcmpSendEcho2")));
    return calls;
}

// Made on the window's thread, before the first worker: the program's statics take no lock.
const IcmpCalls &Icmp()
{
    static const IcmpCalls calls = LoadIcmpCalls();
    return calls;
}

// The trace under way, from StartRouteTrace until its worker has posted its end; and the one that
// waits its turn after it.
volatile LONG Running = 0;
void *volatile Waiting = nullptr;

constexpr DWORD kHopTimeoutMs = 1000;

struct TraceJob {
    HWND window = nullptr;
    UINT message = 0;
    IcmpCalls calls;
    RouteTrace trace;
};

void Dotted(char (&out)[16], IPAddr address)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&address);
    FormatText(out, sizeof out, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
}

// The host's address: a dotted one as it is, a name looked up (here, off the window's thread).
bool ResolveTarget(const char *host, IPAddr &address)
{
    unsigned long dotted = inet_addr(host);
    if (dotted != INADDR_NONE) {
        address = dotted;
        return true;
    }
    const hostent *entry = gethostbyname(host);
    if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_addr_list == nullptr ||
        entry->h_addr_list[0] == nullptr)
        return false;
    memcpy(&address, entry->h_addr_list[0], sizeof address);
    return true;
}

// A router that says the host cannot be reached answers for its hop, and the path goes no further.
bool SaysUnreachable(ULONG status)
{
    return status == IP_DEST_NET_UNREACHABLE || status == IP_DEST_HOST_UNREACHABLE ||
        status == IP_DEST_PROT_UNREACHABLE || status == IP_DEST_PORT_UNREACHABLE;
}

void EndRefused(RouteTrace &trace, DWORD error)
{
    trace.end = error == ERROR_ACCESS_DENIED ? RouteEnd::NoIcmp : RouteEnd::Failed;
    trace.error = error;
    trace.count = 0;
}

void Trace(const IcmpCalls &calls, RouteTrace &trace)
{
    IPAddr target = 0;
    if (!ResolveTarget(trace.target[0] != '\0' ? trace.target : trace.host, target)) {
        trace.end = RouteEnd::Unresolved;
        return;
    }
    Dotted(trace.target, target);
    if (calls.create == nullptr || calls.send == nullptr || calls.close == nullptr) {
        EndRefused(trace, ERROR_PROC_NOT_FOUND);
        return;
    }
    HANDLE icmp = calls.create();
    if (icmp == INVALID_HANDLE_VALUE) {
        EndRefused(trace, GetLastError());
        return;
    }
    char data[32];
    memset(data, 'T', sizeof data);
    // A reply, the echoed data, and room for the ICMP error's own bytes.
    alignas(8) char reply[sizeof(ICMP_ECHO_REPLY) + sizeof data + 8 + 64];
    for (uint8_t ttl = 1; RouteGoesOn(trace); ++ttl) {
        IP_OPTION_INFORMATION options = {};
        options.Ttl = ttl;
        SetLastError(0);
        DWORD replies = calls.send(icmp, nullptr, nullptr, nullptr, target, data, sizeof data, &options, reply,
                                   sizeof reply, kHopTimeoutMs);
        RouteHop hop;
        hop.number = ttl;
        const ICMP_ECHO_REPLY *answer = reinterpret_cast<const ICMP_ECHO_REPLY *>(reply);
        ULONG status = replies > 0 ? answer->Status : GetLastError();
        if (replies == 0 && status != IP_REQ_TIMED_OUT && status != IP_TTL_EXPIRED_TRANSIT &&
            !SaysUnreachable(status)) {
            EndRefused(trace, status);
            break;
        }
        if (replies > 0 && status != IP_REQ_TIMED_OUT) {
            Dotted(hop.address, answer->Address);
            hop.roundTrip = static_cast<int32_t>(answer->RoundTripTime > 100000 ? 100000 : answer->RoundTripTime) * 10;
            hop.host = status == IP_SUCCESS;
        }
        if (replies > 0 && SaysUnreachable(status)) {
            // The path ends at the router that said so; the same router again is no new hop.
            bool again = trace.count > 0 && strcmp(trace.hops[trace.count - 1].address, hop.address) == 0;
            if (!again)
                AddHopToTrace(trace, hop);
            break;
        }
        AddHopToTrace(trace, hop);
    }
    calls.close(icmp);
}

void TraceAndPost(TraceJob *job)
{
    Trace(job->calls, job->trace);
    const bool posted = PostMessageA(job->window, job->message, 0, reinterpret_cast<LPARAM>(job)) != FALSE;
    if (!posted)
        delete job;  // the window is gone: no one takes it
}

TraceJob *TakeWaiting() { return static_cast<TraceJob *>(InterlockedExchangePointer(&Waiting, nullptr)); }

DWORD WINAPI TraceWorker(void *parameter)
{
    TraceAndPost(static_cast<TraceJob *>(parameter));
    for (;;) {
        if (TraceJob *next = TakeWaiting()) {
            TraceAndPost(next);
            continue;
        }
        InterlockedExchange(&Running, 0);
        // One that came to wait just before the end: taken here unless a new worker took the turn.
        if (Waiting == nullptr || InterlockedCompareExchange(&Running, 1, 0) != 0)
            break;
        if (TraceJob *late = TakeWaiting())
            TraceAndPost(late);
    }
    return 0;
}

}  // namespace

bool StartRouteTrace(HWND window, UINT message, const char *host, uint64_t when, bool waitTurn, const char *address)
{
    if (host == nullptr || host[0] == '\0')
        return false;
    TraceJob *job = new (std::nothrow) TraceJob;
    if (job == nullptr)
        return false;
    job->window = window;
    job->message = message;
    job->calls = Icmp();
    job->trace.when = when;
    CopyField(job->trace.host, host);
    if (address != nullptr && inet_addr(address) != INADDR_NONE)
        CopyField(job->trace.target, address);
    if (InterlockedCompareExchange(&Running, 1, 0) != 0) {
        if (waitTurn && InterlockedCompareExchangePointer(&Waiting, job, nullptr) == nullptr)
            return true;
        delete job;
        return false;
    }
    DWORD id = 0;
    unique_handle thread(CreateThread(nullptr, 64 * 1024, TraceWorker, job, STACK_SIZE_PARAM_IS_A_RESERVATION, &id));
    if (!thread) {
        delete job;
        InterlockedExchange(&Running, 0);
        return false;
    }
    return true;
}

bool RouteTraceRunning() { return InterlockedCompareExchange(&Running, 0, 0) != 0; }

void TakeRouteTrace(LPARAM lParam, RouteTrace &trace)
{
    TraceJob *job = reinterpret_cast<TraceJob *>(lParam);
    if (job == nullptr)
        return;
    trace = job->trace;
    delete job;
}
