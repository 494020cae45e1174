// SPDX-License-Identifier: BSD-2-Clause
// The library's load and unload entry. There is no per-process or per-thread
// set-up: every reason reports success.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
