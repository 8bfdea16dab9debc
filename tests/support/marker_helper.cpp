// A program for the tests of the program action: it appends one line to the file named on its
// command line, or with none to its own path followed by ".ran", and ends, so a test can tell that
// (and how often) it was started, and which copy of it was.
#include <windows.h>

#include <cstdio>
#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    char path[MAX_PATH] = {};
    const char *start = commandLine;
    while (*start == ' ')
        ++start;
    if (*start == '"')
        ++start;
    size_t length = strcspn(start, "\"");
    if (length >= sizeof path)
        return 1;
    if (length > 0) {
        memcpy(path, start, length);
    } else {
        DWORD own = GetModuleFileNameA(nullptr, path, MAX_PATH - 4);
        if (own == 0 || own >= MAX_PATH - 4)
            return 1;
        memcpy(path + own, ".ran", 5);  // room kept above
    }
    FILE *marker = fopen(path, "ab");
    if (marker == nullptr)
        return 1;
    fputs("started\n", marker);
    fclose(marker);
    return 0;
}
