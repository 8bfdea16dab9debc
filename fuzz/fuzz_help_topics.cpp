// The help file's topics: whatever the file holds, the topics put back together give the file's
// lines from the first title on (all of them when there is no title), with CR LF line ends.
// Flowing a topic changes only line ends and the blanks after them, never lengthens the text,
// keeps blank lines, changes nothing when every word fits, and cut to a smaller block gives the
// same text as far as it goes.
#include "fuzz/fuzz_support.h"

#include "controls/help_topics.h"

#include <algorithm>

namespace {

bool IsTitleLine(const std::string &line) { return line.size() >= 2 && line[0] == '=' && line[1] == ' '; }

// The file's lines with their line ends taken off: LF, or CR LF.
std::vector<std::string> LinesOf(const std::string &content)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        std::string line = content.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::string WithoutSpacing(const std::string &text)
{
    std::string kept;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            kept += c;
    return kept;
}

size_t BlankLines(const std::string &body)
{
    size_t blank = 0;
    for (const std::string &line : LinesOf(body))
        blank += line.find_first_not_of(" \t") == std::string::npos ? 1 : 0;
    return blank;
}

// Flows into a heap block of exactly size bytes with a canary byte after it.
std::string Flow(const std::string &body, size_t width, size_t size)
{
    std::vector<char> block(size + 1, '\x5A');
    size_t written = FlowHelpText(body.data(), body.size(), width, block.data(), size);
    FUZZ_CHECK(written < size);
    FUZZ_CHECK(block[written] == '\0');
    FUZZ_CHECK(block[size] == '\x5A');
    return std::string(block.data(), written);
}

void CheckFlowing(const std::string &body, size_t width, size_t cut)
{
    std::string flowed = Flow(body, width, body.size() + 1);
    FUZZ_CHECK(flowed.size() <= body.size());
    FUZZ_CHECK(WithoutSpacing(flowed) == WithoutSpacing(body));
    FUZZ_CHECK(BlankLines(flowed) == BlankLines(body));
    FUZZ_CHECK(LinesOf(flowed).size() <= LinesOf(body).size());
    FUZZ_CHECK(Flow(body, static_cast<size_t>(-1), body.size() + 1) == body);
    size_t small = 1 + cut % (body.size() + 1);
    FUZZ_CHECK(Flow(body, width, small) == flowed.substr(0, small - 1));
    FUZZ_CHECK(LinesOf(Flow(body, 0, body.size() + 1)).size() <= LinesOf(flowed).size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The file is read whole, NUL bytes and all.
    std::string content(reinterpret_cast<const char *>(data), size);
    HelpTopics parsed;
    FUZZ_CHECK(ParseHelpTopics(content.data(), content.size(), parsed));
    FUZZ_CHECK(parsed.count != 0);
    std::vector<std::string> titles;
    std::vector<std::string> bodies;
    for (size_t i = 0; i < parsed.count; ++i) {
        const HelpTopic &topic = parsed.topics[i];
        FUZZ_CHECK(parsed.text[topic.titleStart + topic.titleLength] == '\0');
        FUZZ_CHECK(parsed.text[topic.bodyStart + topic.bodyLength] == '\0');
        titles.emplace_back(parsed.text + topic.titleStart, topic.titleLength);
        bodies.emplace_back(parsed.text + topic.bodyStart, topic.bodyLength);
    }
    FreeHelpTopics(parsed);
    FUZZ_CHECK(parsed.text == nullptr && parsed.topics == nullptr && parsed.count == 0);

    std::vector<std::string> lines = LinesOf(content);
    size_t titleCount = 0;
    size_t first = lines.size();
    std::vector<size_t> lengths;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty())
            lengths.push_back(lines[i].size() < kWidestWrap ? lines[i].size() : kWidestWrap);
        if (IsTitleLine(lines[i])) {
            ++titleCount;
            first = i < first ? i : first;
        }
    }
    // The margin: the length that one line in ten reaches.
    std::sort(lengths.begin(), lengths.end(), [](size_t a, size_t b) { return a > b; });
    size_t widest = lengths.empty() ? 0 : lengths[std::max<size_t>(1, lengths.size() / 10) - 1];
    FUZZ_CHECK(HelpWrapWidth(content.data(), content.size()) == widest);

    std::string expected;
    std::string rebuilt;
    if (titleCount == 0) {
        FUZZ_CHECK(titles.size() == 1);
        FUZZ_CHECK(titles[0] == "Contents");
        for (const std::string &line : lines)
            expected += line + "\r\n";
        rebuilt = bodies[0];
    } else {
        FUZZ_CHECK(titles.size() == titleCount);
        for (size_t i = first; i < lines.size(); ++i)
            expected += lines[i] + "\r\n";
        for (size_t i = 0; i < titles.size(); ++i) {
            FUZZ_CHECK(titles[i].find('\n') == std::string::npos);
            rebuilt += "= " + titles[i] + "\r\n" + bodies[i];
        }
    }
    FUZZ_CHECK(rebuilt == expected);
    for (const std::string &body : bodies) {
        FUZZ_CHECK(body.empty() || body.compare(body.size() - 2, 2, "\r\n") == 0);
        CheckFlowing(body, widest, size);
    }
    // Any text, not only a parsed body: LF alone, no last line end.
    CheckFlowing(content, widest, size / 2);
    return 0;
}
