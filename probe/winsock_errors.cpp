// The description of a Winsock error code that begins every probe error message.
#include "common/text_rules.h"
#include "probe/probe_core.h"
#include "probe/winsock_texts.h"

const char *ProbeCore::DescribeWinsockError(int32_t code)
{
    // The host text is read whether or not the code is known.
    char hostText[50] = {};
    front_->ReadHost(hostText, sizeof hostText);
    FormatWinsockDescription(texts.ErrorDescription, sizeof texts.ErrorDescription, code, hostText);
    FormatText(texts.LastErrorCode, sizeof texts.LastErrorCode, "%d", static_cast<int>(code));
    return texts.ErrorDescription;
}
