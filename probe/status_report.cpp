// The status report: what the front end shows, what the core keeps on file, and the title.
#include <cstring>

#include "common/text_rules.h"
#include "probe/probe_core.h"
#include "report/status_formats.h"

namespace {
constexpr size_t kRefusalWidth = 500;  // a refusal names the whole path
}  // namespace

// The record carries the title as the report before this one left it, so the title is made afresh
// only after the files are written.
void ProbeCore::ReportStatus(const char *message, bool log)
{
    if (message == nullptr)
        message = "";
    front_->ShowStatus(message);
    char refusal[kRefusalWidth] = {};
    bool refused = false;
    if (strstr(LocalAddress, "Unknown") == nullptr)
        refused = records_->RewriteIpFile(LocalAddress, refusal, sizeof refusal);
    if (log)
        records_->AppendLogRecord(Title, message, LocalAddress);
    FormatWindowTitle(Title, sizeof Title, kProgramTitle, OnlineTime, LocalAddress);
    front_->ShowTitle(Title);
    if (refused)
        ReportStatus(refusal, LogErrors());
    TellProbeLogRefusal();
}
