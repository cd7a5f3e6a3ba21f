// The dialog boxes (message boxes, the folder dialog) that a thread of this process shows,
// and their controls: for tests that answer them from another thread.
#pragma once

#include <windows.h>

#include <string>

// The visible dialog box that Thread shows now, or null.
HWND DialogOf(DWORD Thread);
// The same, waiting up to ten seconds for one to appear.
HWND WaitForDialogOf(DWORD Thread);
// The control of Parent (at any depth) whose text is Text, or null.
HWND ChildWithText(HWND Parent, const std::string& Text);
