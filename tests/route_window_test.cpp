// The live route window from the system menu: a round a second over the loopback (the host itself
// at the first hop), per hop its address, the share lost and the round trips; Copy as text; Esc
// closes it. And its figures over rounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "common/text_rules.h"
#include "probe/route_tracer.h"
#include "resources/resource.h"
#include "route/route_stats.h"
#include "route/route_window.h"
#include "tests/support/dialog_support.h"
#include "tests/support/harness.h"
#include "tests/support/text_fit.h"

namespace {

using RouteWindowTest = ProgramTest;

RouteTrace Round(std::initializer_list<RouteHop> hops)
{
    RouteTrace trace;
    for (const RouteHop &hop : hops)
        AddHopToTrace(trace, hop);
    return trace;
}

RouteHop Hop(uint8_t number, const char *address, int32_t roundTrip, bool host = false)
{
    RouteHop hop;
    hop.number = number;
    CopyField(hop.address, address);
    hop.roundTrip = roundTrip;
    hop.host = host;
    return hop;
}

TEST(RouteFigures, EachHopsLossLastAndMedianOverTheRounds)
{
    RouteFigures figures;
    // Four rounds: the router answers each; the host three of four, the second silent.
    figures.Add(Round({Hop(1, "198.18.1.1", 10), Hop(2, "198.18.3.2", 40, true)}));
    figures.Add(Round({Hop(1, "198.18.1.1", 30), Hop(2, "", -1)}));
    figures.Add(Round({Hop(1, "198.18.1.1", 20), Hop(2, "198.18.3.2", 80, true)}));
    figures.Add(Round({Hop(1, "198.18.1.1", 50), Hop(2, "198.18.3.2", 60, true)}));
    RouteTrace refused;
    refused.end = RouteEnd::NoIcmp;
    figures.Add(refused);
    EXPECT_EQ(figures.Rounds(), 4u) << "a round not made is no round";
    ASSERT_EQ(figures.Count(), 2u);
    struct Row {
        const char *label;
        size_t hop;
        const char *row;
    } rows[] = {
        {"the router: none lost, the median of four the mean of the middle two", 1, "1\t198.18.1.1\t0 %\t5.0\t2.5"},
        {"the host: one of four lost", 2, "2\t198.18.3.2\t25 %\t6.0\t6.0"},
    };
    for (const Row &row : rows) {
        char text[120];
        FormatRouteRow(text, sizeof text, figures, row.hop, '\t');
        EXPECT_STREQ(text, row.row) << row.label;
    }
    char header[120];
    FormatRouteHeader(header, sizeof header, '\t');
    EXPECT_STREQ(header, "hop\taddress\tlost\tlast (ms)\tmedian (ms)");
    RouteFigures silent;
    silent.Add(Round({Hop(1, "", -1)}));
    char text[120];
    FormatRouteRow(text, sizeof text, silent, 1, '\t');
    EXPECT_STREQ(text, "1\t*\t100 %\t-\t-") << "never answered";
}

std::string ClipboardText()
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char *bytes = static_cast<const char *>(GlobalLock(data))) {
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

std::string Row(size_t index)
{
    char text[200];
    RouteWindowRowText(index, text, sizeof text);
    return text;
}

TEST_F(RouteWindowTest, TheSystemMenuOpensItAndItTracesEachSecondUntilEscClosesIt)
{
    WriteSettings("[Default]\r\nHost=127.0.0.1\r\nHostList=\r\nInterval=20\r\nService=Knock\r\n");
    HWND window = OpenMainDialog();
    SendMessageA(window, WM_SYSCOMMAND, IDM_TETHER_TRACE, 0);
    HWND route = RouteWindow();
    ASSERT_NE(route, nullptr);
    EXPECT_TRUE(IsWindowVisible(route));
    EXPECT_EQ(Row(0), "hop\taddress\tlost\tlast (ms)\tmedian (ms)");
    // Rounds come one after another while it is open: the loopback is the host itself at hop 1.
    ASSERT_TRUE(PumpUntil(
        [] { return ControlText(RouteWindow(), kRouteWindowNote).find(": 3 rounds") != std::string::npos; }, 20000))
        << ControlText(route, kRouteWindowNote);
    EXPECT_EQ(Row(1).rfind("1\t127.0.0.1\t0 %\t", 0), 0u) << Row(1);
    EXPECT_EQ(Row(2), "") << "nothing past the host";
    EXPECT_EQ(ControlText(route, kRouteWindowNote), "Route to 127.0.0.1: 3 rounds");

    SendMessageA(route, WM_COMMAND, kRouteWindowCopy, 0);
    const std::string copied = ClipboardText();
    EXPECT_EQ(copied.rfind("hop\taddress\tlost\tlast (ms)\tmedian (ms)\r\n1\t127.0.0.1\t0 %\t", 0), 0u) << copied;

    // The menu again brings the same window forward.
    SendMessageA(window, WM_SYSCOMMAND, IDM_TETHER_TRACE, 0);
    EXPECT_EQ(RouteWindow(), route);
    SetFocus(GetDlgItem(route, kRouteWindowCopy));
    PressKey(window, VK_ESCAPE);
    DrainMessages();
    EXPECT_EQ(RouteWindow(), nullptr) << "Esc closes it";
    EXPECT_FALSE(IsWindow(route));
    EXPECT_TRUE(PumpUntil([] { return !RouteTraceRunning(); }, 10000)) << "the last round ends";
    CloseMainDialog();
}

// A first start has no host: the window says what to do, traces nothing, and takes the host typed
// when the menu is chosen again.
TEST_F(RouteWindowTest, WithNoHostItSaysWhatToDoAndTakesTheHostTypedWhenChosenAgain)
{
    RemoveSettings();
    HWND window = OpenMainDialog();
    ASSERT_EQ(ControlText(window, IDC_TETHER_HOST), "");
    SendMessageA(window, WM_SYSCOMMAND, IDM_TETHER_TRACE, 0);
    HWND route = RouteWindow();
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(ControlText(route, kRouteWindowNote),
              "No host to trace: type one in the Host box, then choose Trace route again.");
    EXPECT_FALSE(RouteTraceRunning()) << "nothing to trace";
    const std::vector<std::string> cut = TextsCut(route);
    EXPECT_TRUE(cut.empty()) << JoinedLines(cut);

    SetDlgItemTextA(window, IDC_TETHER_HOST, "127.0.0.1");
    SendMessageA(window, WM_SYSCOMMAND, IDM_TETHER_TRACE, 0);
    EXPECT_EQ(RouteWindow(), route) << "the same window";
    ASSERT_TRUE(PumpUntil(
        [] { return ControlText(RouteWindow(), kRouteWindowNote).find(": 1 rounds") != std::string::npos; }, 20000))
        << ControlText(route, kRouteWindowNote);
    DestroyWindow(route);
    EXPECT_TRUE(PumpUntil([] { return !RouteTraceRunning(); }, 10000));
    CloseMainDialog();
}

}  // namespace
