// The progress meter control on a real window.
#include <gtest/gtest.h>
#include <windows.h>

#include "Forms.h"

namespace {
// Puts a progress meter on a small real form and checks it from outside, by reading back screen
// pixels and window styles. Each test initialises the application, shows the form and processes
// messages before it touches the control, so that the first painting is over. One test then checks
// what is drawn at several values, the other how a change of value treats messages still waiting.
class TMeterForm : public TForm {
public:
  TMeterForm() : TForm(Properties()) {
    CreateControls({ControlAt("Meter", ckMeter, 10, 10, 200, 20)});
  }
  TCvMeter& Meter() const { return Control<TCvMeter>("Meter"); }

private:
  static TFormProperties Properties() {
    TFormProperties P;
    P.Name = "MeterForm";
    P.Caption = "Meter";
    P.ClientWidth = 220;
    P.ClientHeight = 40;
    return P;
  }
};

COLORREF PixelAt(HWND Window, int X, int Y) {
  HDC DC = GetDC(Window);
  COLORREF Colour = GetPixel(DC, X, Y);
  ReleaseDC(Window, DC);
  return Colour;
}
}  // namespace

TEST(Meter, ShowsItsPercentageAndEmptiesItselfAtOneHundred) {
  Application().Initialize();
  TMeterForm Form;
  Form.Show();
  Application().ProcessMessages();
  TCvMeter& Meter = Form.Meter();
  RECT Area;
  // Client coordinates leave out the control's edge and match the ones PixelAt reads through
  // GetDC.
  GetClientRect(Meter.Handle(), &Area);
  const COLORREF Navy = RGB(0, 0, 128);

  Meter.SetProgress(50);
  EXPECT_EQ(Meter.Progress(), 50);
  // At half progress the fill ends mid-width, so one quarter lies inside it and three quarters
  // outside.
  EXPECT_EQ(PixelAt(Meter.Handle(), Area.right / 4, Area.bottom / 2), Navy);
  EXPECT_EQ(PixelAt(Meter.Handle(), Area.right * 3 / 4, Area.bottom / 2), GetSysColor(COLOR_BTNFACE));

  for (int32_t Value : {100, 150}) {
    Meter.SetProgress(Value);
    EXPECT_EQ(Meter.Progress(), 0) << Value;
    EXPECT_EQ(PixelAt(Meter.Handle(), 2, Area.bottom / 2), GetSysColor(COLOR_BTNFACE)) << Value;
  }
  Meter.SetProgress(99);
  // In a meter about 200 pixels wide, 99 percent leaves about two unfilled, so four from the right
  // is still filled.
  EXPECT_EQ(PixelAt(Meter.Handle(), Area.right - 4, Area.bottom / 2), Navy);
  EXPECT_TRUE(GetWindowLongA(Meter.Handle(), GWL_EXSTYLE) & WS_EX_STATICEDGE);
}

TEST(Meter, ChangesHandleWaitingWindowMessages) {
  Application().Initialize();
  TMeterForm Form;
  Form.Show();
  Application().ProcessMessages();
  int Painted = 0;
  Form.OnPaint = [&] { ++Painted; };
  InvalidateRect(Form.Handle(), nullptr, TRUE);
  Form.Meter().SetProgress(10);  // the waiting paint is handled inside the change
  EXPECT_GE(Painted, 1);
  // The second invalidation leaves a paint pending on purpose: a count of zero then shows that no
  // messages were handled.
  Painted = 0;
  InvalidateRect(Form.Handle(), nullptr, TRUE);
  Form.Meter().SetProgress(10);  // the same value: nothing happens, not even message handling
  EXPECT_EQ(Painted, 0);
}
