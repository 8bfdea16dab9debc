// Lenient numbers: the leading integer held at the 32-bit limits, the leading real, the command
// word of a button press and the main window's left edge, each against the rule worked out by
// another road.
#include "fuzz/fuzz_support.h"

#include <cmath>

#include "buttons/button_entry.h"
#include "common/text_rules.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipBlanks(const std::string &text)
{
    size_t p = 0;
    while (p < text.size() && IsBlank(text[p]))
        ++p;
    return p;
}

size_t SkipDigits(const std::string &text, size_t p)
{
    while (p < text.size() && IsDigit(text[p]))
        ++p;
    return p;
}

// The digits compared with the limits as text, so no arithmetic can overflow on the way.
int32_t ExpectedInt(const std::string &text)
{
    size_t p = SkipBlanks(text);
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    std::string digits = text.substr(p, SkipDigits(text, p) - p);
    digits.erase(0, digits.find_first_not_of('0'));
    const std::string limit = negative ? "2147483648" : "2147483647";
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit))
        return negative ? INT32_MIN : INT32_MAX;
    long long value = digits.empty() ? 0 : std::stoll(digits);
    return static_cast<int32_t>(negative ? -value : value);
}

// The longest leading decimal number, sign, digits, fraction and exponent, given whole to strtod.
double ExpectedReal(const std::string &text)
{
    size_t start = SkipBlanks(text);
    size_t p = start;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        ++p;
    size_t integerEnd = SkipDigits(text, p);
    size_t digits = integerEnd - p;
    p = integerEnd;
    if (p < text.size() && text[p] == '.') {
        size_t fractionEnd = SkipDigits(text, p + 1);
        digits += fractionEnd - (p + 1);
        p = fractionEnd;
    }
    if (digits == 0)
        return 0.0;
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        size_t q = p + 1;
        if (q < text.size() && (text[q] == '+' || text[q] == '-'))
            ++q;
        if (SkipDigits(text, q) > q)
            p = SkipDigits(text, q);
    }
    return strtod(text.substr(start, p - start).c_str(), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    int32_t screenWidth = in.ConsumeIntegral<int32_t>();
    int32_t windowWidth = in.ConsumeIntegral<int32_t>();
    HeapText text(in.ConsumeRemainingBytesAsString());

    int32_t whole = ParseLeadingInt(text.c_str());
    FUZZ_CHECK(whole == ExpectedInt(text.text()));

    double real = ParseLeadingReal(text.c_str());
    FUZZ_CHECK(!std::isnan(real));
    FUZZ_CHECK(real == ExpectedReal(text.text()));

    uint32_t command = PressCommandParam(text.c_str());
    FUZZ_CHECK(command <= 0xFFFFu);
    FUZZ_CHECK(command == (static_cast<uint32_t>(whole) & 0xFFFFu));

    int32_t left = CentredLeft(screenWidth, windowWidth);
    FUZZ_CHECK(left % 8 == 0);
    // Within the centred place and four to the right, rounded down to a multiple of eight.
    int64_t centred = (static_cast<int64_t>(screenWidth) - windowWidth) / 2;
    if (centred + 4 <= INT32_MAX && centred - 3 >= INT32_MIN)
        FUZZ_CHECK(left >= centred - 3 && left <= centred + 4);
    return 0;
}
