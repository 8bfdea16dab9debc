// A program for the tests of the program action: it appends one line to the file named on its
// command line and ends, so a test can tell that (and how often) it was started.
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
    if (length == 0 || length >= sizeof path)
        return 1;
    memcpy(path, start, length);
    FILE *marker = fopen(path, "ab");
    if (marker == nullptr)
        return 1;
    fputs("started\n", marker);
    fclose(marker);
    return 0;
}
