// The application object on the Win32 API: the common controls' loading, the window
// classes, the message loop, pending messages and the default error handler; and the
// disabling of other windows while one is modal.
#include <windows.h>
// after windows.h
#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <string>
#include <utility>

#include "Exceptions.h"
#include "Files.h"
#include "Forms.h"
#include "FormsWinShared.h"
#include "SystemErrors.h"

namespace {
// Loads the common controls and registers the classes the windows use. They are loaded
// when the first window is about to be made, not with the program: an unattended export
// never shows one, and the library's start-up connects the process to the desktop (under
// Wine it starts the desktop's process first, a tenth of a second). Only the system
// folder is searched; the manifest's dependency still picks version 6 there. A system
// that cannot restrict the search (Windows 7 without its 2011 loader update) loads the
// system folder's file by its full path.
void InitCommonControlsFromSystem() {
  HMODULE Library = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!Library && GetLastError() == ERROR_INVALID_PARAMETER) {
    wchar_t Folder[MAX_PATH];
    const UINT Length = GetSystemDirectoryW(Folder, MAX_PATH);
    if (Length > 0 && Length < MAX_PATH) {
      Library = LoadLibraryW((std::wstring(Folder, Length) + L"\\comctl32.dll").c_str());
    }
  }
  using TInitCommonControlsEx = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  const auto Init = Library ? reinterpret_cast<TInitCommonControlsEx>(
                                  reinterpret_cast<void*>(GetProcAddress(Library, "InitCommonControlsEx")))
                            : nullptr;
  if (!Init) RaiseLastOSError("Cannot load the common controls");
  const INITCOMMONCONTROLSEX Controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  Init(&Controls);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Application

TApplication& Application() {
  static TApplication Instance;
  return Instance;
}

void RunHandler(const std::function<void()>& Handler) {
  try {
    Handler();
  } catch (const std::exception& Error) {
    Application().HandleException(Error);
  } catch (...) {
    Application().HandleException(Exception("An unknown error occurred"));
  }
}

void TApplication::Initialize() {
  InitCommonControlsFromSystem();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // the shell's folder browser needs COM

  HINSTANCE Instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA Form{};
  Form.cbSize = sizeof Form;
  Form.lpfnWndProc = TForm::WindowProc;
  Form.hInstance = Instance;
  Form.hIcon = LoadIconA(Instance, MAKEINTRESOURCEA(1));
  Form.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  Form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  Form.lpszClassName = FormClassName;
  WNDCLASSEXA Existing{};
  if (!GetClassInfoExA(Instance, FormClassName, &Existing) && !RegisterClassExA(&Form)) {
    RaiseLastOSError("Cannot register the window class");
  }

  WNDCLASSEXA Meter{};
  Meter.cbSize = sizeof Meter;
  Meter.lpfnWndProc = TCvMeter::WindowProc;
  Meter.hInstance = Instance;
  Meter.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  Meter.lpszClassName = MeterClassName;
  if (!GetClassInfoExA(Instance, MeterClassName, &Existing) && !RegisterClassExA(&Meter)) {
    RaiseLastOSError("Cannot register the window class");
  }

  // The program's file name without folder and extension, split by characters (a folder
  // name ending in the byte 0x5C, as 表 does in 932, holds no separator), from the whole
  // path: a path of MAX_PATH characters takes more bytes than that in a double-byte page.
  const std::string Name = FileNameOf(RunningExecutablePath());
  FTitle = Name.substr(0, LastSeparatorOf(Name, "."));
  FTerminated = false;
}

bool TApplication::HandleMessage(MSG& Message) {
  if (Message.message == WM_QUIT) {
    FTerminated = true;
    return false;
  }
  HWND Root = Message.hwnd ? GetAncestor(Message.hwnd, GA_ROOT) : nullptr;
  auto Found = std::find_if(FForms.begin(), FForms.end(), [Root](TForm* F) { return F->Handle() == Root; });
  TForm* Form = Found != FForms.end() ? *Found : nullptr;
  if (!Form || !IsDialogMessageA(Root, &Message)) {
    TranslateMessage(&Message);
    DispatchMessageA(&Message);
  }
  // Keys and clicks move the focus; the default frame follows it (unless the message
  // closed the window).
  const bool MovesFocus = (Message.message >= WM_KEYFIRST && Message.message <= WM_KEYLAST) ||
                          Message.message == WM_LBUTTONUP;
  if (Form && MovesFocus && std::find(FForms.begin(), FForms.end(), Form) != FForms.end()) Form->KeepDefaultFrame();
  return true;
}

void TApplication::Run() {
  if (FMainForm) FMainForm->Show();
  while (!FTerminated) {
    MSG Message;
    BOOL Got = GetMessageA(&Message, nullptr, 0, 0);
    if (Got <= 0) {
      FTerminated = true;
      break;
    }
    HandleMessage(Message);
  }
}

void TApplication::ProcessMessages() {
  MSG Message;
  while (PeekMessageA(&Message, nullptr, 0, 0, PM_REMOVE)) {
    if (!HandleMessage(Message)) break;
  }
}

void TApplication::HandleException(const std::exception& Error) {
  MessageBoxA(ActiveWindow(), Error.what(), FTitle.c_str(), MB_OK | MB_ICONERROR);
}

void TApplication::Terminate() {
  FTerminated = true;
  PostQuitMessage(0);
}

HWND TApplication::ActiveWindow() const {
  HWND Active = GetActiveWindow();
  if (Active) return Active;
  return FMainForm ? FMainForm->Handle() : nullptr;
}

void TApplication::AddForm(TForm* Form) {
  FForms.push_back(Form);
  if (!FMainForm) FMainForm = Form;
}

void TApplication::RemoveForm(TForm* Form) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
  if (FMainForm == Form) FMainForm = nullptr;
}

// ---------------------------------------------------------------------------------------
// Window disabling for modal display

namespace {
struct TDisableContext {
  HWND Keep;
  std::vector<HWND>* Disabled;
};

BOOL CALLBACK CollectEnabledWindow(HWND Window, LPARAM Param) {
  auto* C = reinterpret_cast<TDisableContext*>(Param);
  if (Window != C->Keep && IsWindowVisible(Window) && IsWindowEnabled(Window)) C->Disabled->push_back(Window);
  return TRUE;
}
}  // namespace

TWindowDisabler::TWindowDisabler(HWND Keep) {
  TDisableContext Context{Keep, &FDisabled};
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow, reinterpret_cast<LPARAM>(&Context));
  for (HWND Window : FDisabled) EnableWindow(Window, FALSE);
}

TWindowDisabler::~TWindowDisabler() {
  for (auto It = FDisabled.rbegin(); It != FDisabled.rend(); ++It) {
    if (IsWindow(*It)) EnableWindow(*It, TRUE);
  }
}
