// The values the probe core keeps for the whole run, and the messages its Winsock calls post.
#pragma once
#include <winsock.h>
#include <windows.h>

#include <cstdint>

#include "common/unique_handle.h"
#include "probe/service_table.h"

// The messages Winsock posts to the window the front end names for them.
constexpr UINT WM_PROBE_SOCKET = WM_USER + 1;    // socket events, selected with WSAAsyncSelect
constexpr UINT WM_PROBE_RESOLVED = WM_USER + 2;  // end of WSAAsyncGetHostByName, or a dotted address

// One flag per service, indexed by the service.
struct ServiceFlags {
    bool flags[kServiceCount] = {};
    bool &operator[](Service service) { return flags[static_cast<int>(service)]; }
    bool operator[](Service service) const { return flags[static_cast<int>(service)]; }
    bool *begin() { return flags; }
    bool *end() { return flags + kServiceCount; }
    const bool *begin() const { return flags; }
    const bool *end() const { return flags + kServiceCount; }
};

// The close every probe socket gets: what has already arrived is read (at most 64 KiB, so a peer
// that keeps sending cannot keep the window waiting), then the connection is reset at once by
// lingering on with no time, whatever linger time the provider has kept.
struct AbortiveSocketTraits {
    using Type = SOCKET;
    static Type Invalid() { return INVALID_SOCKET; }
    static void Close(Type socket);
};
using probe_socket = unique_any<AbortiveSocketTraits>;

// The answer buffer of one name lookup. Winsock writes it whenever the lookup ends, and a cancel
// does not always stop that (Wine's cancel does nothing): a buffer stays with its lookup until the
// lookup's completion has arrived, so an abandoned lookup never writes the one a live lookup reads.
struct LookupBuffer {
    HANDLE lookup = nullptr;  // the lookup that may still write here; nullptr when free
    uint32_t taken = 0;       // when it was taken, in lookups started: the oldest goes first when none is free
    char hostEntry[MAXGETHOSTSTRUCT] = {};
};
constexpr int kLookupBuffers = 8;

struct ProbeState {
    probe_socket probeSocket;    // empty whenever no socket of a probe is open
    char targetHost[80] = {};    // the host as typed (a longer one shown cut); every message names it
    char resolveName[201] = {};  // what is looked up: the host, or "www." and the host for WWW
    u_long numericAddress = INADDR_NONE;
    HANDLE lookupHandle = nullptr;  // the probe's lookup while it is outstanding; nullptr otherwise
    sockaddr_in remoteAddress = {};
    LookupBuffer lookupBuffers[kLookupBuffers];
    uint32_t lookupsStarted = 0;
    char replyBuffer[256] = {};
    ServiceFlags active;
};

struct ProbeCounters {
    int32_t SentCount = 0;
    int32_t ReceivedCount = 0;
    int32_t FailureCount = 0;       // failed lookups and connects in a row; Go leaves it
    int32_t StartFailureCount = 0;  // probes whose start failed since the last good start or Go
};

// The one-second tick's clock and due times.
struct SchedulerState {
    uint32_t OnlineStartTick = 0;  // base of the online clock; 0 until the first tick of the run
    uint32_t NextProbeTick = 0;    // the millisecond reading at or after which a probe is due
    uint32_t LastTickReading = 0;  // the reading of the tick before, from which the due time is judged
    // A wake set the due time: the link is given its moment even by a Go's first tick.
    bool WaitingAfterWake = false;
    uint32_t ElapsedSeconds = 0;
    int JitterIndex = 0;  // the offset used at the next due probe; Go leaves it
    bool JitterAdd = true;
    float OnlineCharge = 0.0f;
};

// Offsets taken in turn, added and taken away in turn: the gaps repeat every 22 probes.
constexpr int32_t JitterTable[11] = {0, 1, 13, 3, 1, 5, 0, 15, 1, 10, 4};
