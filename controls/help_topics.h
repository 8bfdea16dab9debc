// The help file's format: plain text; a line "= Title" starts a topic, the first is the contents.
// No Windows headers: it builds natively too.
#pragma once
#include <string>
#include <vector>

struct HelpTopic {
    std::string title;
    std::string body;  // lines joined with CR LF, as an edit control shows them
};

// Text before the first title line is dropped; a file with no title line is one "Contents" topic.
std::vector<HelpTopic> ParseHelpTopics(const std::string &content);
