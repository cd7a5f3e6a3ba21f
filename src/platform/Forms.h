// Windows built from a table of properties and a table of controls. Positions, sizes and
// font heights are given at 130 pixels per inch and scaled to the screen when the window
// is created. The application object runs the message loop and shows errors raised by
// event handlers in a message box.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Handles.h"
#include "Meter.h"

// The resolution at which window descriptions give their positions and sizes.
constexpr int DesignPixelsPerInch = 130;

// Windows created from now on are laid out for PixelsPerInch instead of the screen's own
// resolution (0: the screen's again); returns the previous replacement. For tests of the
// layouts at other screen densities.
int SetPixelsPerInchOverride(int PixelsPerInch);

enum TFormBorderStyle {
  bsDialog,  // fixed dialog frame; title bar with the system menu and close box only
  bsSingle,  // fixed single frame; title bar without any buttons
};

struct TFormProperties {
  std::string Name;
  std::string Caption;
  TFormBorderStyle BorderStyle = bsDialog;
  bool StayOnTop = false;
  int ClientWidth = 0;
  int ClientHeight = 0;
  std::string FontName = "Tahoma";
  int FontHeight = 13;  // character height in pixels
};

enum TControlKind { ckLabel, ckEdit, ckButton, ckSpeedButton, ckMeter, ckCustom };

// A 16-colour picture: one character per pixel, rows top to bottom; Palette maps each
// character to a colour. The colour of the bottom-left pixel is transparent.
struct TGlyph {
  std::vector<std::string> Rows;
  std::vector<std::pair<char, COLORREF>> Palette;
};

struct TControlProperties {
  std::string Name;
  TControlKind Kind = ckLabel;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::string Text;           // speed buttons with a picture: not drawn, the name read aloud
  std::string Hint;           // the tooltip shown while the mouse rests on the control
  int TabOrder = -1;  // -1: takes no focus
  bool Enabled = true;
  bool Visible = true;
  bool Default = false;      // Enter presses it
  bool Cancel = false;       // Esc presses it
  bool WordWrap = false;     // labels
  bool Transparent = false;  // labels
  bool AutoSize = false;     // labels: the width and height follow the text
  bool PathEllipsis = false; // labels: a text too long loses its middle, not its last part
  int GroupIndex = 0;        // speed buttons: toggle group (0: plain button)
  bool AllowAllUp = false;   // speed buttons: a click on a pressed button releases it
  TGlyph Glyph;              // speed buttons
  std::string CustomClass;   // ckCustom: registered window class
  std::string LabelFor;      // labels: the control this one names for screen readers
};

// A control's description with its position and size (at 130 pixels per inch); the other
// settings keep their defaults and can be set on the result.
TControlProperties ControlAt(const std::string& Name, TControlKind Kind, int Left, int Top, int Width, int Height,
                             const std::string& Text = std::string());

class TForm;

class TControl {
public:
  TControl(TForm& Owner, const TControlProperties& Properties, HWND Handle, int Id);
  virtual ~TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  HWND Handle() const { return FHandle; }
  int Id() const { return FId; }
  const TControlProperties& Properties() const { return FProperties; }
  const std::string& Name() const { return FProperties.Name; }
  TForm& Owner() const { return FOwner; }

  bool Enabled() const;
  void SetEnabled(bool Value);
  bool Visible() const;
  void SetVisible(bool Value);
  std::string Text() const;
  void SetText(const std::string& Value);

  // A WM_COMMAND notification for this control.
  virtual void Notify(WORD /*Code*/) {}

private:
  TForm& FOwner;
  TControlProperties FProperties;
  HWND FHandle;
  int FId;
};

class TLabel : public TControl {
public:
  using TControl::TControl;
};

class TEdit : public TControl {
public:
  using TControl::TControl;
  std::function<void()> OnChange;
  void Notify(WORD Code) override;
};

class TButton : public TControl {
public:
  using TControl::TControl;
  std::function<void()> OnClick;
  // Runs OnClick when the button is enabled.
  void Click();
  void Notify(WORD Code) override;
};

// A push button that shows a picture, scaled with the screen density, and in a toggle group
// stays pressed after a click until released. It is the system's button drawn by us: the
// mouse, the keyboard (Space, with a tab stop) and screen readers (its text is its name)
// work on it as on any button.
class TSpeedButton : public TControl {
public:
  using TControl::TControl;
  std::function<void()> OnClick;
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  void Click();
  void Notify(WORD Code) override;
  // Draws the button as DRAWITEMSTRUCT describes its state.
  void Paint(const DRAWITEMSTRUCT& Item);

private:
  bool FDown = false;
};

// A horizontal progress meter: the filled part navy, the rest button face, a single 3-D
// border. 100 or more shows an empty meter; every change repaints at once and handles the
// window messages that are waiting.
class TCvMeter : public TControl, public TCvCustomMeter {
public:
  TCvMeter(TForm& Owner, const TControlProperties& Properties, HWND Handle, int Id);
  int32_t Progress() const override { return FProgress; }
  void SetProgress(int32_t Value) override;

  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

private:
  void Paint(HDC DC);
  int32_t FProgress = 0;
};

class TForm {
public:
  explicit TForm(const TFormProperties& Properties, TForm* Owner = nullptr);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  HWND Handle() const { return FHandle; }
  const TFormProperties& Properties() const { return FProperties; }
  int PixelsPerInch() const { return FPixelsPerInch; }
  // A design value (at 130 pixels per inch) on this screen.
  int Scale(int DesignValue) const;
  // Lays the window out again for a screen of PixelsPerInch (it was moved to a screen of
  // another density): its font, every control at its design place and size, the wrapped
  // labels fitted again, and the window's size, at Suggested's top left corner when given
  // (where the system wants it), else where it is.
  void ApplyPixelsPerInch(int PixelsPerInch, const RECT* Suggested = nullptr);

  void Show();
  // Shows the window, disables the application's other windows, and runs messages until
  // the window closes. Returns the modal result (1 when closed).
  int ShowModal();
  bool Modal() const { return FModal; }
  // Ends modal display, or hides and destroys a modeless window; closing the main window
  // ends the application's message loop.
  void Close();
  // Paints the window and its controls now.
  void Repaint();

  TControl* FindControl(const std::string& Name) const;
  TControl* FindControl(int Id) const;
  TButton* DefaultButton() const;
  TButton* CancelButton() const;
  // The speed button with the focus, if one has it.
  TControl* FocusedSpeedButton() const;
  // Gives the focus to the first enabled control in tab order.
  void FocusFirstTabStop();
  // Shows the default frame on the push button with the focus, on no button while a speed
  // button has it, else on the default button.
  void KeepDefaultFrame();

  // Raised for every paint of the window, inside BeginPaint/EndPaint.
  std::function<void()> OnPaint;

  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

protected:
  // Creates the controls from their table, in order, and fixes the tab order.
  void CreateControls(const std::vector<TControlProperties>& Controls);
  template <typename T>
  T& Control(const std::string& Name) const {
    return dynamic_cast<T&>(*FindControl(Name));
  }
  virtual LRESULT HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam);

private:
  std::unique_ptr<TControl> CreateControl(const TControlProperties& Properties, int Id);
  void ApplyTabOrder();
  void AddToolTips();
  void FitToText(HWND Handle, const std::string& Text) const;
  // The form's font at the current density.
  HFONT MakeFont() const;
  // The window's outer size for its design client area at the current density.
  SIZE FrameSize() const;
  void FitWrappedLabels();
  void GrowBelow(int Bottom, int Delta);
  void FocusFirstControl();
  void Command(WORD Id, WORD Code);

  TFormProperties FProperties;
  HWND FHandle = nullptr;
  int FPixelsPerInch = 96;
  TGdiObject FFont;
  std::vector<std::unique_ptr<TControl>> FControls;
  HWND FToolTips = nullptr;  // owned by the window, which destroys it
  bool FModal = false;
  int FModalResult = 0;
  HWND FLastFocus = nullptr;
};

// The application object: message loop, pending-message processing, error display.
class TApplication {
public:
  // Registers the window classes and prepares the common controls and COM.
  void Initialize();
  // Runs messages until the main form has closed.
  void Run();
  // Handles every message waiting in the queue, then returns.
  void ProcessMessages();
  // Shows the error's message in a message box.
  void HandleException(const std::exception& Error);

  TForm* MainForm() const { return FMainForm; }
  void SetMainForm(TForm* Form) { FMainForm = Form; }
  const std::string& Title() const { return FTitle; }
  bool Terminated() const { return FTerminated; }
  void Terminate();
  // The top-level form that has the focus, or the main form.
  HWND ActiveWindow() const;

  // Forms register themselves so that dialog keys reach the right window.
  void AddForm(TForm* Form);
  void RemoveForm(TForm* Form);

  // Dispatches one message, giving our windows their dialog keys (Tab, Enter, Esc);
  // false for WM_QUIT.
  bool HandleMessage(MSG& Message);

private:
  TForm* FMainForm = nullptr;
  std::vector<TForm*> FForms;
  std::string FTitle;
  bool FTerminated = false;
};

TApplication& Application();

// Runs Handler, and shows any error it raises through the application's error display.
void RunHandler(const std::function<void()>& Handler);

// Disables the thread's enabled top-level windows (except Keep) while it lives.
class TWindowDisabler {
public:
  explicit TWindowDisabler(HWND Keep);
  ~TWindowDisabler();
  TWindowDisabler(const TWindowDisabler&) = delete;
  TWindowDisabler& operator=(const TWindowDisabler&) = delete;

private:
  std::vector<HWND> FDisabled;
};
