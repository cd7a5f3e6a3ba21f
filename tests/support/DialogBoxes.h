// The dialog boxes (message boxes, the folder dialog) that a thread of this process shows,
// and their controls: for tests that answer them from another thread.
#pragma once

#include <windows.h>

#include <string>

// The visible dialog box that Thread shows now (a message box, the folder dialog, or the
// program's own question window), or null.
HWND DialogOf(DWORD Thread);
// The same, waiting up to ten seconds for one to appear.
HWND WaitForDialogOf(DWORD Thread);
// The message of a dialog box: a message box's text, else the longest static text in it.
std::string DialogText(HWND Box);
// The control of Parent (at any depth) whose text is Text, or null.
HWND ChildWithText(HWND Parent, const std::string& Text);
// Saves what the screen shows of Window as a 24-bit BMP file named Name in the build's
// artifacts folder, for review.
void SaveScreenshot(HWND Window, const std::string& Name);
