#include "tests/support/peers.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/main_dialog.h"
#include "common/program_identity.h"
#include "probe/probe_core.h"
#include "resources/resource.h"
#include "tests/support/probe_core_steps.h"

// The first label is padded to an exact total: 54 + 25 is 79 here, and 60 + 30 is 90 below. Both
// paddings stay within the 63 characters DNS allows a label.
std::string Name79() { return std::string(54, 'x') + ".seventy-nine.tether.test"; }
std::string Name90() { return std::string(60, 'y') + ".over-seventy-nine.tether.test"; }

static bool EnvironmentSays(const char *name)
{
    // Only the exact value "1" counts as yes; an unset variable or any other text is no.
    const char *value = getenv(name);
    return value != nullptr && strcmp(value, "1") == 0;
}

bool FakeNameServerPresent() { return EnvironmentSays("TETHER_FAKE_DNS"); }
bool OwnNetworkNamespace() { return EnvironmentSays("TETHER_NAMESPACE_READY"); }

// ---- LoopbackServer

LoopbackServer::LoopbackServer(uint16_t listenPort, ConnectionHandler connectionHandler)
    : port(listenPort), handler(std::move(connectionHandler))
{
    // Manual reset, so a single Release stays in force for later waits as well. It exists before
    // the thread starts, because a handler may wait on it.
    released = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    BOOL reuse = TRUE;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&reuse), sizeof reuse);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = inet_addr("127.0.0.1");
    // The chain stops at the first call that fails, so the error read next belongs to that call.
    // It is read before closesocket, which could replace it. On failure no thread starts and
    // listener stays INVALID_SOCKET, which is what Listening reports.
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 || listen(s, 16) != 0) {
        bindError = "Winsock error " + std::to_string(WSAGetLastError());
        if (s != INVALID_SOCKET)
            closesocket(s);
        return;
    }
    listener = s;
    // Started last: Run reads listener without a lock, so it must be set by now.
    thread = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer()
{
    // The flag goes up before the event, so a handler woken in WaitRelease by this SetEvent sees
    // the stop and gets false. The listener and the event are closed only after the join, since
    // the thread uses both until then.
    stopping = true;
    SetEvent(released);
    if (thread.joinable())
        thread.join();
    if (listener != INVALID_SOCKET)
        closesocket(listener);
    CloseHandle(released);
}

void LoopbackServer::Run()
{
    while (!stopping) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener, &readable);
        // Waits at most 20 ms at a time, so the loop soon sees stopping again; a blocking accept
        // would hold up the join in the destructor. Winsock ignores select's first argument.
        timeval wait = {0, 20000};
        if (select(0, &readable, nullptr, nullptr, &wait) != 1)
            continue;
        SOCKET connection = accept(listener, nullptr, nullptr);
        if (connection == INVALID_SOCKET)
            continue;
        ++accepted;
        // Runs on this thread, so a handler that holds its connection keeps later ones waiting in
        // the listen queue. finished grows only after the close, so a test that sees it grow knows
        // the socket is closed too.
        handler(connection, *this);
        closesocket(connection);
        ++finished;
    }
}

void LoopbackServer::Record(const char *bytes, size_t length)
{
    std::lock_guard<std::mutex> hold(lock);
    received.append(bytes, length);
}

std::string LoopbackServer::Received()
{
    std::lock_guard<std::mutex> hold(lock);
    return received;
}

// The destructor sets the same event, so the flag is what tells a real Release from a shutdown. A
// Release that does not come within 10 seconds gives false as well.
bool LoopbackServer::WaitRelease() { return WaitForSingleObject(released, 10000) == WAIT_OBJECT_0 && !stopping; }

void LoopbackServer::Note(const std::string &text)
{
    std::lock_guard<std::mutex> hold(lock);
    notes += text;
}

std::string LoopbackServer::Notes()
{
    std::lock_guard<std::mutex> hold(lock);
    return notes;
}

bool WaitReadable(SOCKET socket, LoopbackServer &server)
{
    // A peer's close or reset also makes the socket readable, so true does not promise data; the
    // caller's recv tells which it was.
    while (!server.Stopping()) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket, &readable);
        timeval wait = {0, 20000};
        if (select(0, &readable, nullptr, nullptr, &wait) == 1)
            return true;
    }
    return false;
}

void ReadUntilClosed(SOCKET socket, LoopbackServer &server)
{
    char chunk[512];
    while (WaitReadable(socket, server)) {
        int got = recv(socket, chunk, sizeof chunk, 0);
        // Zero is the peer's orderly close and a negative value a reset or another error. Both end
        // the reading, and what came before stays recorded.
        if (got <= 0)
            return;
        server.Record(chunk, static_cast<size_t>(got));
    }
}

static void SendAll(SOCKET socket, const std::string &bytes)
{
    // send may take fewer bytes than offered, so the loop goes on from done. A failed send drops
    // the rest without a word, and an empty string sends nothing.
    size_t done = 0;
    while (done < bytes.size()) {
        int sent = send(socket, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
        if (sent <= 0)
            return;
        done += static_cast<size_t>(sent);
    }
}

ConnectionHandler SendThenHold(std::string bytes)
{
    // The bytes are captured by value: the handler outlives this call and sends the same bytes on
    // each connection it gets.
    return [bytes](SOCKET connection, LoopbackServer &server) {
        SendAll(connection, bytes);
        ReadUntilClosed(connection, server);
    };
}

ConnectionHandler SendThenClose(std::string bytes)
{
    return [bytes](SOCKET connection, LoopbackServer &) { SendAll(connection, bytes); };
}

ConnectionHandler CloseAtOnce()
{
    return [](SOCKET, LoopbackServer &) {};
}

ConnectionHandler NeverAnswer()
{
    return [](SOCKET connection, LoopbackServer &server) { ReadUntilClosed(connection, server); };
}

ConnectionHandler ResetAtOnce()
{
    return [](SOCKET connection, LoopbackServer &) {
        // Lingering switched on with a time of 0 turns the closesocket that follows in Run into a
        // reset instead of an orderly close.
        linger reset = {1, 0};
        setsockopt(connection, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&reset), sizeof reset);
    };
}

ConnectionHandler AnswerQuery(std::string reply)
{
    return [reply](SOCKET connection, LoopbackServer &server) {
        std::string line;
        char chunk[128];
        // The query may come in pieces, so chunks are joined until a CR LF shows up, even one
        // split across two chunks. The reply goes out after an early end or a stop too.
        while (line.find("\r\n") == std::string::npos && WaitReadable(connection, server)) {
            int got = recv(connection, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            line.append(chunk, static_cast<size_t>(got));
        }
        server.Record(line.data(), line.size());
        SendAll(connection, reply);
        ReadUntilClosed(connection, server);
    };
}

ConnectionHandler SendAfterTheClose(std::string first)
{
    return [first](SOCKET connection, LoopbackServer &server) {
        SendAll(connection, first);
        ReadUntilClosed(connection, server);  // ends at the probe's half-close
        // The test picks the moment of the late byte by calling Release; on a stop or a timeout
        // nothing is sent or noted.
        if (!server.WaitRelease())
            return;
        int sent = send(connection, "!", 1, 0);
        server.Note(sent == 1 ? "sent" : "send failed " + std::to_string(WSAGetLastError()));
    };
}

// ---- sockets and handles

bool SocketIsOpen(SOCKET socket)
{
    if (socket == INVALID_SOCKET)
        return false;
    // SO_TYPE can be asked of a socket in whatever state, connected or not, and changes nothing,
    // so a failure means the handle is no longer a socket.
    int type = 0;
    int length = sizeof type;
    return getsockopt(socket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char *>(&type), &length) == 0;
}

bool SocketReadable(SOCKET socket, DWORD timeoutMs)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    // Splits milliseconds into seconds and microseconds: 2500 becomes 2 and 500000.
    timeval wait = {static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
    return select(0, &readable, nullptr, nullptr, &wait) == 1;
}

namespace {
// The system's list of open handles (SystemHandleInformation), for where GetProcessHandleCount is
// not carried out (Wine answers 0).
struct HandleEntry {
    // The system fills these entries, so the order and width of the fields must stay as they are.
    ULONG processId;
    UCHAR objectType;
    UCHAR flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
};
struct HandleList {
    ULONG count;
    // Stands for the first of count entries; the others follow it in the query's buffer.
    HandleEntry entries[1];
};
using QuerySystemInformation = LONG(WINAPI *)(ULONG, PVOID, ULONG, PULONG);
}  // namespace

DWORD ProcessHandleCount()
{
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0)
        return count;
    auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr)
        return 0;
    // The list covers every process and its size is not known beforehand: start with 1 MB and
    // double it for as long as the system calls the buffer too short.
    std::vector<char> buffer(1 << 20);
    const ULONG systemHandleInformation = 16;
    const LONG infoLengthMismatch = static_cast<LONG>(0xC0000004);
    ULONG needed = 0;
    LONG status;
    while ((status = query(systemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed)) ==
           infoLengthMismatch)
        buffer.resize(buffer.size() * 2);
    if (status != 0)
        return 0;
    const HandleList *list = reinterpret_cast<const HandleList *>(buffer.data());
    DWORD self = GetCurrentProcessId();
    // Each comparison adds 1 or 0, which picks this process's handles out of the whole system's.
    for (ULONG i = 0; i < list->count; ++i)
        count += list->entries[i].processId == self;
    return count;
}

namespace {
// One entry of the GDI handle table the system maps into the process (the PEB's
// GdiSharedHandleTable), as Wine lays it out; a free entry has type 0.
struct GdiTableEntry {
    uint64_t object;
    uint32_t owner;
    uint8_t extType;  // the high bit marks a stock object
    uint8_t generation;
    uint8_t type;
    uint8_t flags;
    uint64_t user;
};
// The table is walked by index, so a wrong size would misread each entry after the first: 8 + 4 +
// 4 single bytes + 8 is 24.
static_assert(sizeof(GdiTableEntry) == 24, "Wine's GDI handle entry");
constexpr size_t kGdiTableEntries = 0x10000;
constexpr size_t kPebGdiTableOffset = 0x94;  // 32-bit PEB

struct BasicProcessInformation {
    LONG exitStatus;
    const char *peb;
    ULONG_PTR affinityMask;
    LONG basePriority;
    ULONG_PTR processId;
    ULONG_PTR parentProcessId;
};
using QueryProcessInformation = LONG(WINAPI *)(HANDLE, ULONG, PVOID, ULONG, PULONG);

DWORD CountGdiTableEntries()
{
    auto query = reinterpret_cast<QueryProcessInformation>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    BasicProcessInformation basic = {};
    const ULONG processBasicInformation = 0;
    if (query == nullptr || query(GetCurrentProcess(), processBasicInformation, &basic, sizeof basic, nullptr) != 0 ||
        basic.peb == nullptr)
        return 0;
    const char *peb = basic.peb;
    // The PEB holds a pointer to the table at this offset, not the table itself, hence the extra
    // level in the cast and the read through it.
    const GdiTableEntry *table = *reinterpret_cast<const GdiTableEntry *const *>(peb + kPebGdiTableOffset);
    if (table == nullptr)
        return 0;
    DWORD count = 0;
    // Counts slots that are in use and not stock objects, as those exist whatever a test creates.
    for (size_t i = 0; i < kGdiTableEntries; ++i)
        count += table[i].type != 0 && (table[i].extType & 0x80) == 0;
    return count;
}

using CursorFrameInfo = HCURSOR(WINAPI *)(HCURSOR, DWORD, DWORD, DWORD *, DWORD *);

// Wine's user handles are numbered from 0x20 in steps of 2, and a handle given without its
// generation names whatever object holds that number now.
DWORD CountUserHandles()
{
    // Looked up by name at run time; if it is not there, icons and cursors go uncounted while
    // windows and menus still count.
    auto frameInfo = reinterpret_cast<CursorFrameInfo>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetCursorFrameInfo")));
    DWORD self = GetCurrentProcessId();
    DWORD count = 0;
    // Tries 32744 numbers, 0x20 to 0xFFEE. Windows of other processes answer here too, so those
    // are checked for their owner.
    for (uintptr_t number = 0x20; number < 0xFFF0; number += 2) {
        HWND window = reinterpret_cast<HWND>(number);
        DWORD owner = 0;
        if (IsWindow(window) && GetWindowThreadProcessId(window, &owner) != 0 && owner == self)
            ++count;
        // Menus, icons and cursors of other processes are not seen from here.
        if (IsMenu(reinterpret_cast<HMENU>(number)))
            ++count;
        DWORD rate = 0;
        DWORD steps = 0;
        if (frameInfo != nullptr && frameInfo(reinterpret_cast<HCURSOR>(number), 0, 0, &rate, &steps) != nullptr)
            ++count;
    }
    return count;
}
}  // namespace

DWORD GuiObjectCount(DWORD kind)
{
    // A count of 0 is ambiguous, and only the error code tells "none" from "not carried out".
    // Clearing it first keeps an older error from passing for the latter.
    SetLastError(0);
    DWORD count = GetGuiResources(GetCurrentProcess(), kind);
    if (count != 0 || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
        return count;
    // Wine does not carry GetGuiResources out: count the objects where Wine keeps them.
    return kind == GR_GDIOBJECTS ? CountGdiTableEntries() : CountUserHandles();
}

// ---- ProbeTest

void ProbeTest::SetUp()
{
    ProgramTest::SetUp();
    window = OpenMainDialog();
    App.settings.LogErrors = 1;
    App.settings.RotateHosts = 1;
    App.settings.StopErrorCount = 100;  // no Stop from the counts unless a test wants one
    HWND box = GetDlgItem(window, IDC_TETHER_HOST);
    SendMessageA(box, CB_RESETCONTENT, 0, 0);
    for (const char *host : {"first.example", "second.example", "third.example"})
        SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(host));
    // Selecting the first entry gives host rotation a known starting point, "first.example".
    SendMessageA(box, CB_SETCURSEL, 0, 0);
}

void ProbeTest::TearDown()
{
    // A test may end with its probe still open, so the probe is closed before the base fixture
    // takes its own state down.
    if (App.core.state.probeSocket.get() != INVALID_SOCKET)
        ProbeCoreSteps(App.core).CloseProbe();
    ProgramTest::TearDown();
}

bool ProbeTest::StartAsScheduler(Service service, const char *host)
{
    ProbeCoreSteps(App.core).Sleep().probing =
        true;  // the scheduler's probes come while probing runs, so that a Stop ends it
    // The active flag and the counts change only after a good start; a failed one returns before
    // this method touches them.
    if (!ProbeCoreSteps(App.core).StartServiceProbe(service, host))
        return false;
    App.core.state.active[service] = true;
    ++App.core.counters.SentCount;
    if (RowOf(service)->answer == ServiceAnswer::Connect)  // counted as received when sent
        ++App.core.counters.ReceivedCount;
    App.core.counters.StartFailureCount = 0;
    return true;
}

bool ProbeTest::PumpUntilClosed(DWORD timeoutMs)
{
    return PumpUntil(
        [] {
            for (bool flag : App.core.state.active)
                if (flag)
                    return false;
            return true;
        },
        timeoutMs);
}

std::string ProbeTest::AsReported(const std::string &message) { return message + "\r\nRotating to next host\r\n"; }

std::string ProbeTest::ErrorLog() { return ReadFileBytes(directory + "\\tether.err"); }

bool ProbeTest::Logged(const std::string &message) { return LogHoldsRecordOf(ErrorLog(), message); }

int ProbeTest::LogRecords() { return LogRecordCount(ErrorLog()); }

std::string AsLogged(const std::string &message)
{
    // "" and "down\r\n" stay as they are, while "down" gets a line end. The size check keeps
    // size() - 2 from wrapping around on a one-character message.
    bool ownLineEnd = message.empty() || (message.size() >= 2 && message.compare(message.size() - 2, 2, "\r\n") == 0);
    return ownLineEnd ? message : message + "\r\n";
}

bool LogHoldsRecordOf(const std::string &log, const std::string &message)
{
    // Tied to the line end before the message and the address line after it, so "fail" matches
    // neither a record of "failed" nor one of "will fail".
    return log.find("\r\n" + AsLogged(message) + "my current IP address is ") != std::string::npos;
}

int LogRecordCount(const std::string &log)
{
    int records = 0;
    // Counts address lines, so a record damaged elsewhere still counts.
    for (size_t at = log.find("my current IP address is "); at != std::string::npos;
         at = log.find("my current IP address is ", at + 1))
        ++records;
    return records;
}

void ProbeTest::SendSocketEvent(WORD event, WORD error)
{
    // Sent rather than posted, so the window has handled the event by the time this returns and
    // the test can check the result at once.
    SendMessageA(window, WM_PROBE_SOCKET, static_cast<WPARAM>(App.core.state.probeSocket.get()),
                 WSAMAKESELECTREPLY(event, error));
}

std::vector<std::string> LoggedMessages(const std::string &log, std::string &problem, std::vector<std::string> *titles)
{
    std::vector<std::string> messages;
    const std::string tail = "my current IP address is ";
    size_t at = 0;
    while (at < log.size()) {
        size_t titleEnd = log.compare(at, 2, "\r\n") == 0 ? log.find("\r\n", at + 2) : std::string::npos;
        size_t messageEnd = titleEnd == std::string::npos ? std::string::npos : log.find(tail, titleEnd + 2);
        // Without both marks there is no telling where the next record starts, so the walk ends
        // with the messages found so far. The other problems are noted and the walk goes on, a
        // later one replacing an earlier one.
        if (messageEnd == std::string::npos) {
            problem = "a damaged record at byte " + std::to_string(at);
            return messages;
        }
        // The 16 characters are compared with the whole of kProgramTitle, so the number must equal
        // its length. The title may go on after them.
        if (log.compare(at + 2, 16, kProgramTitle) != 0)
            problem = "a record without the window title at byte " + std::to_string(at);
        messages.push_back(log.substr(titleEnd + 2, messageEnd - titleEnd - 2));
        // AsLogged leaves a message that is empty or ends its line unchanged, so a difference
        // means the address began on the message's last line.
        if (messages.back() != AsLogged(messages.back()))
            problem = "a record whose address runs on from its message at byte " + std::to_string(at);
        if (titles != nullptr)
            titles->push_back(log.substr(at + 2, titleEnd - at - 2));
        size_t next = log.find("\r\n", messageEnd);
        // On the last record next is npos; the length is then huge and substr cuts it at the end
        // of the log.
        std::string address = log.substr(messageEnd + tail.size(), next - messageEnd - tail.size());
        if (address != "Unknown" && address != "127.0.0.1")
            problem = "a record with the address \"" + address + "\"";
        // The line end that closes this address is also the one that opens the next record, so it
        // is not skipped.
        at = next == std::string::npos ? log.size() : next;
    }
    return messages;
}

void DropLinkNotices(std::vector<std::string> &logged, std::vector<std::string> *titles)
{
    // Packs the records to keep towards the front in their order: with a notice at index 1 of
    // three, index 2 moves to 1 and both lists end at size 2. Titles move by the same indexes to
    // stay paired with their messages.
    size_t kept = 0;
    for (size_t i = 0; i < logged.size(); ++i) {
        if (logged[i].rfind("Link down since ", 0) == 0 || logged[i].rfind("Link back at ", 0) == 0)
            continue;
        if (titles != nullptr && i < titles->size())
            (*titles)[kept] = (*titles)[i];
        logged[kept++] = logged[i];
    }
    logged.resize(kept);
    // Only ever shortens titles; a list that is already shorter is not padded with empty ones.
    if (titles != nullptr && titles->size() > kept)
        titles->resize(kept);
}
