// The probe services' rules: the name a probe looks up (whole or not at all), the seconds of a
// Time reply, across the 2036 wrap of its count, which received times may set the clock, and the
// compiler date the build date comes from.
#include "fuzz/fuzz_support.h"

#include <cstdio>

#include "probe/service_texts.h"

namespace {

const int64_t kDay = 86400;

// The compiler date for seconds since 1970 at a midnight, worked out by counting days.
std::string DateText(int64_t seconds)
{
    const char *const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int64_t days = seconds / kDay;
    int year = 1970;
    auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    while (days >= (leap(year) ? 366 : 365))
        days -= leap(year++) ? 366 : 365;
    const int lengths[] = {31, leap(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    while (days >= lengths[month])
        days -= lengths[month++];
    char text[16];
    snprintf(text, sizeof text, "%s %2d %04d", names[month], static_cast<int>(days) + 1, year);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    uint32_t since1900 = in.ConsumeIntegral<uint32_t>();
    size_t fieldSize = in.ConsumeIntegralInRange<size_t>(0, 300);
    bool www = in.ConsumeBool();
    bool noHost = in.ConsumeBool();
    int64_t nowFromReceived = in.ConsumeIntegralInRange<int64_t>(-3 * kDay, 3 * kDay);
    // As far back as 21 years: a clock that lost its setting takes replies up to 20 years on.
    int64_t builtFromReceived = in.ConsumeIntegralInRange<int64_t>(-21 * 366 * kDay, 3 * kDay);
    HeapText host(in.ConsumeRemainingBytesAsString());

    Field name(fieldSize);
    bool made = FormatResolveName(name.data(), name.size(), noHost ? nullptr : host.c_str(), www);
    CheckWritten(name, name.text().size());
    std::string whole = (www ? "www." : "") + (noHost ? std::string() : host.text());
    FUZZ_CHECK(made == (whole.size() + 1 <= fieldSize));
    FUZZ_CHECK(name.text() == (made ? whole : std::string()));

    // 1970 falls at 2208988800 seconds after 1900; the count wraps in 2036 and goes on to 2106.
    const int64_t from1900To1970 = 2208988800;
    int64_t seconds = TimeReplySeconds(since1900);
    FUZZ_CHECK(seconds >= 0 && seconds <= INT64_C(0xFFFFFFFF));
    if (since1900 >= from1900To1970)
        FUZZ_CHECK(seconds == static_cast<int64_t>(since1900) - from1900To1970);
    else
        FUZZ_CHECK(seconds == static_cast<int64_t>(since1900) + INT64_C(0x100000000) - from1900To1970);

    // Set only when not before the build date, and within a day of a clock that is not itself
    // before it; with a clock before it, up to 20 years after it.
    const int64_t now = seconds + nowFromReceived;
    const int64_t built = seconds + builtFromReceived;
    const char *refusal = ClockSettingRefusal(seconds, now, built);
    const bool clockBelievable = now < built || (nowFromReceived >= -kDay && nowFromReceived <= kDay);
    if (builtFromReceived > 0)
        FUZZ_CHECK(refusal != nullptr && strcmp(refusal, "the time received is before this program was built.") == 0);
    else if (!clockBelievable)
        FUZZ_CHECK(refusal != nullptr && strcmp(refusal, "it would move the clock by more than a day.") == 0);
    else if (now < built && -builtFromReceived > (20 * 365 + 5) * kDay)
        FUZZ_CHECK(refusal != nullptr &&
                   strcmp(refusal, "it is more than 20 years after this program was built.") == 0);
    else
        FUZZ_CHECK(refusal == nullptr);

    // A compiler date is read back as the same text, or not at all.
    int64_t date = CompilerDateSeconds(noHost ? nullptr : host.c_str());
    FUZZ_CHECK(date == -1 || (date >= 0 && date % kDay == 0));
    if (date >= 0)
        FUZZ_CHECK(DateText(date) == host.text());
    return 0;
}
