// A stand-in shfolder.dll as someone could plant it next to the program: its
// SHGetFolderPathA and SHGetFolderPathW answer a folder that no real look-up gives.
#include <windows.h>

#include <cstring>
#include <cwchar>

extern "C" __declspec(dllexport) HRESULT WINAPI SHGetFolderPathA(HWND, int, HANDLE, DWORD, LPSTR Path) {
  std::strcpy(Path, "C:\\planted");
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT WINAPI SHGetFolderPathW(HWND, int, HANDLE, DWORD, LPWSTR Path) {
  std::wcscpy(Path, L"C:\\planted");
  return S_OK;
}
