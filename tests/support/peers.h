// Real peers for the probe tests: small TCP servers on 127.0.0.1 on the services' own ports
// (blocking sockets on a thread of the test program), the names the test run's fake name server
// knows, and checks on sockets and handles. Plus the fixture the engine and service tests share.
#pragma once
#include <winsock.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "probe/probe_state.h"
#include "tests/support/harness.h"

// Names the fake name server answers with 127.0.0.1 (tools/run-tests.sh lists them), one it never
// answers, and one it does not know.
constexpr const char kKnownName[] = "host.tether.test";        // and "www.host.tether.test"
constexpr const char kNoWwwName[] = "nowww.tether.test";       // "www.nowww.tether.test" is unknown
constexpr const char kWwwOnlyName[] = "www.only.tether.test";  // "only.tether.test" is unknown
constexpr const char kSilentName[] = "silent.tether.test";     // never answered
constexpr const char kUnknownName[] = "missing.tether.test";   // NXDOMAIN
std::string Name79();                                          // a known name of exactly 79 characters
std::string Name90();                                          // a known name of 90 characters

// True when the run has its own network namespace with the fake name server.
bool FakeNameServerPresent();
bool OwnNetworkNamespace();
#define NO_NAME_SERVER_REASON                                                                                          \
    "no fake name server in this run (tools/run-tests.sh run as root points name lookups at it)"
#define REQUIRE_NAME_SERVER()                                                                                          \
    if (!FakeNameServerPresent())                                                                                      \
    GTEST_SKIP() << NO_NAME_SERVER_REASON
// A table whose rows need names only in part runs its other rows, and is then skipped for the same
// reason when it left rows out.
#define SKIP_WHEN_ROWS_NEEDED_NAMES(left)                                                                              \
    if ((left) > 0)                                                                                                    \
    GTEST_SKIP() << NO_NAME_SERVER_REASON << " (" << (left) << " rows that look up names left out)"

class LoopbackServer;
// What the server does with one accepted connection, on the server's thread.
using ConnectionHandler = std::function<void(SOCKET connection, LoopbackServer &server)>;

class LoopbackServer {
  public:
    LoopbackServer(uint16_t port, ConnectionHandler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    bool Listening() const { return listener != INVALID_SOCKET; }
    const std::string &BindError() const { return bindError; }
    uint16_t Port() const { return port; }
    int Accepted() const { return accepted.load(); }
    int Finished() const { return finished.load(); }  // connections whose handler has returned
    bool Stopping() const { return stopping.load(); }

    // Bytes received, as the handlers record them.
    void Record(const char *bytes, size_t length);
    std::string Received();
    // Lets a handler that waits in WaitRelease go on.
    void Release() { SetEvent(released); }
    bool WaitRelease();
    // A note from the handler (for example what a send gave), for the test to read afterwards.
    void Note(const std::string &text);
    std::string Notes();

  private:
    void Run();
    uint16_t port;
    ConnectionHandler handler;
    SOCKET listener = INVALID_SOCKET;
    std::string bindError;
    std::atomic<int> accepted{0};
    std::atomic<int> finished{0};
    std::atomic<bool> stopping{false};
    HANDLE released = nullptr;
    std::mutex lock;
    std::string received;
    std::string notes;
    std::thread thread;
};

#define REQUIRE_LISTENING(server)                                                                                      \
    if (!(server).Listening())                                                                                         \
    GTEST_SKIP() << "port " << (server).Port() << " on 127.0.0.1 cannot be bound: " << (server).BindError()

// Waits until the socket is readable (data, end or reset) or the server stops.
bool WaitReadable(SOCKET socket, LoopbackServer &server);
// Reads until the peer closes or resets; records what arrived.
void ReadUntilClosed(SOCKET socket, LoopbackServer &server);

// Handlers.
ConnectionHandler SendThenHold(std::string bytes);   // sends, then waits for the probe to close
ConnectionHandler SendThenClose(std::string bytes);  // sends and closes at once
ConnectionHandler CloseAtOnce();                     // closes without sending
ConnectionHandler NeverAnswer();                     // waits for the probe to close
ConnectionHandler ResetAtOnce();                     // resets the connection
// Reads the query line (up to CR LF), then sends the reply and waits for the close.
ConnectionHandler AnswerQuery(std::string reply);
// Waits for the probe's half-close, then for Release, then sends one byte and notes "sent" or
// "send failed <code>": a reset connection refuses it.
ConnectionHandler SendAfterTheClose(std::string first = "");

// True while the handle names an open socket.
bool SocketIsOpen(SOCKET socket);
// Waits (bounded) until the socket is readable: data, the peer's close or a reset has arrived.
bool SocketReadable(SOCKET socket, DWORD timeoutMs = 5000);
// The number of handles the process holds.
DWORD ProcessHandleCount();
// The GDI (GR_GDIOBJECTS) or USER (GR_USEROBJECTS) objects the process holds, as GetGuiResources
// counts them; 0 when there is no way to count them.
DWORD GuiObjectCount(DWORD kind);

// A message as the error log's record holds it: on lines of its own, so a message that does not end
// in "\r\n" (and is not empty) gets one before the address line.
std::string AsLogged(const std::string &message);

// The messages of the error log's records, "\r\n<title>\r\n<message>my current IP address is <address>",
// in file order, each as AsLogged gives it, and their titles when asked; problem tells of a record
// not of that form (one whose address line does not start a line among them).
std::vector<std::string> LoggedMessages(const std::string &log, std::string &problem,
                                        std::vector<std::string> *titles = nullptr);

// Takes the records of the link going down and coming back out of logged (and their titles), for
// the models of the error records alone; those notices are checked by their own tests.
void DropLinkNotices(std::vector<std::string> &logged, std::vector<std::string> *titles = nullptr);

// True when the error log's bytes hold a record of exactly this message; the records they hold.
bool LogHoldsRecordOf(const std::string &log, const std::string &message);
int LogRecordCount(const std::string &log);

// The main window open with three hosts in the box, errors logged, no Stop from the counts.
class ProbeTest : public ProgramTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a probe as the scheduler does: the flag and the counts after a good start.
    bool StartAsScheduler(Service service, const char *host);
    // Pumps until no probe is active.
    bool PumpUntilClosed(DWORD timeoutMs = 5000);
    // The message as the results text shows a reported one.
    static std::string AsReported(const std::string &message);
    std::string Results() { return ControlText(window, 120); }
    std::string HostBoxText() { return ControlText(window, 101); }
    std::string ErrorLog();
    // True when the log holds a record of exactly this message.
    bool Logged(const std::string &message);
    int LogRecords();
    // Sends a socket event to the main window as Winsock would post it.
    void SendSocketEvent(WORD event, WORD error = 0);

    HWND window = nullptr;
};
