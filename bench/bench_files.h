// The benchmarks' files: whole-file reads and writes, and the settings file the programs measured
// run with, put back as it was afterwards.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

// Settings as a user's first Go leaves them, probing 127.0.0.1.
inline constexpr char kBenchSettings[] = "[Default]\r\nAutoStart=1\r\nInterval=20\r\nHost=127.0.0.1\r\n"
                                         "HostList=127.0.0.1;silent.tether.test;\r\nService=Knock\r\nGoMin=9999\r\n"
                                         "[Special]\r\nRotatehosts=1\r\nLogErrors=1\r\nStopErrorCount=1000\r\n";

inline std::string ReadFileBytes(const std::string &path, bool &exists)
{
    std::string bytes;
    FILE *file = fopen(path.c_str(), "rb");
    exists = file != nullptr;
    if (file == nullptr)
        return bytes;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    fclose(file);
    return bytes;
}

inline bool WriteFileBytes(const std::string &path, const std::string &bytes)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool done = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && done;
}

// The Windows folder's TETHER.INI holds the bench's settings while this lives, then what it held
// before (or nothing, when there was none).
class BenchSettingsFile {
  public:
    BenchSettingsFile()
    {
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, MAX_PATH);
        path_ = std::string(windows) + "\\TETHER.INI";
        old_ = ReadFileBytes(path_, had_);
        written_ = WriteFileBytes(path_, kBenchSettings);
    }
    ~BenchSettingsFile()
    {
        if (had_)
            WriteFileBytes(path_, old_);
        else
            DeleteFileA(path_.c_str());
    }
    BenchSettingsFile(const BenchSettingsFile &) = delete;
    BenchSettingsFile &operator=(const BenchSettingsFile &) = delete;

    bool Written() const { return written_; }
    const std::string &Path() const { return path_; }

  private:
    std::string path_;
    std::string old_;
    bool had_ = false;
    bool written_ = false;
};
