#include <windows.h>

// The globals are constant-initialised, so there is nothing to set up or tear
// down here, whatever the notification.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
