// Forms on the Win32 API: a window built from its table of properties and controls, laid
// out for the screen's density, with its tab order, modal display and messages.
#include <windows.h>
// after windows.h
#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <string>
#include <utility>

#include "Exceptions.h"
#include "Forms.h"
#include "FormsWinShared.h"
#include "SystemErrors.h"

namespace {
int PixelsPerInchOverride = 0;

int ScreenPixelsPerInch() {
  if (PixelsPerInchOverride > 0) return PixelsPerInchOverride;
  HDC Screen = GetDC(nullptr);
  int Result = GetDeviceCaps(Screen, LOGPIXELSY);
  ReleaseDC(nullptr, Screen);
  return Result > 0 ? Result : 96;
}
}  // namespace

int SetPixelsPerInchOverride(int PixelsPerInch) {
  return std::exchange(PixelsPerInchOverride, PixelsPerInch);
}

// ---------------------------------------------------------------------------------------
// Forms

TForm::TForm(const TFormProperties& Properties, TForm* OwnerForm) : FProperties(Properties) {
  FPixelsPerInch = ScreenPixelsPerInch();
  DWORD Style = WS_CAPTION | WS_CLIPCHILDREN;
  DWORD ExStyle = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;
  if (Properties.BorderStyle == bsDialog) {
    Style |= WS_SYSMENU;
  } else {
    Style |= WS_POPUP;
  }
  if (!OwnerForm) ExStyle |= WS_EX_APPWINDOW;
  if (Properties.StayOnTop) ExStyle |= WS_EX_TOPMOST;

  RECT Frame{0, 0, Scale(Properties.ClientWidth), Scale(Properties.ClientHeight)};
  AdjustWindowRectEx(&Frame, Style, FALSE, ExStyle);
  int Width = Frame.right - Frame.left;
  int Height = Frame.bottom - Frame.top;
  int Left = (GetSystemMetrics(SM_CXSCREEN) - Width) / 2;
  int Top = (GetSystemMetrics(SM_CYSCREEN) - Height) / 2;

  FHandle = CreateWindowExA(ExStyle, FormClassName, Properties.Caption.c_str(), Style, Left, Top, Width, Height,
                            OwnerForm ? OwnerForm->Handle() : nullptr, nullptr, GetModuleHandleA(nullptr), this);
  if (!FHandle) RaiseLastOSError("Cannot create the window \"" + Properties.Caption + "\"");

  FFont.Reset(MakeFont());
  Application().AddForm(this);
}

HFONT TForm::MakeFont() const {
  return CreateFontA(-Scale(FProperties.FontHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     FProperties.FontName.c_str());
}

SIZE TForm::FrameSize() const {
  RECT Frame{0, 0, Scale(FProperties.ClientWidth), Scale(FProperties.ClientHeight)};
  const DWORD Style = static_cast<DWORD>(GetWindowLongPtrA(FHandle, GWL_STYLE));
  const DWORD ExStyle = static_cast<DWORD>(GetWindowLongPtrA(FHandle, GWL_EXSTYLE));
  // The frame of a screen of another density has its own thickness where the system draws
  // it so (Windows 10 1607 and later, per-monitor aware: the window itself is then at the
  // new density); else the frame is the system's. user32 is loaded in every window program.
  const HMODULE User = GetModuleHandleA("user32.dll");
  using TAdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  using TDpiForWindow = UINT(WINAPI*)(HWND);
  const auto AdjustForDpi =
      reinterpret_cast<TAdjustForDpi>(reinterpret_cast<void*>(GetProcAddress(User, "AdjustWindowRectExForDpi")));
  const auto DpiForWindow =
      reinterpret_cast<TDpiForWindow>(reinterpret_cast<void*>(GetProcAddress(User, "GetDpiForWindow")));
  const bool FrameAtThisDensity =
      AdjustForDpi && DpiForWindow && DpiForWindow(FHandle) == static_cast<UINT>(FPixelsPerInch);
  if (!FrameAtThisDensity || !AdjustForDpi(&Frame, Style, FALSE, ExStyle, static_cast<UINT>(FPixelsPerInch))) {
    AdjustWindowRectEx(&Frame, Style, FALSE, ExStyle);
  }
  return SIZE{Frame.right - Frame.left, Frame.bottom - Frame.top};
}

void TForm::ApplyPixelsPerInch(int PixelsPerInch, const RECT* Suggested) {
  if (PixelsPerInch <= 0) return;
  FPixelsPerInch = PixelsPerInch;
  TGdiObject OldFont(FFont.Release());  // in use by the controls until they have the new one
  FFont.Reset(MakeFont());
  for (auto& C : FControls) {
    const TControlProperties& P = C->Properties();
    SetWindowPos(C->Handle(), nullptr, Scale(P.Left), Scale(P.Top), Scale(P.Width), Scale(P.Height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(C->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Get()), FALSE);
    if (P.Kind == ckLabel && P.AutoSize) FitToText(C->Handle(), P.Text);
  }
  RECT Window;
  GetWindowRect(FHandle, &Window);
  const SIZE Frame = FrameSize();
  const POINT At = Suggested ? POINT{Suggested->left, Suggested->top} : POINT{Window.left, Window.top};
  SetWindowPos(FHandle, nullptr, At.x, At.y, Frame.cx, Frame.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  FitWrappedLabels();
  // A label that grew keeps the window centred where it was; at the system's place it
  // stays there.
  if (Suggested) SetWindowPos(FHandle, nullptr, At.x, At.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(FHandle, nullptr, TRUE);
}

TForm::~TForm() {
  Application().RemoveForm(this);
  if (FHandle) {
    SetWindowLongPtrA(FHandle, GWLP_USERDATA, 0);
    for (auto& C : FControls) {
      if (dynamic_cast<TCvMeter*>(C.get())) {
        SetWindowLongPtrA(C->Handle(), GWLP_USERDATA, 0);
      }
    }
    DestroyWindow(FHandle);
  }
}

int TForm::Scale(int DesignValue) const { return MulDiv(DesignValue, FPixelsPerInch, DesignPixelsPerInch); }

// Sizes a label to its one line of text in the form's font.
void TForm::FitToText(HWND Handle, const std::string& Text) const {
  HDC DC = GetDC(Handle);
  HGDIOBJ Saved = SelectObject(DC, FFont.Get());
  RECT Area{0, 0, 0, 0};
  DrawTextA(DC, Text.c_str(), static_cast<int>(Text.size()), &Area, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(DC, Saved);
  ReleaseDC(Handle, DC);
  SetWindowPos(Handle, nullptr, 0, 0, Area.right, Area.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::unique_ptr<TControl> TForm::CreateControl(const TControlProperties& P, int Id) {
  const char* ClassName = "STATIC";
  DWORD Style = WS_CHILD | (P.Visible ? WS_VISIBLE : 0);
  DWORD ExStyle = 0;
  switch (P.Kind) {
    case ckLabel:
      Style |= (P.WordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
      if (P.PathEllipsis) Style |= SS_PATHELLIPSIS | SS_NOPREFIX;
      break;
    case ckEdit:
      ClassName = "EDIT";
      Style |= ES_LEFT | ES_AUTOHSCROLL;
      ExStyle |= WS_EX_CLIENTEDGE;
      break;
    case ckButton:
      ClassName = "BUTTON";
      Style |= P.Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
      break;
    case ckSpeedButton:
      ClassName = "BUTTON";
      Style |= BS_OWNERDRAW;
      break;
    case ckMeter:
      ClassName = MeterClassName;
      ExStyle |= WS_EX_STATICEDGE;  // the single 3-D border
      break;
    case ckCustom:
      ClassName = P.CustomClass.c_str();
      break;
  }
  if (P.TabOrder >= 0) Style |= WS_TABSTOP;
  if (!P.Enabled) Style |= WS_DISABLED;
  HWND Handle = CreateWindowExA(ExStyle, ClassName, P.Text.c_str(), Style, Scale(P.Left), Scale(P.Top), Scale(P.Width),
                                Scale(P.Height), FHandle, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)),
                                GetModuleHandleA(nullptr), nullptr);
  if (!Handle) RaiseLastOSError("Cannot create the control " + P.Name);
  SendMessageA(Handle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Get()), FALSE);
  if (P.Kind == ckLabel && P.AutoSize) FitToText(Handle, P.Text);
  switch (P.Kind) {
    case ckLabel: return std::make_unique<TLabel>(*this, P, Handle, Id);
    case ckEdit: return std::make_unique<TEdit>(*this, P, Handle, Id);
    case ckButton: return std::make_unique<TButton>(*this, P, Handle, Id);
    case ckSpeedButton: return std::make_unique<TSpeedButton>(*this, P, Handle, Id);
    case ckMeter: return std::make_unique<TCvMeter>(*this, P, Handle, Id);
    case ckCustom: break;
  }
  return std::make_unique<TControl>(*this, P, Handle, Id);
}

void TForm::CreateControls(const std::vector<TControlProperties>& Controls) {
  for (const TControlProperties& P : Controls) {
    FControls.push_back(CreateControl(P, FirstControlId + static_cast<int>(FControls.size())));
  }
  FitWrappedLabels();
  ApplyTabOrder();
  AddToolTips();
}

// One tooltip window for the form shows each control's hint while the mouse rests on it.
void TForm::AddToolTips() {
  for (auto& C : FControls) {
    if (C->Properties().Hint.empty()) continue;
    if (!FToolTips) {
      FToolTips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, FHandle, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
      if (!FToolTips) return;  // the controls work without their tooltips
    }
    TOOLINFOA Tool{};
    Tool.cbSize = sizeof Tool;
    Tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    Tool.hwnd = FHandle;
    Tool.uId = reinterpret_cast<UINT_PTR>(C->Handle());
    Tool.lpszText = const_cast<char*>(C->Properties().Hint.c_str());
    SendMessageA(FToolTips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&Tool));
  }
}

// A wrapping label gets the height its text needs in the form's font at this resolution,
// which at high densities can be more lines than the scaled design height holds (never
// less than that height); what lies below it moves down, and the window grows with it.
void TForm::FitWrappedLabels() {
  for (auto& C : FControls) {
    if (C->Properties().Kind != ckLabel || !C->Properties().WordWrap) continue;
    RECT Area;
    GetClientRect(C->Handle(), &Area);
    RECT Needed{0, 0, Area.right, 0};
    HDC DC = GetDC(C->Handle());
    HGDIOBJ Saved = SelectObject(DC, FFont.Get());
    const std::string& Text = C->Properties().Text;
    DrawTextA(DC, Text.c_str(), static_cast<int>(Text.size()), &Needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(DC, Saved);
    ReleaseDC(C->Handle(), DC);
    const int Delta = Needed.bottom - Area.bottom;
    if (Delta <= 0) continue;
    RECT Frame;
    GetWindowRect(C->Handle(), &Frame);
    MapWindowPoints(nullptr, FHandle, reinterpret_cast<POINT*>(&Frame), 2);
    SetWindowPos(C->Handle(), nullptr, 0, 0, Frame.right - Frame.left, Frame.bottom - Frame.top + Delta,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GrowBelow(Frame.bottom, Delta);
  }
}

// Moves every control that starts at or below Bottom down by Delta and makes the window
// Delta taller, keeping it centred.
void TForm::GrowBelow(int Bottom, int Delta) {
  for (auto& C : FControls) {
    RECT Frame;
    GetWindowRect(C->Handle(), &Frame);
    MapWindowPoints(nullptr, FHandle, reinterpret_cast<POINT*>(&Frame), 2);
    if (Frame.top < Bottom) continue;
    SetWindowPos(C->Handle(), nullptr, Frame.left, Frame.top + Delta, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT Window;
  GetWindowRect(FHandle, &Window);
  SetWindowPos(FHandle, nullptr, Window.left, Window.top - Delta / 2, Window.right - Window.left,
               Window.bottom - Window.top + Delta, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Windows moves the focus through tab stops in window order: put them in tab order. A
// screen reader names a control by the label right before it in that order, so each label
// that names a control (LabelFor) goes just before it; a label takes no focus, so the tab
// order stays as it is.
void TForm::ApplyTabOrder() {
  std::vector<TControl*> Stops;
  for (auto& C : FControls) {
    if (C->Properties().TabOrder >= 0) Stops.push_back(C.get());
  }
  std::stable_sort(Stops.begin(), Stops.end(), [](TControl* A, TControl* B) {
    return A->Properties().TabOrder < B->Properties().TabOrder;
  });
  HWND After = HWND_TOP;
  auto PlaceNext = [&After](TControl* C) {
    SetWindowPos(C->Handle(), After, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    After = C->Handle();
  };
  for (TControl* Stop : Stops) {
    for (auto& C : FControls) {
      if (C->Properties().Kind == ckLabel && C->Properties().LabelFor == Stop->Name()) PlaceNext(C.get());
    }
    PlaceNext(Stop);
  }
}

void TForm::FocusFirstControl() {
  if (FLastFocus && IsWindow(FLastFocus) && IsWindowEnabled(FLastFocus)) {
    SetFocus(FLastFocus);
    return;
  }
  HWND First = GetNextDlgTabItem(FHandle, nullptr, FALSE);
  if (First) SetFocus(First);
}

void TForm::FocusFirstTabStop() {
  HWND First = GetNextDlgTabItem(FHandle, nullptr, FALSE);
  if (First) SetFocus(First);
  KeepDefaultFrame();
}

// As dialog boxes do: the push button with the focus shows the default frame (Enter
// presses it); with the focus on a speed button, which Enter presses too, no button shows
// it; with the focus anywhere else the default button shows it.
void TForm::KeepDefaultFrame() {
  TButton* Framed = FocusedSpeedButton() ? nullptr : DefaultButton();
  const HWND Focus = GetFocus();
  for (auto& C : FControls) {
    if (C->Handle() == Focus && C->Properties().Kind == ckButton) Framed = dynamic_cast<TButton*>(C.get());
  }
  for (auto& C : FControls) {
    if (C->Properties().Kind != ckButton) continue;
    const LONG_PTR Type = GetWindowLongPtrA(C->Handle(), GWL_STYLE) & BS_TYPEMASK;
    const LONG_PTR Wanted = C.get() == Framed ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    if (Type != Wanted) SendMessageA(C->Handle(), BM_SETSTYLE, static_cast<WPARAM>(Wanted), TRUE);
  }
}

TControl* TForm::FindControl(const std::string& Name) const {
  for (auto& C : FControls) {
    if (C->Name() == Name) return C.get();
  }
  throw Exception("The window " + FProperties.Name + " has no control " + Name);
}

TControl* TForm::FindControl(int Id) const {
  for (auto& C : FControls) {
    if (C->Id() == Id) return C.get();
  }
  return nullptr;
}

TButton* TForm::DefaultButton() const {
  for (auto& C : FControls) {
    if (C->Properties().Default) return dynamic_cast<TButton*>(C.get());
  }
  return nullptr;
}

TControl* TForm::FocusedSpeedButton() const {
  const HWND Focus = GetFocus();
  for (auto& C : FControls) {
    if (C->Handle() == Focus && C->Properties().Kind == ckSpeedButton) return C.get();
  }
  return nullptr;
}

TButton* TForm::CancelButton() const {
  for (auto& C : FControls) {
    if (C->Properties().Cancel) return dynamic_cast<TButton*>(C.get());
  }
  return nullptr;
}

void TForm::Show() {
  ShowWindow(FHandle, SW_SHOW);
  SetForegroundWindow(FHandle);
  UpdateWindow(FHandle);
  FocusFirstControl();
}

int TForm::ShowModal() {
  FModal = true;
  FModalResult = 0;
  {
    TWindowDisabler Others(FHandle);
    Show();
    while (FModalResult == 0 && !Application().Terminated()) {
      MSG Message;
      BOOL Got = GetMessageA(&Message, nullptr, 0, 0);
      if (Got <= 0) {
        // WM_QUIT (or a failure) ends the modal display; the outer loop must see it too.
        PostQuitMessage(static_cast<int>(Message.wParam));
        break;
      }
      Application().HandleMessage(Message);
    }
  }
  ShowWindow(FHandle, SW_HIDE);
  FModal = false;
  return FModalResult;
}

void TForm::Close() {
  if (FModal) {
    FModalResult = IDCANCEL;
    // A message sent from another thread (a click by another program) is handled inside
    // GetMessage, which returns only for a posted one: wake the modal loop to see the end.
    PostMessageA(FHandle, WM_NULL, 0, 0);
    return;
  }
  ShowWindow(FHandle, SW_HIDE);
  if (Application().MainForm() == this) Application().Terminate();
}

void TForm::Repaint() {
  RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TForm::Command(WORD Id, WORD Code) {
  if (TControl* C = FindControl(Id)) {
    C->Notify(Code);
    return;
  }
  // Enter and Esc as the dialog manager reports them.
  if (Id == IDOK) {
    if (TButton* B = DefaultButton()) B->Click();
  } else if (Id == IDCANCEL) {
    if (TButton* B = CancelButton()) B->Click();
  }
}

LRESULT TForm::HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam) {
  switch (Message) {
    case WM_PAINT: {
      // A paint that arrives while a handler is still painting (the handler processes
      // messages) validates its region here and returns through the handler's own guard.
      PAINTSTRUCT Paint;
      BeginPaint(FHandle, &Paint);
      if (OnPaint) RunHandler(OnPaint);
      EndPaint(FHandle, &Paint);
      return 0;
    }
    case WM_COMMAND:
      Command(LOWORD(WParam), HIWORD(WParam));
      return 0;
    case WM_DRAWITEM: {
      const auto* Item = reinterpret_cast<const DRAWITEMSTRUCT*>(LParam);
      if (auto* Button = dynamic_cast<TSpeedButton*>(FindControl(static_cast<int>(Item->CtlID)))) {
        Button->Paint(*Item);
        return TRUE;
      }
      break;
    }
    case DM_GETDEFID:
      // Enter presses the button it is asked for: a speed button with the focus (drawn by
      // the program, the dialog manager does not count it as a push button), else the
      // default button.
      if (TControl* Speed = FocusedSpeedButton()) return MAKELRESULT(Speed->Id(), DC_HASDEFID);
      if (TButton* B = DefaultButton()) return MAKELRESULT(B->Id(), DC_HASDEFID);
      return 0;
    case WM_CTLCOLORSTATIC: {
      TControl* C = FindControl(GetDlgCtrlID(reinterpret_cast<HWND>(LParam)));
      if (C && C->Properties().Kind == ckLabel) {
        HDC DC = reinterpret_cast<HDC>(WParam);
        SetTextColor(DC, GetSysColor(COLOR_WINDOWTEXT));
        if (C->Properties().Transparent) SetBkMode(DC, TRANSPARENT);
        SetBkColor(DC, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      }
      break;
    }
    case WM_ACTIVATE:
      if (LOWORD(WParam) == WA_INACTIVE) {
        HWND Focus = GetFocus();
        if (Focus && IsChild(FHandle, Focus)) FLastFocus = Focus;
      } else {
        FocusFirstControl();
      }
      return 0;
    case WM_CLOSE:
      RunHandler([this] { Close(); });
      return 0;
    case WM_DPICHANGED:
      // Moved to a screen of another density: laid out for it, sharp, not stretched.
      ApplyPixelsPerInch(HIWORD(WParam), reinterpret_cast<const RECT*>(LParam));
      return 0;
    default:
      break;
  }
  return DefWindowProcA(FHandle, Message, WParam, LParam);
}

LRESULT CALLBACK TForm::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_NCCREATE) {
    auto* Create = reinterpret_cast<CREATESTRUCTA*>(LParam);
    auto* Self = static_cast<TForm*>(Create->lpCreateParams);
    Self->FHandle = Window;
    SetWindowLongPtrA(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Self));
  }
  TForm* Self = WindowOwner<TForm>(Window);
  if (!Self) return DefWindowProcA(Window, Message, WParam, LParam);
  return Self->HandleMessage(Message, WParam, LParam);
}
