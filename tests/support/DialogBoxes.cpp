#include "DialogBoxes.h"

#include <utility>

namespace {
BOOL CALLBACK FindDialogBox(HWND Window, LPARAM Param) {
  char Class[64] = {};
  GetClassNameA(Window, Class, sizeof Class);
  if (std::string(Class) == "#32770" && IsWindowVisible(Window)) {
    *reinterpret_cast<HWND*>(Param) = Window;
    return FALSE;
  }
  return TRUE;
}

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
    if (HWND Found = DialogOf(Thread)) return Found;
    Sleep(100);
  }
  return nullptr;
}

HWND ChildWithText(HWND Parent, const std::string& Text) {
  std::pair<std::string, HWND> Search{Text, nullptr};
  EnumChildWindows(Parent, FindChildByText, reinterpret_cast<LPARAM>(&Search));
  return Search.second;
}
