/*
 * Finds the dialog a given thread is showing, reads its message or controls, and saves its
 * picture. The searches hand a callback to a Windows enumeration, with the result's address in the
 * LPARAM; a callback returns FALSE to stop at a match and TRUE to go on. DialogOf looks once and
 * WaitForDialogOf repeats it; the window they return is what the other functions take.
 */
#include "DialogBoxes.h"

#include <utility>

#include <vector>

#include "Forms.h"
#include "ProgramRun.h"

namespace {
BOOL CALLBACK FindRetryButton(HWND Child, LPARAM Param) {
  // The text as the window keeps it, without a message to the window's thread, which may
  // be waiting for the caller (GetWindowText would send one and wait).
  wchar_t Text[64] = {};
  InternalGetWindowText(Child, Text, 64);
  if (std::wstring(Text) != L"&Retry") return TRUE;
  *reinterpret_cast<bool*>(Param) = true;
  return FALSE;
}

// True for the program's own question window: a form with a Retry button.
bool IsQuestionWindow(HWND Window, const char* Class) {
  // The class is compared first, so only the program's own forms have their children searched.
  if (std::string(Class) != "QvForm") return false;
  bool Found = false;
  EnumChildWindows(Window, FindRetryButton, reinterpret_cast<LPARAM>(&Found));
  return Found;
}

// A message box or the folder dialog, or the program's own question window.
BOOL CALLBACK FindDialogBox(HWND Window, LPARAM Param) {
  char Class[64] = {};
  GetClassNameA(Window, Class, sizeof Class);
  // "#32770" is the system's class for dialog boxes. A box that is not visible yet is passed over,
  // and a waiting caller finds it on a later look.
  if ((std::string(Class) == "#32770" || IsQuestionWindow(Window, Class)) && IsWindowVisible(Window)) {
    *reinterpret_cast<HWND*>(Param) = Window;
    return FALSE;
  }
  return TRUE;
}

// The text must match in full, with case and any '&' of the caption. It is cut at 255 bytes, so a
// longer search text finds nothing.
BOOL CALLBACK FindChildByText(HWND Child, LPARAM Param) {
  auto* Search = reinterpret_cast<std::pair<std::string, HWND>*>(Param);
  char Text[256] = {};
  GetWindowTextA(Child, Text, sizeof Text);
  if (Search->first != Text) return TRUE;
  Search->second = Child;
  return FALSE;
}
}  // namespace

HWND DialogOf(DWORD Thread) {
  HWND Found = nullptr;
  EnumThreadWindows(Thread, FindDialogBox, reinterpret_cast<LPARAM>(&Found));
  return Found;
}

HWND WaitForDialogOf(DWORD Thread) {
  for (int Tick = 0; Tick < 100; ++Tick) {
    // Looks before it sleeps, so a box that is already open is returned at once.
    if (HWND Found = DialogOf(Thread)) return Found;
    Sleep(100);
  }
  return nullptr;
}

namespace {
BOOL CALLBACK FindLongestStatic(HWND Child, LPARAM Param) {
  char Class[64] = {}, Text[4096] = {};
  GetClassNameA(Child, Class, sizeof Class);
  // Window class names do not depend on case, so neither does the comparison.
  if (_stricmp(Class, "Static") != 0) return TRUE;
  GetWindowTextA(Child, Text, sizeof Text);
  auto* Longest = reinterpret_cast<std::string*>(Param);
  // Of two texts equally long, the first one met stays.
  if (std::string(Text).size() > Longest->size()) *Longest = Text;
  return TRUE;
}
}  // namespace

std::string DialogText(HWND Box) {
  char Text[4096] = {};
  if (HWND Message = GetDlgItem(Box, 0xFFFF)) {
    GetWindowTextA(Message, Text, sizeof Text);
    return Text;
  }
  std::string Longest;
  EnumChildWindows(Box, FindLongestStatic, reinterpret_cast<LPARAM>(&Longest));
  return Longest;
}

HWND ChildWithText(HWND Parent, const std::string& Text) {
  std::pair<std::string, HWND> Search{Text, nullptr};
  EnumChildWindows(Parent, FindChildByText, reinterpret_cast<LPARAM>(&Search));
  return Search.second;
}

// Copies from the screen and not from the window, so whatever covers the window is in the picture
// too.
void SaveScreenshot(HWND Window, const std::string& Name) {
  const std::string Folder = TestProgramFolder() + "..\\..\\artifacts\\";
  CreateDirectoryA(Folder.c_str(), nullptr);
  const std::string Path = Folder + Name;
  RECT R;
  GetWindowRect(Window, &R);
  const int Width = R.right - R.left, Height = R.bottom - R.top;
  HDC Screen = GetDC(nullptr);
  HDC Memory = CreateCompatibleDC(Screen);
  HBITMAP Bitmap = CreateCompatibleBitmap(Screen, Width, Height);
  HGDIOBJ Saved = SelectObject(Memory, Bitmap);
  BitBlt(Memory, 0, 0, Width, Height, Screen, R.left, R.top, SRCCOPY);
  // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
  // first.
  SelectObject(Memory, Saved);
  BITMAPINFOHEADER Info{sizeof Info, Width, Height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  const DWORD Stride = ((Width * 3 + 3) / 4) * 4;
  std::vector<char> Pixels(Stride * Height);
  GetDIBits(Memory, Bitmap, 0, Height, Pixels.data(), reinterpret_cast<BITMAPINFO*>(&Info), DIB_RGB_COLORS);
  BITMAPFILEHEADER File{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof Info + Pixels.size()), 0, 0,
                        sizeof(BITMAPFILEHEADER) + sizeof Info};
  HANDLE Out = CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD Written = 0;
  WriteFile(Out, &File, sizeof File, &Written, nullptr);
  WriteFile(Out, &Info, sizeof Info, &Written, nullptr);
  WriteFile(Out, Pixels.data(), static_cast<DWORD>(Pixels.size()), &Written, nullptr);
  CloseHandle(Out);
  DeleteObject(Bitmap);
  DeleteDC(Memory);
  ReleaseDC(nullptr, Screen);
}
