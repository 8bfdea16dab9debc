// The probe services' rules: the name a probe looks up (whole or not at all) and the seconds of a
// Time reply, across the 2036 wrap of its count.
#include "fuzz/fuzz_support.h"

#include "probe/service_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    uint32_t since1900 = in.ConsumeIntegral<uint32_t>();
    size_t fieldSize = in.ConsumeIntegralInRange<size_t>(0, 300);
    bool www = in.ConsumeBool();
    bool noHost = in.ConsumeBool();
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
    return 0;
}
