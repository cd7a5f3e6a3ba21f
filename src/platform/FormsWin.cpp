// Windows, controls and the application object on the Win32 API.
#include <windows.h>
// after windows.h
#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <string>
#include <utility>

#include "Exceptions.h"
#include "Forms.h"
#include "SystemErrors.h"

namespace {
const char* const FormClassName = "QvForm";
const char* const MeterClassName = "QvMeter";
const int FirstControlId = 100;  // clear of IDOK and IDCANCEL, which the dialog keys send

template <typename T>
T* WindowOwner(HWND Window) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(Window, GWLP_USERDATA));
}

// Paint and background messages of a control that draws all of itself; true when handled.
template <typename F>
bool HandleSelfPaint(HWND Window, UINT Message, F Paint, LRESULT& Result) {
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
// Controls

TControlProperties ControlAt(const std::string& Name, TControlKind Kind, int Left, int Top, int Width, int Height,
                             const std::string& Text) {
  TControlProperties P;
  P.Name = Name;
  P.Kind = Kind;
  P.Left = Left, P.Top = Top, P.Width = Width, P.Height = Height;
  P.Text = Text;
  return P;
}

TControl::TControl(TForm& Owner, const TControlProperties& Properties, HWND Handle, int Id)
    : FOwner(Owner), FProperties(Properties), FHandle(Handle), FId(Id) {}

bool TControl::Enabled() const { return IsWindowEnabled(FHandle) != FALSE; }

void TControl::SetEnabled(bool Value) {
  const bool HadFocus = GetFocus() == FHandle;
  EnableWindow(FHandle, Value ? TRUE : FALSE);
  InvalidateRect(FHandle, nullptr, TRUE);
  // A disabled control keeps no focus, and a window without one ignores Tab and Esc: the
  // first control in tab order takes it over.
  if (!Value && HadFocus) FOwner.FocusFirstTabStop();
}

std::string TControl::Text() const {
  int Length = GetWindowTextLengthA(FHandle);
  std::string Result(static_cast<size_t>(Length) + 1, '\0');
  int Copied = GetWindowTextA(FHandle, Result.data(), Length + 1);
  Result.resize(static_cast<size_t>(std::max(Copied, 0)));
  return Result;
}

bool TControl::Visible() const { return IsWindowVisible(FHandle) != FALSE; }

void TControl::SetVisible(bool Value) { ShowWindow(FHandle, Value ? SW_SHOWNA : SW_HIDE); }

void TControl::SetText(const std::string& Value) { SetWindowTextA(FHandle, Value.c_str()); }

void TEdit::Notify(WORD Code) {
  if (Code == EN_CHANGE && OnChange) RunHandler(OnChange);
}

void TButton::Click() {
  if (Enabled() && OnClick) RunHandler(OnClick);
}

void TButton::Notify(WORD Code) {
  if (Code == BN_CLICKED) Click();
}

void TSpeedButton::SetDown(bool Value) {
  if (FDown == Value) return;
  FDown = Value;
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TSpeedButton::Click() {
  if (!Enabled()) return;
  if (Properties().GroupIndex != 0) SetDown(!(FDown && Properties().AllowAllUp));
  if (OnClick) RunHandler(OnClick);
}

void TSpeedButton::Notify(WORD Code) {
  if (Code == BN_CLICKED) Click();
}

void TSpeedButton::Paint(const DRAWITEMSTRUCT& Item) {
  HDC DC = Item.hDC;
  RECT Area = Item.rcItem;
  const bool Pushed = FDown || (Item.itemState & ODS_SELECTED) != 0;
  DrawFrameControl(DC, &Area, DFC_BUTTON, DFCS_BUTTONPUSH | (Pushed ? DFCS_PUSHED : 0));
  const bool Enabled = (Item.itemState & ODS_DISABLED) == 0;

  const TGlyph& Glyph = Properties().Glyph;
  const int Shift = Pushed ? 1 : 0;
  if (Glyph.Rows.empty()) {
    RECT Text{Area.left + Shift, Area.top + Shift, Area.right + Shift, Area.bottom + Shift};
    SetBkMode(DC, TRANSPARENT);
    SetTextColor(DC, GetSysColor(Enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextA(DC, Properties().Text.c_str(), -1, &Text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  } else {
    // Each pixel of the picture becomes a block of the screen's pixels: the picture is
    // drawn at 96 pixels per inch and grows with the density, as the button does.
    const int Density = Owner().PixelsPerInch();
    const int Rows = static_cast<int>(Glyph.Rows.size());
    const int Columns = static_cast<int>(Glyph.Rows[0].size());
    const int X0 = (Area.left + Area.right - MulDiv(Columns, Density, 96)) / 2 + Shift;
    const int Y0 = (Area.top + Area.bottom - MulDiv(Rows, Density, 96)) / 2 + Shift;
    const char Transparent = Glyph.Rows.back().empty() ? ' ' : Glyph.Rows.back()[0];
    for (int Y = 0; Y < Rows; ++Y) {
      const std::string& Row = Glyph.Rows[static_cast<size_t>(Y)];
      for (int X = 0; X < static_cast<int>(Row.size()); ++X) {
        const char Pixel = Row[static_cast<size_t>(X)];
        if (Pixel == Transparent) continue;
        auto Entry = std::find_if(Glyph.Palette.begin(), Glyph.Palette.end(),
                                  [Pixel](const auto& P) { return P.first == Pixel; });
        if (Entry == Glyph.Palette.end()) continue;
        const RECT Block{X0 + MulDiv(X, Density, 96), Y0 + MulDiv(Y, Density, 96), X0 + MulDiv(X + 1, Density, 96),
                         Y0 + MulDiv(Y + 1, Density, 96)};
        SetBkColor(DC, Enabled ? Entry->second : GetSysColor(COLOR_GRAYTEXT));
        ExtTextOutA(DC, 0, 0, ETO_OPAQUE, &Block, nullptr, 0, nullptr);  // fills Block with that colour
      }
    }
  }
  if (Item.itemState & ODS_FOCUS) {
    const int Inset = MulDiv(3, Owner().PixelsPerInch(), 96);
    RECT Focus{Area.left + Inset, Area.top + Inset, Area.right - Inset, Area.bottom - Inset};
    DrawFocusRect(DC, &Focus);
  }
}

TCvMeter::TCvMeter(TForm& Owner, const TControlProperties& Properties, HWND Handle, int Id)
    : TControl(Owner, Properties, Handle, Id) {
  SetWindowLongPtrA(Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void TCvMeter::SetProgress(int32_t Value) {
  if (Value == FProgress) return;
  FProgress = Value >= 100 ? 0 : Value;
  InvalidateRect(Handle(), nullptr, FALSE);
  UpdateWindow(Handle());
  Application().ProcessMessages();
}

void TCvMeter::Paint(HDC DC) {
  RECT Area;
  GetClientRect(Handle(), &Area);
  const int Width = Area.right - Area.left;
  const int Filled = FProgress <= 0 ? 0 : MulDiv(Width, FProgress, 100);
  RECT Done{Area.left, Area.top, Area.left + Filled, Area.bottom};
  RECT Left{Area.left + Filled, Area.top, Area.right, Area.bottom};
  HBRUSH Navy = CreateSolidBrush(RGB(0, 0, 128));
  FillRect(DC, &Done, Navy);
  DeleteObject(Navy);
  FillRect(DC, &Left, GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT CALLBACK TCvMeter::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  TCvMeter* Self = WindowOwner<TCvMeter>(Window);
  if (!Self) return DefWindowProcA(Window, Message, WParam, LParam);
  LRESULT Result = 0;
  if (HandleSelfPaint(Window, Message, [Self](HDC DC) { Self->Paint(DC); }, Result)) return Result;
  return DefWindowProcA(Window, Message, WParam, LParam);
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

  FFont.Reset(CreateFontA(-Scale(Properties.FontHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          Properties.FontName.c_str()));
  Application().AddForm(this);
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

// Windows moves the focus through tab stops in window order: put them in tab order.
void TForm::ApplyTabOrder() {
  std::vector<TControl*> Stops;
  for (auto& C : FControls) {
    if (C->Properties().TabOrder >= 0) Stops.push_back(C.get());
  }
  std::stable_sort(Stops.begin(), Stops.end(), [](TControl* A, TControl* B) {
    return A->Properties().TabOrder < B->Properties().TabOrder;
  });
  HWND After = HWND_TOP;
  for (TControl* C : Stops) {
    SetWindowPos(C->Handle(), After, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    After = C->Handle();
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

  char Path[MAX_PATH] = {};
  DWORD Length = GetModuleFileNameA(nullptr, Path, MAX_PATH);
  std::string Name(Path, Length);
  Name = Name.substr(Name.find_last_of('\\') + 1);
  FTitle = Name.substr(0, Name.find_last_of('.'));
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
