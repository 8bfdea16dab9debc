#include "controls/help_topics.h"

std::vector<HelpTopic> ParseHelpTopics(const std::string &content)
{
    std::vector<HelpTopic> topics;
    HelpTopic loose{"Contents", ""};
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        if (line.size() >= 2 && line[0] == '=' && line[1] == ' ') {
            topics.push_back(HelpTopic{line.substr(2), ""});
            continue;
        }
        HelpTopic &page = topics.empty() ? loose : topics.back();
        page.body += line;
        page.body += "\r\n";
    }
    if (topics.empty())
        topics.push_back(loose);
    return topics;
}
