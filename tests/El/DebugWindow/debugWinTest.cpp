#include "El/DebugWindow/debugWin.hpp"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

std::set<std::pair<int, int>> SetPixels(const DebugMemWindow &window) {
  std::set<std::pair<int, int>> set;
  for (int y = 0; y < window.Height(); ++y)
    for (int x = 0; x < window.Width(); ++x)
      if (window.GetPixel(x, y)) set.insert({x, y});
  return set;
}

TEST(DebugMemWindow, DrawLineTable) {
  using Points = std::set<std::pair<int, int>>;
  struct Case {
    int x0, y0, x1, y1;
    Points points;
  } cases[] = {
      {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {3, 1, 0, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
      {5, 5, 5, 5, {}},
      {-20000, 0, 10, 0, {}},
      {-2, 0, 1, 0, {{0, 0}, {1, 0}}}, // clipped point by point
      {-1, -1, -5, 3, {}},              // both x negative
  };
  for (const Case &c : cases) {
    Ref<DebugMemWindow> window = new DebugMemWindow("line", 8, 8);
    window->DrawLine(c.x0, c.y0, c.x1, c.y1, 0x7FFF);
    EXPECT_EQ(SetPixels(*window), c.points) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    window->Close();
  }
}

TEST(DebugMemWindow, SetPixelOutsideChangesNothingAndPaintIsBottomUp) {
  Ref<DebugMemWindow> window = new DebugMemWindow("pixels", 4, 2);
  for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 2}}) window->SetPixel(x, y, 0x7FFF);
  EXPECT_TRUE(SetPixels(*window).empty());
  window->SetPixel(1, 0, 0x7C00); // red, bottom row
  window->Update();
  Platform::PaintSurface surface;
  ASSERT_TRUE(Platform::GetWindowSurface(FindDebugWindowHandle(window), surface));
  ASSERT_EQ(surface.width, 4);
  ASSERT_EQ(surface.height, 2);
  EXPECT_EQ(surface.pixels[1 + 1 * 4], 0xFF0000u); // the window's last line
  EXPECT_EQ(surface.pixels[1], 0u);
  window->Close();
}

TEST(DebugWindow, CloseRemovesItFromTheListAndReleasesTheListsReference) {
  Ref<DebugListWindow> window = new DebugListWindow("lines");
  EXPECT_TRUE(window->IsOpen());
  EXPECT_EQ(window->RefCounter(), 2);
  window->AddLine("one");
  window->AddLine("two");
  EXPECT_EQ(window->Lines().size(), 2u);
  window->Clear();
  EXPECT_TRUE(window->Lines().empty());
  window->Close();
  EXPECT_FALSE(window->IsOpen());
  EXPECT_EQ(FindDebugWindowHandle(window), 0u);
  EXPECT_EQ(window->RefCounter(), 1);
  window->Update(); // nothing once closed
}

struct KeyWindow : DebugWindow {
  KeyWindow() : DebugWindow("keys", true, true) {}
  void Paint(Platform::PaintSurface &) override {}
  void OnKey(int key, int32_t, int) override { lastKey = key; }
  void OnScroll(int bar, int code, int position) override {
    lastBar = bar;
    lastCode = code;
    lastPosition = position;
  }
  int lastKey = 0, lastBar = -1, lastCode = 0, lastPosition = 0;
};

TEST(DebugWindow, ProcedureRoutesKeysAndScrolls) {
  Ref<KeyWindow> window = new KeyWindow;
  Platform::WindowHandle handle = FindDebugWindowHandle(window);
  EXPECT_EQ(DebugWindowProc(handle, Platform::MsgKeyDown, 0x41, 0x00010001), 1);
  EXPECT_EQ(window->lastKey, 0x41);
  EXPECT_EQ(DebugWindowProc(handle, Platform::MsgVScroll, (30u << 16) | 5u, 0), 1);
  EXPECT_EQ(window->lastBar, 1);
  EXPECT_EQ(window->lastCode, 5);
  EXPECT_EQ(window->lastPosition, 30);
  EXPECT_EQ(DebugWindowProc(handle, Platform::MsgEraseBackground, 0, 0), 1);
  EXPECT_EQ(DebugWindowProc(handle, 0x9999, 0, 0), 0); // the default procedure
  window->Close();
}

} // namespace
