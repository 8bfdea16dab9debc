// The status report: what the front end shows, what the core keeps on file, and the title.
#include <cstring>

#include "common/program_identity.h"
#include "common/text_rules.h"
#include "probe/probe_core.h"
#include "probe/window_title.h"

// The record carries the title as the report before this one left it, so the title is made afresh
// only after the files are written.
void ProbeCore::ReportStatus(const char *message, bool log)
{
    if (message == nullptr)
        message = "";
    front_->ShowStatus(message);
    char refusal[kRefusalWidth] = {};
    bool refused = false;
    if (strstr(texts.LocalAddress, "Unknown") == nullptr)
        refused = records_->RewriteIpFile(texts.LocalAddress, refusal, sizeof refusal) == RecordWrite::Refused;
    char logRefusal[kRefusalWidth] = {};
    bool logRefused = log &&
        records_->AppendLogRecord(texts.Title, message, texts.LocalAddress, logRefusal, sizeof logRefusal) ==
            RecordWrite::Refused;
    FormatWindowTitle(texts.Title, sizeof texts.Title, kProgramTitle, texts.OnlineTime, texts.LocalAddress);
    front_->ShowTitle(texts.Title);
    // Results shows one message: a refusal of both files is said in one.
    if (logRefused) {
        char both[kRefusalWidth * 2];
        FormatText(both, sizeof both, "%s%s%s", refused ? refusal : "", refused ? "\r\n" : "", logRefusal);
        ReportStatus(both, false);  // the log cannot take it
    } else if (refused) {
        ReportStatus(refusal, LogErrors());
    }
    TellProbeLogRefusal();
}
