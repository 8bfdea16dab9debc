// The probe core's records on disk: the error log "tether.err", the IP file and the probe log's day
// files (report/probe_log_writer.h). The log and an IP file named without a folder go in the
// current folder when it can be written, else in the user's %LOCALAPPDATA%\TetherPro32. What the
// writes remember from one report to the next (the IP files as left, the refusals said) is this
// object's own: the main window's state holds the program's one beside the front end, and a test
// makes a fresh one.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "common/file_facts.h"
#include "probe/probe_records.h"
#include "report/probe_log_writer.h"
#include "report/status_formats.h"
#include "settings/settings_file.h"

class ProbeRecordsOnDisk final : public ProbeRecords {
  public:
    RecordWrite AppendLogRecord(const char *title, const char *message, const char *localAddress, char *refusal,
                                size_t refusalSize) override;
    // The IP file is written only where it replaces an IP file (see RefusedIpFilePath and
    // HoldsOnlyAnAddress).
    RecordWrite RewriteIpFile(const char *localAddress, char *refusal, size_t refusalSize) override;
    // Empties the error log (creating it when missing); Go starts every session with an empty log,
    // and a refusal of the IP file or of the probe log is told again in it.
    void ClearLog() override;
    RecordWrite AppendProbeLog(const ProbeLogRow &row, char *refusal, size_t refusalSize) override;
    void DeleteOldProbeLogs(int32_t daysKept) override;

    // Results text, log path and titles.
    static constexpr size_t kFieldWidth = 500;

  private:
    // What became of the IP file at one place.
    enum class IpFileWrite { Written, Failed, Refused, Device };

    // The file this program left at a path at its last write there: its size, time of last write
    // and identity. A file found so at the next report is the program's own IP file and is
    // rewritten without being read again; any other is read and checked. The program writes at one
    // path and, when that cannot be made, its own in the user's folder: two rows hold both.
    struct LeftIpFile {
        wchar_t path[kFieldWidth];
        FileIdentity identity;
        uint64_t size;
        FILETIME written;
    };
    // The IP file's path as the settings file last gave it: read again only when that file
    // changed, since a probe makes its reports several times a minute.
    struct KnownIpPath {
        SettingsFileStamp stamp;
        char path[Keys::MyIpPath.most + 1] = {};
    };

    LeftIpFile *LeftAt(const wchar_t *name);
    static bool IsAsLeft(const LeftIpFile *left, HANDLE file, const FileFacts &found, FileIdentity &identity,
                         bool &identified);
    void RememberLeft(const wchar_t *name, HANDLE file, const FileIdentity &identity, uint64_t size);
    void ForgetLeft(const wchar_t *name);
    IpFileWrite WriteIpFileOpen(const wchar_t *name, HANDLE file, const char *localAddress);
    IpFileWrite WriteIpFileAt(const wchar_t *name, const char *localAddress);
    void ReadIpFilePath(char (&path)[Keys::MyIpPath.most + 1]);
    RecordWrite TellIpFileRefusal(const char *path, IpFileRefusal why, char *refusal, size_t refusalSize);

    LeftIpFile leftIpFiles_[2] = {};
    int nextLeftIpFile_ = 0;
    KnownIpPath knownIpPath_;
    // The IP file's path whose refusal was said last: said once, not at every report, until the
    // file is written again, another path is refused, or Go starts a new log.
    char ipRefusalSaid_[kFieldWidth] = {};
    // The log that cannot be had is said once, until it is written again or Go starts a new one.
    bool logRefusalSaid_ = false;
    ProbeLogWriter probeLog_;
};
