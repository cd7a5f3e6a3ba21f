// The controls of the forms on the Win32 API: static text, edit box, buttons, the toggle
// speed button and the meter.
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

// Whether the control has the focus is asked before EnableWindow, because disabling it can take
// the focus away and GetFocus would then no longer answer this handle.
void TControl::SetEnabled(bool Value) {
  const bool HadFocus = GetFocus() == FHandle;
  EnableWindow(FHandle, Value ? TRUE : FALSE);
  InvalidateRect(FHandle, nullptr, TRUE);
  // A disabled control keeps no focus, and a window without one ignores Tab and Esc: the
  // first control in tab order takes it over.
  if (!Value && HadFocus) FOwner.FocusFirstTabStop();
}

std::string TControl::Text() const {
  // The length excludes the terminating null and may exceed the real one, so the buffer gets one
  // byte more and is then cut to what was copied: "Save" needs 5 bytes and ends as 4.
  int Length = GetWindowTextLengthA(FHandle);
  std::string Result(static_cast<size_t>(Length) + 1, '\0');
  int Copied = GetWindowTextA(FHandle, Result.data(), Length + 1);
  Result.resize(static_cast<size_t>(std::max(Copied, 0)));
  return Result;
}

// False also while a parent window is hidden, even after SetVisible(true).
bool TControl::Visible() const { return IsWindowVisible(FHandle) != FALSE; }

// SW_SHOWNA shows the control without activating it.
void TControl::SetVisible(bool Value) { ShowWindow(FHandle, Value ? SW_SHOWNA : SW_HIDE); }

void TControl::SetText(const std::string& Value) { SetWindowTextA(FHandle, Value.c_str()); }

void TEdit::Notify(WORD Code) {
  if (Code == EN_CHANGE && OnChange) RunHandler(OnChange);
}

// Enabled is tested here too, so a click made by code obeys it like one made by the user.
void TButton::Click() {
  if (Enabled() && OnClick) RunHandler(OnClick);
}

void TButton::Notify(WORD Code) {
  if (Code == BN_CLICKED) Click();
}

// Only repaints on a change and never runs OnClick.
void TSpeedButton::SetDown(bool Value) {
  if (FDown == Value) return;
  FDown = Value;
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TSpeedButton::Click() {
  if (!Enabled()) return;
  // With GroupIndex 0 the button never stays down. Otherwise a click presses a raised button, and
  // raises a pressed one only with AllowAllUp. The state changes before OnClick, so the handler
  // sees the new one.
  if (Properties().GroupIndex != 0) SetDown(!(FDown && Properties().AllowAllUp));
  if (OnClick) RunHandler(OnClick);
}

void TSpeedButton::Notify(WORD Code) {
  if (Code == BN_CLICKED) Click();
}

void TSpeedButton::Paint(const DRAWITEMSTRUCT& Item) {
  HDC DC = Item.hDC;
  RECT Area = Item.rcItem;
  // Looks pushed while it is down or while the user holds it.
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
    // The first row's width only centres the picture; each row is drawn to its own length.
    const int Columns = static_cast<int>(Glyph.Rows[0].size());
    const int X0 = (Area.left + Area.right - MulDiv(Columns, Density, 96)) / 2 + Shift;
    const int Y0 = (Area.top + Area.bottom - MulDiv(Rows, Density, 96)) / 2 + Shift;
    // The bottom left pixel names the transparent character, or a space when the last row is
    // empty.
    const char Transparent = Glyph.Rows.back().empty() ? ' ' : Glyph.Rows.back()[0];
    for (int Y = 0; Y < Rows; ++Y) {
      const std::string& Row = Glyph.Rows[static_cast<size_t>(Y)];
      for (int X = 0; X < static_cast<int>(Row.size()); ++X) {
        const char Pixel = Row[static_cast<size_t>(X)];
        if (Pixel == Transparent) continue;
        auto Entry = std::find_if(Glyph.Palette.begin(), Glyph.Palette.end(),
                                  [Pixel](const auto& P) { return P.first == Pixel; });
        // A character without a palette entry leaves the button's face showing.
        if (Entry == Glyph.Palette.end()) continue;
        // Both edges are scaled from the picture's origin, so neighbouring blocks share an edge
        // and leave no gap: at 120 pixels per inch the edges 0, 1, 2, 3, 4 fall on 0, 1, 3, 4, 5.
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

// The window keeps a plain pointer to this object, so the meter must stay at its address while
// messages can reach it.
TCvMeter::TCvMeter(TForm& Owner, const TControlProperties& Properties, HWND Handle, int Id)
    : TControl(Owner, Properties, Handle, Id) {
  SetWindowLongPtrA(Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// A value of 100 or more is stored as 0, so a finished meter turns empty: 99 fills 99 percent, 100
// clears it. UpdateWindow paints at once, without waiting for the queue. ProcessMessages then lets
// other events run inside this call, so callers must expect handlers to run before it returns.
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
  // Zero and negative values fill nothing; 25 in a width of 200 fills 50 pixels.
  const int Filled = FProgress <= 0 ? 0 : MulDiv(Width, FProgress, 100);
  RECT Done{Area.left, Area.top, Area.left + Filled, Area.bottom};
  RECT Left{Area.left + Filled, Area.top, Area.right, Area.bottom};
  HBRUSH Navy = CreateSolidBrush(RGB(0, 0, 128));
  FillRect(DC, &Done, Navy);
  DeleteObject(Navy);
  // The two rectangles cover the whole client area, which is why SetProgress need not erase it.
  // This brush belongs to the system and is not deleted, unlike Navy.
  FillRect(DC, &Left, GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT CALLBACK TCvMeter::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  TCvMeter* Self = WindowOwner<TCvMeter>(Window);
  // Messages that come while the window has no meter attached get the default handling.
  if (!Self) return DefWindowProcA(Window, Message, WParam, LParam);
  LRESULT Result = 0;
  if (HandleSelfPaint(Window, Message, [Self](HDC DC) { Self->Paint(DC); }, Result)) return Result;
  return DefWindowProcA(Window, Message, WParam, LParam);
}
