// Message dialogs on MessageBoxA; folder browsing on SHBrowseForFolderA.
#include <windows.h>
// after windows.h
#include <shlobj.h>

#include <algorithm>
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
// The system's message box offers Retry and Ignore only beside Abort, which is no Cancel:
// Esc and the close box do nothing there. Its Cancel, Try Again and Continue box answers
// Esc and the close box with Cancel; this hook, on the asking thread while the box is
// shown, relabels Try Again and Continue as Retry and Ignore when the box first becomes
// active and puts the buttons in the order Retry, Ignore, Cancel, tab order included.
class TRetryIgnoreCancelLabels {
public:
  TRetryIgnoreCancelLabels() {
    Current = this;
    FHook = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
  }
  ~TRetryIgnoreCancelLabels() {
    if (FHook) UnhookWindowsHookEx(FHook);
    Current = nullptr;
  }
  TRetryIgnoreCancelLabels(const TRetryIgnoreCancelLabels&) = delete;
  TRetryIgnoreCancelLabels& operator=(const TRetryIgnoreCancelLabels&) = delete;

private:
  static LRESULT CALLBACK Hook(int Code, WPARAM WParam, LPARAM LParam) {
    TRetryIgnoreCancelLabels* Self = Current;
    if (Code == HCBT_ACTIVATE && Self && !Self->FDone) Self->FDone = Relabel(reinterpret_cast<HWND>(WParam));
    return CallNextHookEx(Self ? Self->FHook : nullptr, Code, WParam, LParam);
  }

  // False when Box is not the message box (another window of the thread became active).
  static bool Relabel(HWND Box) {
    const HWND Buttons[] = {GetDlgItem(Box, IDTRYAGAIN), GetDlgItem(Box, IDCONTINUE), GetDlgItem(Box, IDCANCEL)};
    if (!Buttons[0] || !Buttons[1] || !Buttons[2]) return false;
    SetWindowTextA(Buttons[0], "&Retry");
    SetWindowTextA(Buttons[1], "&Ignore");
    // The three places from left to right, taken by the buttons in their new order.
    POINT Places[3];
    for (int I = 0; I < 3; ++I) {
      RECT Frame;
      GetWindowRect(Buttons[I], &Frame);
      Places[I] = {Frame.left, Frame.top};
      ScreenToClient(Box, &Places[I]);
    }
    std::sort(std::begin(Places), std::end(Places), [](const POINT& A, const POINT& B) { return A.x < B.x; });
    for (int I = 0; I < 3; ++I) {
      // Each goes last among the box's windows: Tab then visits them in this order too.
      SetWindowPos(Buttons[I], HWND_BOTTOM, Places[I].x, Places[I].y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return true;
  }

  static thread_local TRetryIgnoreCancelLabels* Current;
  HHOOK FHook = nullptr;
  bool FDone = false;
};

thread_local TRetryIgnoreCancelLabels* TRetryIgnoreCancelLabels::Current = nullptr;
}  // namespace

TRetryAnswer AskRetryIgnoreCancel(const std::string& Text) {
  int Answer;
  {
    TRetryIgnoreCancelLabels Labels;
    // The second button, Try Again, becomes Retry: the default.
    Answer = MessageBoxA(Application().ActiveWindow(), Text.c_str(), Application().Title().c_str(),
                         MB_CANCELTRYCONTINUE | MB_ICONWARNING | MB_DEFBUTTON2);
  }
  switch (Answer) {
    case IDTRYAGAIN: return raRetry;
    case IDCONTINUE: return raIgnore;
    default: return raCancel;  // Cancel, Esc, the close box, or no box at all
  }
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
