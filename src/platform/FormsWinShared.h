// What the Win32 side of the forms layer shares between its files (controls, forms, the
// application object): the window classes, the first control id, and the window's owner.
#pragma once

#include <windows.h>

inline constexpr const char* FormClassName = "QvForm";
inline constexpr const char* MeterClassName = "QvMeter";
inline constexpr int FirstControlId = 100;  // clear of IDOK and IDCANCEL, which the dialog keys send

template <typename T>
inline T* WindowOwner(HWND Window) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(Window, GWLP_USERDATA));
}

// Paint and background messages of a control that draws all of itself; true when handled.
template <typename F>
inline bool HandleSelfPaint(HWND Window, UINT Message, F Paint, LRESULT& Result) {
  if (Message == WM_ERASEBKGND) {
    Result = 1;  // the paint covers every pixel: erasing first would only flicker
    return true;
  }
  if (Message != WM_PAINT) return false;
  PAINTSTRUCT Paints;
  HDC DC = BeginPaint(Window, &Paints);
  Paint(DC);
  EndPaint(Window, &Paints);
  Result = 0;
  return true;
}
