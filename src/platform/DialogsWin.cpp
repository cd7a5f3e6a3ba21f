// Message dialogs on MessageBoxA; folder browsing on SHBrowseForFolderA.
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
// The question with Retry, Ignore and Cancel: a small window of our own, laid out from its
// table like every other window, so that its three buttons lie inside it at any screen
// density (the system's message box offers Retry and Ignore only beside Abort, and a
// relabelled box of another kind placed its buttons outside itself under Wine). Esc and
// the close box answer Cancel; Enter answers Retry, the default.
class TRetryQuestion : public TForm {
public:
  TRetryQuestion(const std::string& Text, const std::string& Caption, TForm* Owner)
      : TForm(Properties(Caption), Owner) {
    TControlProperties Message = ControlAt("Message", ckLabel, 82, 20, 420, 46, Text);
    Message.WordWrap = true;
    TControlProperties Retry = ControlAt("RetryBtn", ckButton, 174, 92, 100, 30, "&Retry");
    Retry.Default = true;
    Retry.TabOrder = 0;
    TControlProperties Ignore = ControlAt("IgnoreBtn", ckButton, 286, 92, 100, 30, "&Ignore");
    Ignore.TabOrder = 1;
    TControlProperties Cancel = ControlAt("CancelBtn", ckButton, 398, 92, 100, 30, "Cancel");
    Cancel.Cancel = true;
    Cancel.TabOrder = 2;
    CreateControls({Message, Retry, Ignore, Cancel});
    Control<TButton>("RetryBtn").OnClick = [this] { Answer(raRetry); };
    Control<TButton>("IgnoreBtn").OnClick = [this] { Answer(raIgnore); };
    Control<TButton>("CancelBtn").OnClick = [this] { Answer(raCancel); };
    OnPaint = [this] { PaintWarningSign(); };
    const int Size = Scale(WarningSignSize);
    FSign = static_cast<HICON>(LoadImageA(nullptr, MAKEINTRESOURCEA(32515) /* the warning sign */, IMAGE_ICON, Size, Size, 0));
  }
  ~TRetryQuestion() override {
    if (FSign) DestroyIcon(FSign);
  }

  // Cancel unless a button answered before the window closed (Esc, the close box).
  TRetryAnswer Result() const { return FAnswer; }

private:
  static constexpr int WarningSignSize = 43;  // 32 pixels at 96 pixels per inch

  static TFormProperties Properties(const std::string& Caption) {
    TFormProperties P;
    P.Name = "RetryQuestion";
    P.Caption = Caption;
    P.BorderStyle = bsDialog;
    P.ClientWidth = 520;
    P.ClientHeight = 140;
    P.FontName = "Tahoma";
    P.FontHeight = 15;
    return P;
  }

  void Answer(TRetryAnswer Value) {
    FAnswer = Value;
    Close();
  }

  void PaintWarningSign() {
    const int Size = Scale(WarningSignSize);
    HDC DC = GetDC(Handle());
    if (FSign) {
      DrawIconEx(DC, Scale(20), Scale(20), FSign, Size, Size, 0, nullptr, DI_NORMAL);
    } else {
      DrawIcon(DC, Scale(20), Scale(20), LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_WARNING)));
    }
    ReleaseDC(Handle(), DC);
  }

  TRetryAnswer FAnswer = raCancel;
  HICON FSign = nullptr;
};
}  // namespace

TRetryAnswer AskRetryIgnoreCancel(const std::string& Text, const std::string& Caption, TForm* Owner) {
  TRetryQuestion Question(Text, Caption, Owner);
  Question.ShowModal();
  return Question.Result();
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
