// The bounded writers (FormatText, CopyText, AppendText) and the fixed texts built on them: the
// results text, the window title, the error log record, and the file paths, in fields of every size.
#include "fuzz/fuzz_support.h"

#include <cctype>

#include "common/text_rules.h"
#include "probe/window_title.h"
#include "report/status_formats.h"
#include "report/tray_tip.h"

namespace {

const std::string kRotationLine = "\r\nRotating to next host\r\n";

// Text as shown and logged: every control character but tab, CR and LF, and DEL, a blank.
std::string Blanked(std::string text)
{
    for (char &c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7F)
            c = ' ';
    }
    return text;
}

bool EndsInLineEnd(const std::string &text)
{
    return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
}

// The error log's record: the title's lines, the message's, then the address on a line of its own.
// When the field is short the message gives way, so that the address line stays whole; a field with
// no room for the title and the address line holds the record's beginning.
std::string LogRecordByAnotherRoad(const std::string &title, std::string message, const std::string &address,
                                   size_t size)
{
    const std::string head = "\r\n" + title + "\r\n";
    const std::string addressLine = "my current IP address is " + address;
    if (head.size() + 2 + addressLine.size() < size) {
        const size_t lineEnd = message.empty() || EndsInLineEnd(message) ? 0 : 2;
        if (head.size() + message.size() + lineEnd + addressLine.size() >= size)
            message = message.substr(0, size - 1 - head.size() - 2 - addressLine.size());
    }
    const std::string lines = head + message;
    return CutTo(lines + (EndsInLineEnd(lines) ? "" : "\r\n") + addressLine, size);
}

// The IP file's rules by another road: the last part of a path without its extension, and the
// bytes as four numbers.
bool IsDeviceByAnotherRoad(const std::string &path)
{
    std::string name =
        path.size() >= 2 && isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' ? path.substr(2) : path;
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    name = name.substr(0, name.find_first_of(".:"));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    for (char &c : name)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" || name == "CONOUT$")
        return true;
    return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) && name[3] >= '1' &&
        name[3] <= '9';
}

bool IsAddressByAnotherRoad(std::string bytes)
{
    if (bytes.size() > 17)
        return false;
    if (!bytes.empty() && bytes.back() == '\n') {
        bytes.pop_back();
        if (!bytes.empty() && bytes.back() == '\r')
            bytes.pop_back();
    }
    if (bytes.empty())
        return true;
    int parts = 0;
    size_t at = 0;
    while (at <= bytes.size()) {
        size_t dot = bytes.find('.', at);
        std::string part = bytes.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255)
            return false;
        ++parts;
        if (dot == std::string::npos)
            break;
        at = dot + 1;
    }
    return parts == 4;
}

// text holds no NUL (the rules see a C string; the unit tests give the bytes one).
void CheckIpFileRules(const std::string &bytes)
{
    FUZZ_CHECK(NamesADevice(bytes.c_str()) == IsDeviceByAnotherRoad(bytes));
    FUZZ_CHECK(NamesAnotherComputer(bytes.c_str()) ==
               (bytes.size() >= 2 && (bytes[0] == '\\' || bytes[0] == '/') && (bytes[1] == '\\' || bytes[1] == '/')));
    FUZZ_CHECK(HoldsOnlyAnAddress(bytes.data(), bytes.size()) == IsAddressByAnotherRoad(bytes));
}

void CheckBoundedWriters(const HeapText &a, const HeapText &b, int32_t number, size_t size, bool unterminated)
{
    {
        Field out(size);
        size_t length = FormatText(out.data(), out.size(), "%s;%d;%s", a.c_str(), static_cast<int>(number), b.c_str());
        CheckWritten(out, length);
        FUZZ_CHECK(out.text() == CutTo(a.text() + ";" + std::to_string(number) + ";" + b.text(), size));
    }
    {
        Field out(size);
        size_t length = CopyText(out.data(), out.size(), a.c_str());
        CheckWritten(out, length);
        FUZZ_CHECK(out.text() == CutTo(a.text(), size));

        // Appending to what the field holds, or to a field with no terminator at all.
        std::string before = out.text();
        if (unterminated && size > 0) {
            memset(out.data(), 'u', size);
            before = std::string(size - 1, 'u');
        }
        length = AppendText(out.data(), out.size(), b.c_str());
        CheckWritten(out, length);
        FUZZ_CHECK(out.text() == CutTo(before + b.text(), size));
    }
}

void CheckStatusTexts(const HeapText &a, const HeapText &b, const HeapText &c, size_t size)
{
    {
        Field out(size);
        size_t length = FormatResultsText(out.data(), out.size(), a.c_str());
        CheckWritten(out, length);
        // The rotation line shows whole whenever the field has room for it; the message is cut.
        std::string expected = size > kRotationLine.size()
            ? CutTo(Blanked(a.text()), size - kRotationLine.size()) + kRotationLine
            : CutTo(kRotationLine, size);
        FUZZ_CHECK(out.text() == expected);
    }
    {
        Field out(size);
        size_t length = ShowAsText(out.data(), out.size(), a.c_str());
        CheckWritten(out, length);
        FUZZ_CHECK(out.text() == CutTo(Blanked(a.text()), size));
    }
    {
        Field out(size);
        size_t length = FormatWindowTitle(out.data(), out.size(), a.c_str(), b.c_str(), c.c_str());
        CheckWritten(out, length);
        FUZZ_CHECK(out.text() == CutTo(a.text() + " online for " + b.text() + "; @IP " + c.text(), size));
    }
    {
        Field out(size);
        size_t length = FormatLogRecord(out.data(), out.size(), a.c_str(), b.c_str(), c.c_str());
        CheckWritten(out, length);
        FUZZ_CHECK(out.text() == Blanked(LogRecordByAnotherRoad(a.text(), b.text(), c.text(), size)));
    }
    {
        // A path is whole or not at all: a cut one would name another file.
        Field out(size);
        bool made = JoinFolderAndName(out.data(), out.size(), a.c_str(), b.c_str());
        CheckWritten(out, out.text().size());
        const std::string folder = a.text(), name = b.text();
        bool endsInSeparator = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
        std::string path = folder + (endsInSeparator ? "" : "\\") + name;
        FUZZ_CHECK(made == (!folder.empty() && !name.empty() && size > path.size()));
        FUZZ_CHECK(out.text() == (made ? path : std::string()));
        FUZZ_CHECK(PathHasFolder(a.c_str()) == (folder.find_first_of("\\/:") != std::string::npos));
    }
}

// The tray tip: within its record and the field, laid out the same whatever the field, its lines
// and nothing else in it, and it says what the program is doing.
void CheckTrayTip(const HeapText &host, const HeapText &time, const HeapText &failure, int32_t number, size_t size)
{
    for (int kind = 0; kind < 3; ++kind) {
        TrayTipFacts facts;
        facts.probing = kind != 0;
        facts.host = host.c_str();
        facts.onlineTime = time.c_str();
        facts.sent = number;
        facts.received = static_cast<int32_t>(~static_cast<uint32_t>(number));
        facts.failures = kind == 2 ? 1 : 0;
        facts.failureText = failure.c_str();
        facts.secondsToNextProbe = static_cast<uint32_t>(number);
        Field whole(kTrayTipMost + 1);
        size_t length = FormatTrayTip(whole.data(), whole.size(), facts);
        CheckWritten(whole, length);
        const std::string tip = whole.text();
        FUZZ_CHECK(tip.rfind(facts.probing ? "Probing" : "Stopped", 0) == 0);
        size_t lines = 0;
        for (char c : tip) {
            FUZZ_CHECK(c == '\n' || static_cast<unsigned char>(c) >= 0x20);
            lines += c == '\n';
        }
        FUZZ_CHECK(lines <= (facts.probing ? 2u : 1u));
        Field out(size);
        length = FormatTrayTip(out.data(), out.size(), facts);
        CheckWritten(out, length);
        FUZZ_CHECK(out.text() == CutTo(tip, size));
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    size_t fieldSize = in.ConsumeIntegralInRange<size_t>(0, 1300);
    int32_t number = in.ConsumeIntegral<int32_t>();
    bool unterminated = in.ConsumeBool();
    HeapText a(in.ConsumeRandomLengthString(1500));
    HeapText b(in.ConsumeRandomLengthString(1500));
    HeapText c(in.ConsumeRemainingBytesAsString());

    CheckBoundedWriters(a, b, number, fieldSize, unterminated);
    CheckStatusTexts(a, b, c, fieldSize);
    // The fields the program uses: results, titles and log path 500, a log record 1200.
    CheckStatusTexts(a, b, c, 500);
    CheckStatusTexts(c, a, b, 1200);
    CheckTrayTip(a, b, c, number, fieldSize);
    CheckIpFileRules(a.text());
    return 0;
}
