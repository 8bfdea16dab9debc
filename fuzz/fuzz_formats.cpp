// The bounded writers (FormatText, CopyText, AppendText) and the fixed texts built on them: the
// results text, the window title, the error log record, and the file paths, in fields of every size.
#include "fuzz/fuzz_support.h"

#include "common/text_rules.h"
#include "report/status_formats.h"
#include "report/tray_tip.h"

namespace {

const std::string kRotationLine = "\r\nRotating to next host\r\n";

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
        std::string expected = size > kRotationLine.size() ? CutTo(a.text(), size - kRotationLine.size()) + kRotationLine
                                                           : CutTo(kRotationLine, size);
        FUZZ_CHECK(out.text() == expected);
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
        FUZZ_CHECK(out.text() == CutTo("\r\n" + a.text() + "\r\n" + b.text() + "my current IP address is " + c.text(), size));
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
    return 0;
}
