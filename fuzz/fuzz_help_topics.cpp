// The help file's topics: whatever the file holds, the topics put back together give the file's
// lines from the first title on (all of them when there is no title), with CR LF line ends.
#include "fuzz/fuzz_support.h"

#include "controls/help_topics.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The file is read whole, NUL bytes and all.
    std::string content(reinterpret_cast<const char *>(data), size);
    std::vector<HelpTopic> topics = ParseHelpTopics(content);
    FUZZ_CHECK(!topics.empty());

    std::vector<std::string> lines = LinesOf(content);
    size_t titles = 0;
    size_t first = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (IsTitleLine(lines[i])) {
            ++titles;
            first = i < first ? i : first;
        }

    std::string expected;
    std::string rebuilt;
    if (titles == 0) {
        FUZZ_CHECK(topics.size() == 1);
        FUZZ_CHECK(topics[0].title == "Contents");
        for (const std::string &line : lines)
            expected += line + "\r\n";
        rebuilt = topics[0].body;
    } else {
        FUZZ_CHECK(topics.size() == titles);
        for (size_t i = first; i < lines.size(); ++i)
            expected += lines[i] + "\r\n";
        for (const HelpTopic &topic : topics) {
            FUZZ_CHECK(topic.title.find('\n') == std::string::npos);
            rebuilt += "= " + topic.title + "\r\n" + topic.body;
        }
    }
    FUZZ_CHECK(rebuilt == expected);
    for (const HelpTopic &topic : topics)
        FUZZ_CHECK(topic.body.empty() || topic.body.compare(topic.body.size() - 2, 2, "\r\n") == 0);
    return 0;
}
