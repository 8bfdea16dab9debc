// The Winsock error texts: the table looked up for any code, and the description that begins every
// network error message, in fields of every size.
#include "fuzz/fuzz_support.h"

#include "probe/winsock_texts.h"

namespace {

// The table's text for code by a plain search, or nullptr.
const char *ExpectedText(int32_t code)
{
    for (size_t i = 0; i < kWinsockErrorCount; ++i)
        if (WinsockErrorTable[i].code == code)
            return WinsockErrorTable[i].text;
    return nullptr;
}

void CheckTable()
{
    for (size_t i = 0; i < kWinsockErrorCount; ++i) {
        FUZZ_CHECK(WinsockErrorTable[i].text != nullptr && WinsockErrorTable[i].text[0] != '\0');
        for (size_t j = i + 1; j < kWinsockErrorCount; ++j)
            FUZZ_CHECK(WinsockErrorTable[i].code != WinsockErrorTable[j].code);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool tableChecked = false;
    if (!tableChecked) {
        CheckTable();
        tableChecked = true;
    }

    FuzzedDataProvider in(data, size);
    // Mostly codes near the table's, where the texts are; sometimes any 32-bit code.
    int32_t code = in.ConsumeBool()
        ? in.ConsumeIntegral<int32_t>()
        : WinsockErrorTable[in.ConsumeIntegralInRange<size_t>(0, kWinsockErrorCount - 1)].code +
            in.ConsumeIntegralInRange<int32_t>(-2, 2);
    size_t fieldSize = in.ConsumeIntegralInRange<size_t>(0, 400);
    bool noHost = in.ConsumeBool();
    HeapText host(in.ConsumeRemainingBytesAsString());

    const char *text = WinsockErrorText(code);
    FUZZ_CHECK(text == ExpectedText(code));

    Field out(fieldSize);
    size_t length = FormatWinsockDescription(out.data(), out.size(), code, noHost ? nullptr : host.c_str());
    CheckWritten(out, length);
    std::string expected = text == nullptr
        ? "UnDoc'd Winsock code #" + std::to_string(code)
        : "Winsock code #" + std::to_string(code) + " " + text + " " + (noHost ? std::string() : host.text());
    FUZZ_CHECK(out.text() == CutTo(expected, fieldSize));
    return 0;
}
