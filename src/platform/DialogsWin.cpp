// Message dialog on MessageBoxA; folder browsing on SHBrowseForFolderA.
#include <windows.h>
// after windows.h
#include <shlobj.h>

#include <vector>

#include "Dialogs.h"
#include "Files.h"
#include "Forms.h"

void ShowMessageDialog(const std::string& Text) {
  MessageBoxA(Application().ActiveWindow(), Text.c_str(), Application().Title().c_str(), MB_OK | MB_ICONINFORMATION);
}

void ShowWarningDialog(const std::string& Text) {
  MessageBoxA(Application().ActiveWindow(), Text.c_str(), Application().Title().c_str(), MB_OK | MB_ICONWARNING);
}

namespace {
// Selects the initial folder once the dialog is ready.
int CALLBACK SelectInitialFolder(HWND Dialog, UINT Message, LPARAM /*Param*/, LPARAM Data) {
  if (Message == BFFM_INITIALIZED) SendMessageA(Dialog, BFFM_SETSELECTIONA, TRUE, Data);
  return 0;
}

// Restores the process's error mode on every path out.
class TCriticalErrorsFail {
public:
  TCriticalErrorsFail() : FSaved(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
  ~TCriticalErrorsFail() { SetErrorMode(FSaved); }

private:
  UINT FSaved;
};

// The shell's item identifier for Root, or null for the whole namespace.
LPITEMIDLIST ParseRoot(const std::string& Root) {
  if (Root.empty()) return nullptr;
  IShellFolder* Desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&Desktop)) || !Desktop) return nullptr;
  std::vector<wchar_t> Wide(Root.size() + 1);
  MultiByteToWideChar(CP_ACP, 0, Root.c_str(), -1, Wide.data(), static_cast<int>(Wide.size()));
  LPITEMIDLIST Item = nullptr;
  ULONG Eaten = 0;
  if (FAILED(Desktop->ParseDisplayName(nullptr, nullptr, Wide.data(), &Eaten, &Item, nullptr))) Item = nullptr;
  Desktop->Release();
  return Item;
}
}  // namespace

bool SelectDirectory(const std::string& Caption, const std::string& Root, std::string& Directory) {
  IMalloc* ShellMalloc = nullptr;
  if (FAILED(SHGetMalloc(&ShellMalloc)) || !ShellMalloc) return false;
  char* DisplayName = static_cast<char*>(ShellMalloc->Alloc(MAX_PATH));
  if (!DisplayName) {
    ShellMalloc->Release();
    return false;
  }
  LPITEMIDLIST RootItem = ParseRoot(Root);
  const std::string Initial = Directory;

  BROWSEINFOA Browse{};
  HWND Owner = Application().ActiveWindow();
  Browse.hwndOwner = Owner;
  Browse.pidlRoot = RootItem;
  Browse.pszDisplayName = DisplayName;
  Browse.lpszTitle = Caption.c_str();
  Browse.ulFlags = BIF_RETURNONLYFSDIRS;
  if (!Initial.empty() && DirectoryExists(Initial)) {
    Browse.lpfn = SelectInitialFolder;
    Browse.lParam = reinterpret_cast<LPARAM>(Initial.c_str());
  }

  LPITEMIDLIST Chosen = nullptr;
  {
    TWindowDisabler Others(Owner);
    TCriticalErrorsFail ErrorMode;
    Chosen = SHBrowseForFolderA(&Browse);
  }
  bool Result = false;
  if (Chosen) {
    char Path[MAX_PATH] = {};
    if (SHGetPathFromIDListA(Chosen, Path)) {
      Directory = Path;
      Result = true;
    }
    ShellMalloc->Free(Chosen);
  }
  if (RootItem) ShellMalloc->Free(RootItem);
  ShellMalloc->Free(DisplayName);
  ShellMalloc->Release();
  return Result;
}
