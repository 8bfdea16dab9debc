// The one probe of the program and the values shared by probing and reporting.
#pragma once
#include <winsock.h>
#include <windows.h>

#include <cstdint>

// Private messages of the main window.
constexpr UINT WM_PROBE_SOCKET = WM_USER + 1;    // socket events, selected with WSAAsyncSelect
constexpr UINT WM_PROBE_RESOLVED = WM_USER + 2;  // end of WSAAsyncGetHostByName, or a dotted address
constexpr UINT WM_TRAY_NOTIFY = 0x469;           // mouse events of the notification-area icon

// The services, in the order their active flags are kept.
enum Service { Knock, DayTime, Time, WWW, Quote, Finger, Users, ServiceCount };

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
    SOCKET probeSocket = INVALID_SOCKET;  // INVALID_SOCKET whenever no socket of a probe is open
    char targetHost[80] = {};     // the host as typed (a longer one shown cut); every message names it
    char resolveName[201] = {};   // what is looked up: the host, or "www." and the host for port 80
    u_long numericAddress = INADDR_NONE;
    HANDLE lookupHandle = nullptr;  // the probe's lookup while it is outstanding; nullptr otherwise
    sockaddr_in remoteAddress = {};
    LookupBuffer lookupBuffers[kLookupBuffers];
    uint32_t lookupsStarted = 0;
    char replyBuffer[256] = {};
    bool active[ServiceCount] = {};
};

struct ProbeCounters {
    int32_t SentCount = 0;
    int32_t ReceivedCount = 0;
    int32_t FailureCount = 0;       // failed lookups and connects in a row; Go leaves it
    int32_t StartFailureCount = 0;  // probes whose start failed since the last good start or Go
};

// Everything the probing subsystem keeps for the whole run.
struct Probing {
    ProbeState state;
    ProbeCounters counters;
    char LocalAddress[40] = "Unknown";
    char OnlineTime[16] = "00:00:00";  // hours grow past two digits after 99 hours on line
    char LastErrorCode[12] = {};
    char StatusText[351] = {};
    char ErrorDescription[256] = {};  // the last description of a Winsock error code
    char TimeZoneVariable[44] = {};   // "TZ=..." as given to the environment; must outlive the call
};

extern Probing Probe;
