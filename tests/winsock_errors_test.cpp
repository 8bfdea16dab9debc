// The Winsock error descriptions: every code of the table in words, the host box text after it,
// the codes the table does not know, and the code recorded for the error action.
#include <climits>
#include <string>

#include "app/main_dialog.h"
#include "probe/probe_state.h"
#include "probe/probe_core.h"
#include "probe/winsock_texts.h"
#include "resources/resource.h"
#include "tests/support/harness.h"
#include "tests/support/probe_core_steps.h"

namespace {

// Checks the text and the recorded code that App.core.DescribeWinsockError produces, against
// expectations written out in this code. The fixture opens the main dialog and puts "gateway" in
// its host box, so a known code must yield its number, its words and that host text, while an
// unknown code yields only its number. Each call also leaves the code as decimal text in
// App.core.LastErrorCode, which is why the tests read that field after the call it belongs to. The
// last test does without the fixture, to cover the state before a window is opened.
struct Row {
    int32_t code;
    const char *text;
};

// Written out again here on purpose: a slip in the program's table shows as a difference.
const Row kTable[] = {
    {10004, "blocking call canceled"},
    {10009, "bad file"},
    {10013, "invalid access attempt"},
    {10014, "parameter fault"},
    {10022, "invalid op"},
    {10024, "handles exhausted"},
    {10035, "op would block"},
    {10036, "blocking call in progress"},
    {10037, "already complete"},
    {10038, "descriptor not a socket"},
    {10039, "dest addr req'd"},
    {10040, "msg too long"},
    {10041, "bad protocol for socket"},
    {10042, "protocol not available"},
    {10043, "protocol not supported"},
    {10044, "sockettype not supported"},
    {10045, "op not supported on socket"},
    {10046, "protcol fam not supported"},
    {10047, "addr fam not supported by protocol fam"},
    {10048, "addr already in use"},
    {10049, "cant' assign requested addr"},
    {10050, "Net down!!!"},
    {10051, "Net unreachable"},
    {10052, "Net dropped conn on reset"},
    {10053, "conn aborted"},
    {10054, "conn reset by host"},
    {10055, "no buffer space"},
    {10056, "socket already connected"},
    {10057, "socket not connected"},
    {10058, "can't send after socket shutdown"},
    {10059, "too many refs"},
    {10060, "conn timed out"},
    {10061, "conn refused by host"},
    {10062, "in loop"},
    {10063, "name too long"},
    {10064, "host down"},
    {10065, "no route to host"},
    {10066, "dir not empty"},
    {10067, "too many procs"},
    {10068, "too many users"},
    {10069, "disk quota exceeded"},
    {10070, "no file system"},
    {10071, "item is not local to host"},
    {10091, "net subsys not usable"},
    {10092, "version not supported"},
    {10093, "WSAStartup not performed"},
    {11001, "host not found"},
    {11002, "re-tryable.."},
    {11003, "non-recoverable error"},
    {11004, "no data of req'd type"},
};

// A linear search of the local copy, not of the program's table, so the sweep over unknown codes
// doesn't depend on the data under test.
bool InTable(int32_t code)
{
    for (const Row &row : kTable)
        if (row.code == code)
            return true;
    return false;
}

class WinsockErrors : public ProgramTest {
  protected:
    // The order matters: the base set-up comes first, and the host text needs the handle that
    // OpenMainDialog returns.
    void SetUp() override
    {
        ProgramTest::SetUp();
        window = OpenMainDialog();
        SetDlgItemTextA(window, IDC_TETHER_HOST, "gateway");
    }
    HWND window = nullptr;
};

TEST_F(WinsockErrors, EveryCodeOfTheTableIsDescribedWithTheHostBoxText)
{
    static_assert(sizeof kTable / sizeof kTable[0] == 50, "the table has 50 entries");
    ASSERT_EQ(kWinsockErrorCount, 50u);
    for (size_t i = 0; i < kWinsockErrorCount; ++i) {
        const Row &row = kTable[i];
        SCOPED_TRACE("code " + std::to_string(row.code));
        EXPECT_EQ(WinsockErrorTable[i].code, row.code) << "table order, entry " << i;
        EXPECT_EQ(ProbeCoreSteps(App.core).DescribeWinsockError(row.code),
                  "Winsock code #" + std::to_string(row.code) + " " + row.text + " gateway");
        EXPECT_EQ(std::string(App.core.texts.LastErrorCode), std::to_string(row.code));
    }
    // The worked example: 10060 with the host box holding gateway.
    EXPECT_STREQ(ProbeCoreSteps(App.core).DescribeWinsockError(10060), "Winsock code #10060 conn timed out gateway");
}

TEST_F(WinsockErrors, NoOtherCodeHasAText)
{
    for (int32_t code = -20; code <= 12000; ++code) {
        if (InTable(code))
            continue;
        ASSERT_EQ(ProbeCoreSteps(App.core).DescribeWinsockError(code), "UnDoc'd Winsock code #" + std::to_string(code))
            << "code " << code;
    }
}

TEST_F(WinsockErrors, UnknownCodesAreGivenInSignedDecimalAndStillRecorded)
{
    struct Case {
        int32_t code;
        const char *description;
        const char *recorded;
    } cases[] = {
        {0, "UnDoc'd Winsock code #0", "0"},
        {-1, "UnDoc'd Winsock code #-1", "-1"},
        {-10035, "UnDoc'd Winsock code #-10035", "-10035"},
        {10072, "UnDoc'd Winsock code #10072", "10072"},
        {11005, "UnDoc'd Winsock code #11005", "11005"},
        {65535, "UnDoc'd Winsock code #65535", "65535"},
        {INT32_MAX, "UnDoc'd Winsock code #2147483647", "2147483647"},
        {INT32_MIN, "UnDoc'd Winsock code #-2147483648", "-2147483648"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.recorded);
        EXPECT_STREQ(ProbeCoreSteps(App.core).DescribeWinsockError(c.code), c.description);
        EXPECT_STREQ(App.core.texts.LastErrorCode, c.recorded);
    }
}

TEST_F(WinsockErrors, HostBoxTextIsCutAt49CharactersAndMayBeEmpty)
{
    struct Case {
        const char *label;
        std::string hostText;
        std::string expected;
    } cases[] = {
        {"empty box", "", "Winsock code #10035 op would block "},
        {"49 characters", std::string(49, 'h'), "Winsock code #10035 op would block " + std::string(49, 'h')},
        {"60 characters", std::string(50, 'a') + std::string(10, 'b'),
         "Winsock code #10035 op would block " + std::string(49, 'a')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        SetDlgItemTextA(window, IDC_TETHER_HOST, c.hostText.c_str());
        EXPECT_EQ(ProbeCoreSteps(App.core).DescribeWinsockError(10035), c.expected);
    }
}

TEST_F(WinsockErrors, EachCallReplacesTheDescriptionAndTheCode)
{
    const char *first = ProbeCoreSteps(App.core).DescribeWinsockError(11001);
    EXPECT_STREQ(first, "Winsock code #11001 host not found gateway");
    EXPECT_STREQ(App.core.texts.LastErrorCode, "11001");
    const char *second = ProbeCoreSteps(App.core).DescribeWinsockError(7);
    EXPECT_STREQ(second, "UnDoc'd Winsock code #7");
    EXPECT_STREQ(first, second) << "one buffer: callers copy the description at once";
    EXPECT_STREQ(App.core.texts.LastErrorCode, "7");
}

TEST(WinsockErrorsBeforeTheWindow, NoHostBoxGivesAnEmptyHostText)
{
    ResetProgramState();
    EXPECT_STREQ(App.core.texts.LastErrorCode, "") << "empty until the first description";
    EXPECT_STREQ(ProbeCoreSteps(App.core).DescribeWinsockError(10061), "Winsock code #10061 conn refused by host ");
    EXPECT_STREQ(App.core.texts.LastErrorCode, "10061");
}

}  // namespace
