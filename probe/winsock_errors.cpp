#include "probe/winsock_errors.h"

#include "app/main_dialog.h"
#include "common/text_rules.h"
#include "probe/probe_state.h"
#include "probe/winsock_texts.h"
#include "resources/resource.h"

const char *DescribeWinsockError(int32_t code)
{
    // The host box is read whether or not the code is known; a missing window gives no text.
    char hostText[50] = {};
    if (App.MainWindow != nullptr)
        GetDlgItemTextA(App.MainWindow, IDC_TETHER_HOST, hostText, sizeof hostText);
    FormatWinsockDescription(Probe.ErrorDescription, sizeof Probe.ErrorDescription, code, hostText);
    FormatText(Probe.LastErrorCode, sizeof Probe.LastErrorCode, "%d", static_cast<int>(code));
    return Probe.ErrorDescription;
}
