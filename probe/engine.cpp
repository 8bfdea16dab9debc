// The connection engine: one TCP probe from a host text to an open connection and back to closed.
#include <cstring>

#include "common/seams.h"
#include "common/text_rules.h"
#include "probe/probe_core.h"
#include "probe/service_texts.h"

namespace {

// shutdown() directions; Winsock 1.1's header names none.
constexpr int kSendSide = 1;
constexpr int kBothSides = 2;
// The completion the engine posts itself for a dotted address.
constexpr WPARAM kDottedCompletion = 1;
// What the close reads of a reply nobody asked for before it resets the connection.
constexpr int kMostDrained = 64 * 1024;

}  // namespace

void AbortiveSocketTraits::Close(SOCKET socket)
{
    if (WSAIsBlocking())
        WSACancelBlockingCall();
    if (shutdown(socket, kSendSide) == SOCKET_ERROR)
        WSAGetLastError();  // nothing to do about it: the close goes on
    // Only what has already arrived (the socket is non-blocking), and no more than kMostDrained: a
    // peer that keeps sending would otherwise keep the window waiting for as long as it sends.
    char drain[255];
    int drained = 0;
    while (drained < kMostDrained) {
        int got = recv(socket, drain, sizeof drain, 0);
        if (got <= 0)
            break;
        drained += got;
    }
    shutdown(socket, kBothSides);
    // Lingering on with no time: the close resets the connection at once (dropping what is unread)
    // instead of waiting for a graceful end, whatever linger time the provider has kept.
    linger reset = {};
    reset.l_onoff = 1;
    reset.l_linger = 0;
    setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&reset), sizeof reset);
    closesocket(socket);
}

void ProbeCore::ReportError(const char *message) { ReportStatus(message, LogErrors()); }

// Formats "<description>:\r\n<step>" style messages into a 255-character buffer and reports them.
void ProbeCore::ReportWinsockError(int32_t code, const char *step, const char *detail)
{
    char message[256];
    if (detail == nullptr)
        FormatText(message, sizeof message, "%s:\r\n%s", DescribeWinsockError(code), step);
    else
        FormatText(message, sizeof message, "%s:\r\n%s%s", DescribeWinsockError(code), step, detail);
    ReportError(message);
}

bool ProbeCore::AnyProbeActive() const
{
    for (bool flag : state.active)
        if (flag)
            return true;
    return false;
}

// Only the completion of the current probe's own request is acted on. A cancelled lookup can still
// answer after its probe was closed or after a newer probe began (Wine's cancel does nothing);
// making a socket then would leave one that no probe owns and nothing would ever close.
bool ProbeCore::IsCurrentCompletion(WPARAM wParam, LPARAM lParam) const
{
    if (!AnyProbeActive())
        return false;
    const ProbeState &probe = state;
    // Lookup handles can be small numbers (Wine counts them in 16 bits, so one in 65535 is 1), but
    // a lookup's completion always carries its buffer length or an error: lParam 0 is ours alone.
    if (probe.lookupHandle == nullptr)
        return wParam == kDottedCompletion && lParam == 0 && probe.numericAddress != INADDR_NONE;
    return wParam == reinterpret_cast<WPARAM>(probe.lookupHandle);
}

LookupBuffer *ProbeCore::BufferOf(HANDLE lookup)
{
    if (lookup == nullptr)
        return nullptr;
    for (LookupBuffer &buffer : state.lookupBuffers)
        if (buffer.lookup == lookup)
            return &buffer;
    return nullptr;
}

// A free buffer, else the one held longest. A lookup holds its buffer for a resolver's time-out at
// most, and probes are seconds apart, so by then that lookup has ended or been cancelled for real.
LookupBuffer &ProbeCore::FreeLookupBuffer()
{
    LookupBuffer *oldest = nullptr;
    for (LookupBuffer &buffer : state.lookupBuffers) {
        if (buffer.lookup == nullptr)
            return buffer;
        if (oldest == nullptr || static_cast<int32_t>(buffer.taken - oldest->taken) < 0)
            oldest = &buffer;
    }
    oldest->lookup = nullptr;
    return *oldest;
}

// Cancels the probe's outstanding lookup and forgets it; its buffer stays held until its completion
// comes, since the cancel may not stop the answer being written.
void ProbeCore::AbandonLookup()
{
    ProbeState &probe = state;
    if (probe.lookupHandle == nullptr)
        return;
    if (WSACancelAsyncRequest(probe.lookupHandle) == SOCKET_ERROR)
        WSAGetLastError();  // it had ended already: its completion is on its way
    probe.lookupHandle = nullptr;
}

void ProbeCore::OnConnectEvent(LPARAM lParam)
{
    ProbeState &probe = state;
    bool connected = FinishConnect(lParam) == 0;
    if (!connected) {
        CountFailure();
        RotateHost();
    }
    // A service answered by the connect is done once the connection is open: for it that is the
    // probe's success. The others succeed when their reply is read.
    for (const ServiceRow &row : kServiceTable)
        if (row.answer == ServiceAnswer::Connect && probe.active[row.service]) {
            if (connected)
                counters.FailureCount = 0;
            CloseProbe();
            RotateHost();
            break;
        }
    front_->RefreshTray();
}

int ProbeCore::BeginProbe(const char *host, uint16_t port, bool wwwName)
{
    ProbeState &probe = state;
    AbandonLookup();  // an older probe's, should one still be outstanding
    if (host == nullptr)
        host = "";
    // Messages name the host by this field; a longer text is shown cut, but looked up whole.
    CopyField(probe.targetHost, host);
    probe.remoteAddress.sin_family = AF_INET;
    probe.remoteAddress.sin_port = htons(port);
    bool fits = FormatResolveName(probe.resolveName, sizeof probe.resolveName, host, false);
    ReportStatus("Resolving host address..", false);

    probe.numericAddress = fits ? inet_addr(probe.resolveName) : INADDR_NONE;
    if (probe.numericAddress != INADDR_NONE) {
        probe.lookupHandle = nullptr;
        PostMessageA(front_->EventWindow(), WM_PROBE_RESOLVED, kDottedCompletion, 0);
        return 0;
    }
    if (fits && wwwName)
        fits = FormatResolveName(probe.resolveName, sizeof probe.resolveName, host, true);

    int32_t error = WSAENAMETOOLONG;  // a name longer than the lookup field is refused, not cut
    probe.lookupHandle = nullptr;
    if (fits) {
        LookupBuffer &buffer = FreeLookupBuffer();
        probe.lookupHandle = Platform.WSAAsyncGetHostByName(front_->EventWindow(), WM_PROBE_RESOLVED, probe.resolveName,
                                                            buffer.hostEntry, sizeof buffer.hostEntry);
        if (probe.lookupHandle != nullptr) {
            buffer.lookup = probe.lookupHandle;
            buffer.taken = ++probe.lookupsStarted;
            return 0;
        }
        error = WSAGetLastError();
    }
    CloseRecord(ProbeOutcome::LookupFailed, error);
    char message[256];
    FormatText(message, sizeof message, "%s:\r\nConnection impossible\r\nCouldn't resolve host %s",
               DescribeWinsockError(error), probe.targetHost);
    ReportError(message);
    return -1;
}

int ProbeCore::FinishResolve(WPARAM wParam, LPARAM lParam)
{
    ProbeState &probe = state;
    int32_t lookupError = WSAGETASYNCERROR(lParam);
    if (lookupError != 0) {
        CloseRecord(ProbeOutcome::LookupFailed, lookupError);
        // The host as typed, never the "www." name.
        ReportWinsockError(lookupError, "Couldn't resolve host name ", probe.targetHost);
        return -1;
    }

    if (probe.lookupHandle == nullptr && wParam == kDottedCompletion) {
        probe.remoteAddress.sin_addr.s_addr = probe.numericAddress;
    } else if (wParam == reinterpret_cast<WPARAM>(probe.lookupHandle)) {
        if (const LookupBuffer *buffer = BufferOf(probe.lookupHandle)) {
            const hostent *entry = reinterpret_cast<const hostent *>(buffer->hostEntry);
            if (entry->h_addr_list != nullptr && entry->h_addr_list[0] != nullptr && entry->h_length == 4)
                memcpy(&probe.remoteAddress.sin_addr, entry->h_addr_list[0], 4);
        }
    }

    probe.probeSocket.reset(Platform.socket(AF_INET, SOCK_STREAM, 0));
    if (!probe.probeSocket) {
        int32_t error = WSAGetLastError();
        CloseRecordWithError(error);
        ReportWinsockError(error, "Couldn't create socket.");
        return -1;
    }
    // From here on the socket is non-blocking; the connect's end arrives as FD_CONNECT.
    if (Platform.WSAAsyncSelect(probe.probeSocket.get(), front_->EventWindow(), WM_PROBE_SOCKET, FD_CONNECT) ==
        SOCKET_ERROR) {
        int32_t error = WSAGetLastError();
        CloseRecordWithError(error);
        ReportWinsockError(error, "Couldn't start WSAAsynchSelect.");
        return -1;
    }
    StartRoundTrip();
    if (connect(probe.probeSocket.get(), reinterpret_cast<const sockaddr *>(&probe.remoteAddress),
                sizeof probe.remoteAddress) == SOCKET_ERROR) {
        int32_t error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) {
            TakeRoundTrip();
            CloseRecordWithError(error);
            ReportWinsockError(error, "Couldn't connect socket.");
            return -1;
        }
    }
    ReportStatus("Connecting Socket..", false);
    return 0;
}

int ProbeCore::FinishConnect(LPARAM lParam)
{
    ProbeState &probe = state;
    TakeRoundTrip();
    int32_t connectError = WSAGETSELECTERROR(lParam);
    if (connectError != 0 && connectError != WSAEWOULDBLOCK) {
        CloseRecordWithError(connectError);
        ReportWinsockError(connectError, "Couldn't connect socket.\r\n");
        CloseProbe();
        return -1;
    }
    if (Platform.WSAAsyncSelect(probe.probeSocket.get(), front_->EventWindow(), WM_PROBE_SOCKET, FD_READ | FD_WRITE) ==
        SOCKET_ERROR) {
        int32_t error = WSAGetLastError();
        CloseRecordWithError(error);
        ReportWinsockError(error, "Couldn't start WSAAsynchSelect on Reads.");
        CloseProbe();
        return -1;
    }
    CloseRecord(ProbeOutcome::Connected, 0);
    sockaddr_in local = {};
    int length = sizeof local;
    if (Platform.getsockname(probe.probeSocket.get(), reinterpret_cast<sockaddr *>(&local), &length) == 0) {
        // Before the report: the report writes the address to the IP file.
        CopyField(texts.LocalAddress, inet_ntoa(local.sin_addr));
        ReportStatus("Socket Connected..", false);
    } else {
        int32_t error = WSAGetLastError();
        CopyField(texts.LocalAddress, "Local IP Unknown");
        ReportWinsockError(error, "Couldn't get local IP address...");
    }
    return 0;
}

void ProbeCore::CloseProbe()
{
    CloseRecord(ProbeOutcome::ClosedUnanswered, 0);  // no outcome yet: nothing answered before the close
    AbandonLookup();
    // The closed handle is forgotten at once: the system may give its number to another object,
    // which a late event or a second close must never touch.
    state.probeSocket.reset();
    for (bool &flag : state.active)
        flag = false;
}

void ProbeCore::ReleaseProbeSocket() { state.probeSocket.reset(); }

void ProbeCore::OnProbeSocket(WPARAM wParam, LPARAM lParam)
{
    // An event can outlive its probe: the connect of a probe that Stop or a due tick has just closed
    // still ends in an FD_CONNECT. Only the open probe's own socket is heard.
    const ProbeState &probe = state;
    if (!AnyProbeActive() || !probe.probeSocket || wParam != static_cast<WPARAM>(probe.probeSocket.get()))
        return;
    switch (static_cast<WORD>(WSAGETSELECTEVENT(lParam))) {
    case FD_READ:
    case FD_WRITE: OnServiceEvent(static_cast<WORD>(WSAGETSELECTEVENT(lParam))); break;
    case FD_CONNECT: OnConnectEvent(lParam); break;
    default: break;
    }
    TellProbeLogRefusal();
}

void ProbeCore::OnProbeResolved(WPARAM wParam, LPARAM lParam)
{
    if (IsCurrentCompletion(wParam, lParam)) {
        // A lookup that works is no success yet: the probe succeeds when it connects or is answered.
        if (FinishResolve(wParam, lParam) == -1) {
            CountFailure();
            RotateHost();
        }
        state.lookupHandle = nullptr;  // answered: nothing left to cancel
    }
    // Once its completion is here a lookup writes no more (the engine's own has lParam 0 and no buffer).
    if (lParam != 0)
        if (LookupBuffer *buffer = BufferOf(reinterpret_cast<HANDLE>(wParam)))
            buffer->lookup = nullptr;
    TellProbeLogRefusal();
}
