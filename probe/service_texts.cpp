#include "probe/service_texts.h"

#include <cstring>

#include "common/text_rules.h"

bool FormatResolveName(char *out, size_t size, const char *host, bool wwwPrefix)
{
    if (host == nullptr)
        host = "";
    const char *prefix = wwwPrefix ? "www." : "";
    if (strlen(prefix) + strlen(host) + 1 > size) {
        CopyText(out, size, "");
        return false;
    }
    FormatText(out, size, "%s%s", prefix, host);
    return true;
}

int64_t TimeReplySeconds(uint32_t secondsSince1900)
{
    const uint32_t from1900To1970 = 2208988800u;
    return static_cast<int64_t>(static_cast<uint32_t>(secondsSince1900 - from1900To1970));
}
