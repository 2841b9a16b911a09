/*
 * Keeps the list that ties native window handles to DebugWindow objects, and draws the picture
 * window. A constructor creates the native window and adds an entry with a counted reference;
 * DebugWindowProc then finds the object by handle and calls its virtual operations. The destroy
 * message removes the entry, after which Handle() gives 0 and Update and Close do nothing.
 * DebugMemWindow draws into its own 16-bit buffer, which reaches the screen only through Paint.
 */
#include "El/DebugWindow/debugWin.hpp"

#include <cstdlib>
#include <mutex>

#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"

namespace {
constexpr const char *DebugWindowClass = "DEBUG WINDOW";

struct WindowEntry {
  Platform::WindowHandle handle = 0;
  Ref<DebugWindow> window;
};
struct WindowList {
  // Recursive, so a thread that already holds it can enter another lookup that locks it again.
  std::recursive_mutex lock;
  AutoArray<WindowEntry> entries;
};
WindowList &Windows() {
  static WindowList list;
  return list;
}

// The caller must hold the list's lock, because the index is good only until the entries change.
int FindEntry(Platform::WindowHandle handle) {
  WindowList &list = Windows();
  for (int i = 0; i < list.entries.Size(); ++i)
    if (list.entries[i].handle == handle) return i;
  return -1;
}

DebugWindow *WindowOf(Platform::WindowHandle handle) {
  WindowList &list = Windows();
  std::lock_guard<std::recursive_mutex> guard(list.lock);
  int i = FindEntry(handle);
  return i < 0 ? nullptr : list.entries[i].window.GetRef();
}

void RegisterClassOnce() {
  static std::once_flag once;
  std::call_once(once, [] { Platform::RegisterWindowClass(DebugWindowClass, &DebugWindowProc); });
}
} // namespace

Platform::WindowHandle FindDebugWindowHandle(const DebugWindow *window) {
  WindowList &list = Windows();
  std::lock_guard<std::recursive_mutex> guard(list.lock);
  for (int i = 0; i < list.entries.Size(); ++i)
    if (list.entries[i].window.GetRef() == window) return list.entries[i].handle;
  return 0;
}

intptr_t DebugWindowProc(Platform::WindowHandle handle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // A reference keeps the object while its operation runs, even when the
  // message removes it from the list.
  Ref<DebugWindow> window = WindowOf(handle);
  switch (message) {
  case Platform::MsgDestroy:
    if (window) {
      WindowList &list = Windows();
      std::lock_guard<std::recursive_mutex> guard(list.lock);
      int i = FindEntry(handle);
      // The reference taken at the top outlives the guard, so dropping the list's reference here
      // does not run the window's destructor under the lock.
      if (i >= 0) list.entries.Delete(i);
    }
    return 1;
  case Platform::MsgEraseBackground: return 1;
  case Platform::MsgSize:
    // Width is in the low 16 bits and height in the next 16: 0x00F00140 gives 320 by 240.
    if (window) window->OnSize(0, 0, static_cast<int>(lParam & 0xFFFF), static_cast<int>((lParam >> 16) & 0xFFFF));
    return 1;
  case Platform::MsgPaint:
    // Here lParam carries the address of the surface to draw on; without one the message is
    // answered but nothing is drawn.
    if (window && lParam) window->Paint(*reinterpret_cast<Platform::PaintSurface *>(lParam));
    return 1;
  case Platform::MsgKeyDown:
    if (window) window->OnKey(static_cast<int>(wParam), static_cast<int32_t>(lParam), static_cast<int>((lParam >> 16) & 0xFFFF));
    return 1;
  case Platform::MsgHScroll:
  case Platform::MsgVScroll:
    if (window)
      window->OnScroll(message == Platform::MsgHScroll ? 0 : 1, static_cast<int>(wParam & 0xFFFF),
                       static_cast<int>((wParam >> 16) & 0xFFFF));
    return 1;
  default: return Platform::DefaultWindowProcedure(handle, message, wParam, lParam);
  }
}

// ---- DebugWindow --------------------------------------------------------------------

DebugWindow::DebugWindow(const char *title, bool, bool) {
  RegisterClassOnce();
  // The entry is added only after this call, so messages that arrive during creation find no
  // object and make no virtual call on one still under construction.
  Platform::WindowHandle handle = Platform::CreateWindow(DebugWindowClass, title);
  if (!handle) return;
  WindowList &list = Windows();
  std::lock_guard<std::recursive_mutex> guard(list.lock);
  WindowEntry entry;
  entry.handle = handle;
  entry.window = this;
  list.entries.Add(entry);
}

Platform::WindowHandle DebugWindow::Handle() { return FindDebugWindowHandle(this); }

void DebugWindow::Update() {
  if (Platform::WindowHandle handle = Handle()) Platform::RedrawWindow(handle);
}

void DebugWindow::Close() {
  // The destroy message drops the list's reference, which may be the last one, so no member may be
  // touched after this call.
  if (Platform::WindowHandle handle = Handle()) Platform::DestroyWindow(handle);
}

bool DebugWindow::IsOpen() { return Handle() != 0; }

// ---- DebugListWindow ------------------------------------------------------------------

DebugListWindow::DebugListWindow(const char *title) : DebugWindow(title, false, false) {}

void DebugListWindow::OnSize(int, int, int, int) {
  // The list box covers the client area; it holds no picture of its own.
}

// ---- DebugMemWindow ----------------------------------------------------------------------

DebugMemWindow::DebugMemWindow(const char *title, int width, int height)
    : DebugWindow(title, false, false),
      _pixels(static_cast<size_t>(width > 0 && height > 0 ? width * height : 0), 0),
      _width(width > 0 ? width : 0), _height(height > 0 ? height : 0) {
  if (Platform::WindowHandle handle = Handle()) Platform::SetWindowClientSize(handle, _width, _height);
}

void DebugMemWindow::Paint(Platform::PaintSurface &surface) {
  // Bottom-up: row 0 of the buffer is the bottom line of the window.
  for (int y = 0; y < _height && y < surface.height; ++y) {
    int row = surface.height - 1 - y;
    for (int x = 0; x < _width && x < surface.width; ++x) {
      uint16_t p = _pixels[static_cast<size_t>(x + y * _width)];
      uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
      // Repeating the top three bits of each 5-bit channel at the bottom spreads it over the full
      // 8-bit range: 31 becomes 255, 16 becomes 132 and 0 stays 0.
      uint32_t rgb = ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
      surface.pixels[static_cast<size_t>(x + row * surface.width)] = rgb;
    }
  }
}

void DebugMemWindow::DrawLine(int x0, int y0, int x1, int y1, uint16_t color) {
  if ((x0 < 0 && x1 < 0) || (x0 >= _width && x1 >= _width) || (y0 < 0 && y1 < 0) || (y0 >= _height && y1 >= _height))
    return;
  // The bound keeps the 16.16 arithmetic below within 32 bits: the largest difference, 30000 *
  // 65536 = 1966080000, still fits an int.
  constexpr int Bound = 15000;
  for (int v : {x0, y0, x1, y1})
    if (v < -Bound || v > Bound) return;
  int dx = x1 - x0, dy = y1 - y0;
  if (std::abs(dx) < std::abs(dy)) {
    int steps = std::abs(dy);
    // Steep lines step y by one and carry x in 16.16 fixed point, with half a pixel added so that
    // the shift rounds. From (0,0) to (2,4) stepX is 32768 and x runs 0, 1, 1, 2, 2. The truncated
    // step loses less than 30000/65536 of a pixel over the longest line, under the half added, so
    // the last pixel still lands on x1.
    int x = x0 * 65536 + 32768;
    int stepX = (dx * 65536) / steps;
    int stepY = dy > 0 ? 1 : -1;
    for (int i = 0, y = y0; i <= steps; ++i, x += stepX, y += stepY) SetPixel(x >> 16, y, color);
    return;
  }
  // Since |dx| >= |dy| here, dx is 0 only when both ends coincide; returning avoids a division by
  // zero and draws nothing.
  if (dx == 0) return;
  int steps = std::abs(dx);
  int y = y0 * 65536 + 32768;
  int stepY = (dy * 65536) / steps;
  int stepX = dx > 0 ? 1 : -1;
  for (int i = 0, x = x0; i <= steps; ++i, x += stepX, y += stepY) SetPixel(x, y >> 16, color);
}
