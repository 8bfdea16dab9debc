// A library beside the test programs, as a planted one would wait beside the program in the folder
// it was started from: the start's restriction of library loads to the system folder must pass it by.
#include <windows.h>

extern "C" __declspec(dllexport) int PlantedLibrary() { return 1; }
