#include "controls/help_topics.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kLooseTitle[] = "Contents";

// One line of a text: [start, end) without its line end; next is where the following line starts.
struct Line {
    size_t start;
    size_t end;
    size_t next;
};

// The line starting at start (< size): it ends at LF or the end, with a CR before that taken off.
Line LineAt(const char *text, size_t size, size_t start)
{
    const void *found = memchr(text + start, '\n', size - start);
    size_t end = found ? static_cast<size_t>(static_cast<const char *>(found) - text) : size;
    Line line{start, end, found ? end + 1 : size};
    if (end > start && text[end - 1] == '\r')
        --line.end;
    return line;
}

bool IsTitleLine(const char *text, const Line &line)
{
    return line.end - line.start >= 2 && text[line.start] == '=' && text[line.start + 1] == ' ';
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Fills the text block as ParseHelpTopics describes; the block and the topics were sized by a count.
class TopicWriter {
  public:
    TopicWriter(char *text, HelpTopic *topics) : text_(text), topics_(topics) {}
    void Begin(const char *title, size_t length)
    {
        End();
        HelpTopic &topic = topics_[count_++];
        topic.titleStart = used_;
        topic.titleLength = length;
        Put(title, length);
        text_[used_++] = '\0';
        topic.bodyStart = used_;
        open_ = true;
    }
    void AddLine(const char *line, size_t length)
    {
        Put(line, length);
        Put("\r\n", 2);
    }
    void End()
    {
        if (!open_)
            return;
        HelpTopic &topic = topics_[count_ - 1];
        topic.bodyLength = used_ - topic.bodyStart;
        text_[used_++] = '\0';
        open_ = false;
    }
    size_t count() const { return count_; }

  private:
    void Put(const char *from, size_t length)
    {
        if (length != 0)
            memcpy(text_ + used_, from, length);
        used_ += length;
    }
    char *text_;
    HelpTopic *topics_;
    size_t used_ = 0;
    size_t count_ = 0;
    bool open_ = false;
};

// How a line of a body takes part in flowing.
enum class LineKind { Blank, Paragraph, ListItem, ListText, Other };

struct Shape {
    LineKind kind;
    size_t indent;  // ListItem: how far its text stands in; ListText: the blanks before it
};

// A list item's mark: "- ", or one to three digits and ". ". Its text stands in by the mark's width.
size_t ListMarkWidth(const char *line, size_t length)
{
    if (length >= 2 && line[0] == '-' && line[1] == ' ')
        return 2;
    size_t digits = 0;
    while (digits < length && digits < 4 && line[digits] >= '0' && line[digits] <= '9')
        ++digits;
    if (digits >= 1 && digits <= 3 && digits + 1 < length && line[digits] == '.' && line[digits + 1] == ' ')
        return digits + 2;
    return 0;
}

Shape ShapeOf(const char *line, size_t length)
{
    size_t blanks = 0;
    while (blanks < length && IsBlank(line[blanks]))
        ++blanks;
    if (blanks == length)
        return {LineKind::Blank, 0};
    if (blanks > 0)
        return {LineKind::Other, blanks};
    if (size_t mark = ListMarkWidth(line, length))
        return {LineKind::ListItem, mark};
    return {LineKind::Paragraph, 0};
}

size_t FirstWordLength(const char *text, size_t length)
{
    size_t word = 0;
    while (word < length && !IsBlank(text[word]))
        ++word;
    return word;
}

// A sentence ended at the line end and a line that begins with a number or a quote: the next entry
// of a list of codes or messages, however long the one before it was.
bool StartsAnEntry(const char *before, size_t beforeLength, const char *line, size_t length)
{
    if (beforeLength == 0 || length == 0 || strchr(".!?:;", before[beforeLength - 1]) == nullptr)
        return false;
    return (line[0] >= '0' && line[0] <= '9') || line[0] == '"';
}

}  // namespace

void FreeHelpTopics(HelpTopics &parsed)
{
    free(parsed.text);
    free(parsed.topics);
    parsed = HelpTopics{};
}

bool ParseHelpTopics(const char *content, size_t size, HelpTopics &parsed)
{
    FreeHelpTopics(parsed);
    size_t lines = 0;
    size_t titles = 0;
    for (size_t start = 0; start < size;) {
        Line line = LineAt(content, size, start);
        ++lines;
        titles += IsTitleLine(content, line) ? 1 : 0;
        start = line.next;
    }
    // Each line gains at most a CR LF; each topic a NUL after its title and one after its body.
    size_t topics = titles == 0 ? 1 : titles;
    size_t room = size + 2 * lines + 2 * topics + sizeof kLooseTitle;
    char *text = static_cast<char *>(malloc(room));
    HelpTopic *records = static_cast<HelpTopic *>(malloc(topics * sizeof(HelpTopic)));
    if (text == nullptr || records == nullptr) {
        free(text);
        free(records);
        return false;
    }
    TopicWriter writer(text, records);
    if (titles == 0)
        writer.Begin(kLooseTitle, sizeof kLooseTitle - 1);
    for (size_t start = 0; start < size;) {
        Line line = LineAt(content, size, start);
        start = line.next;
        if (IsTitleLine(content, line))
            writer.Begin(content + line.start + 2, line.end - line.start - 2);
        else if (writer.count() != 0)
            writer.AddLine(content + line.start, line.end - line.start);
    }
    writer.End();
    parsed.text = text;
    parsed.topics = records;
    parsed.count = writer.count();
    return true;
}

size_t HelpWrapWidth(const char *content, size_t size)
{
    // How many lines reach each length; longer lines count as kWidest.
    static uint32_t reaching[kWidestWrap + 1];
    memset(reaching, 0, sizeof reaching);
    size_t lines = 0;
    for (size_t start = 0; start < size;) {
        Line line = LineAt(content, size, start);
        size_t length = line.end - line.start;
        if (length != 0) {
            ++reaching[length < kWidestWrap ? length : kWidestWrap];
            ++lines;
        }
        start = line.next;
    }
    size_t enough = lines / 10 > 0 ? lines / 10 : 1;
    size_t seen = 0;
    for (size_t width = kWidestWrap; width > 0; --width) {
        seen += reaching[width];
        if (seen >= enough)
            return width;
    }
    return 0;
}

size_t FlowHelpText(const char *text, size_t length, size_t wrapWidth, char *out, size_t outSize)
{
    size_t written = 0;
    auto put = [&](const char *from, size_t count) {
        for (size_t i = 0; i < count && written + 1 < outSize; ++i)
            out[written++] = from[i];
    };
    Shape before{LineKind::Blank, 0};  // the line before, as it took part
    size_t beforeLength = 0;           // its length in the file, blanks and all
    size_t pendingEnd = 0;             // where the line end after the line before starts in text
    size_t pendingEndLength = 0;
    for (size_t start = 0; start < length;) {
        Line line = LineAt(text, length, start);
        start = line.next;
        const char *from = text + line.start;
        size_t size = line.end - line.start;
        Shape shape = ShapeOf(from, size);

        size_t skip = 0;  // blanks left off a joined line
        bool continues = false;
        if (before.kind == LineKind::Paragraph && shape.kind == LineKind::Paragraph) {
            continues = true;
        } else if ((before.kind == LineKind::ListItem || before.kind == LineKind::ListText) &&
                   shape.kind == LineKind::Other && shape.indent == before.indent) {
            continues = true;
            skip = shape.indent;
            shape = {LineKind::ListText, before.indent};
        }
        bool joined = continues && beforeLength + 1 + FirstWordLength(from + skip, size - skip) > wrapWidth &&
            !StartsAnEntry(text + pendingEnd - beforeLength, beforeLength, from + skip, size - skip);
        if (joined) {
            put(" ", 1);
        } else {
            put(text + pendingEnd, pendingEndLength);
            skip = 0;
        }
        put(from + skip, size - skip);
        before = shape;
        beforeLength = size;
        pendingEnd = line.end;
        pendingEndLength = line.next - line.end;
    }
    put(text + pendingEnd, pendingEndLength);
    if (outSize > 0)
        out[written] = '\0';
    return written;
}
