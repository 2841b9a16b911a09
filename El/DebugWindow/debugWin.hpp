#pragma once
// Developer windows beside the program: a base window, a window of text
// lines and a window that shows a 16-bit picture held in memory (pixels
// 0RRRRRGGGGGBBBBB, row 0 at the bottom). Every open window stands in a
// global list that holds a counted reference to it; the shared window
// procedure routes the window's messages to its virtual operations.
#include <cstdint>
#include <string>
#include <vector>

#include "Es/Platform/windows.hpp"
#include "Es/Types/links.hpp"

class DebugWindow : public RemoveLinks {
public:
  DebugWindow(const char *title, bool horizontalScroll, bool verticalScroll);

  virtual void Paint(Platform::PaintSurface &surface) = 0;
  // Repaints at once without erasing; nothing once closed.
  virtual void Update();
  // Destroys the native window (which removes it from the global list).
  virtual void Close();
  // True while the window is in the global list.
  virtual bool IsOpen();
  virtual void OnSize(int x, int y, int width, int height) {}
  virtual void OnScroll(int bar, int code, int position) {}
  virtual void OnKey(int keyCode, int32_t keyData, int keyDataHigh) {}

protected:
  // The window's handle (0 once closed).
  Platform::WindowHandle Handle();
};

class DebugListWindow : public DebugWindow {
public:
  explicit DebugListWindow(const char *title);
  void Paint(Platform::PaintSurface &surface) override {}
  void OnSize(int x, int y, int width, int height) override;
  void Clear() { _lines.clear(); }
  void AddLine(const char *text) { _lines.emplace_back(text ? text : ""); }
  const std::vector<std::string> &Lines() const { return _lines; }

private:
  std::vector<std::string> _lines; // the list box's strings
};

class DebugMemWindow : public DebugWindow {
public:
  DebugMemWindow(const char *title, int width, int height);
  void Paint(Platform::PaintSurface &surface) override;

  void SetPixel(int x, int y, uint16_t color) {
    if (x >= 0 && x < _width && y >= 0 && y < _height) _pixels[static_cast<size_t>(x + y * _width)] = color;
  }
  uint16_t GetPixel(int x, int y) const { return _pixels[static_cast<size_t>(x + y * _width)]; }
  uint16_t *PixelAddress(int x, int y) { return &_pixels[static_cast<size_t>(x + y * _width)]; }
  void DrawLine(int x0, int y0, int x1, int y1, uint16_t color);
  int Width() const { return _width; }
  int Height() const { return _height; }

private:
  // Starts black.
  std::vector<uint16_t> _pixels;
  int _width;
  int _height;
};

// The native handle of a window object from the global list, 0 when absent.
Platform::WindowHandle FindDebugWindowHandle(const DebugWindow *window);
// The window procedure of the class "DEBUG WINDOW".
intptr_t DebugWindowProc(Platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
