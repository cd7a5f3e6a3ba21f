// A stand-in shfolder.dll as someone could plant it next to the program: its
// SHGetFolderPathA answers a folder that no real look-up gives.
#include <windows.h>

#include <cstring>

extern "C" __declspec(dllexport) HRESULT WINAPI SHGetFolderPathA(HWND, int, HANDLE, DWORD, LPSTR Path) {
  std::strcpy(Path, "C:\\planted");
  return S_OK;
}
