/*
 * Keeps one process-wide table of classes and windows and calls window procedures directly on the
 * caller's thread, without a message queue. A class has to be registered before a window of it is
 * created; the window then carries its own copy of the procedure. One mutex guards both maps.
 * Size, destroy and sent messages are delivered after the function has released its lock, while
 * painting keeps it because the procedure draws into the stored surface.
 */
#include "Es/Platform/windows.hpp"

#include <atomic>
#include <map>
#include <mutex>

namespace Platform {

namespace {
struct Window {
  WindowProcedure procedure;
  std::string title;
  PaintSurface surface;
};
struct WindowSystem {
  // Recursive because a paint procedure runs under this lock and may call back into these
  // functions on the same thread.
  std::recursive_mutex lock;
  std::map<std::string, WindowProcedure> classes;
  std::map<WindowHandle, Window> windows;
  WindowHandle next = 1;
};
WindowSystem &System() {
  static WindowSystem system;
  return system;
}
constexpr int DefaultWidth = 320;
constexpr int DefaultHeight = 240;

// Returns a copy of the pointer, so callers can run the procedure after the lock is released; null
// for an unknown handle.
WindowProcedure ProcedureOf(WindowHandle window) {
  WindowSystem &s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  auto it = s.windows.find(window);
  return it == s.windows.end() ? nullptr : it->second.procedure;
}
} // namespace

bool RegisterWindowClass(const char *className, WindowProcedure procedure) {
  WindowSystem &s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  // emplace leaves an existing entry alone, so repeating a registration with the same procedure
  // succeeds and changes nothing.
  auto [it, added] = s.classes.emplace(className, procedure);
  return added || it->second == procedure;
}

WindowHandle CreateWindow(const char *className, const char *title) {
  WindowSystem &s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  auto it = s.classes.find(className);
  if (it == s.classes.end()) return 0;
  // Handles count up from 1 and a destroyed window's number is not handed out next, which leaves 0
  // free to mean failure.
  WindowHandle handle = s.next++;
  Window &w = s.windows[handle];
  w.procedure = it->second;
  w.title = title ? title : "";
  w.surface.width = DefaultWidth;
  w.surface.height = DefaultHeight;
  w.surface.pixels.assign(static_cast<size_t>(DefaultWidth * DefaultHeight), 0);
  return handle;
}

bool IsWindow(WindowHandle window) { return ProcedureOf(window) != nullptr; }

bool DestroyWindow(WindowHandle window) {
  WindowProcedure procedure = ProcedureOf(window);
  if (!procedure) return false;
  // The window is still in the map during this call, so its procedure can query the size, title or
  // surface one last time.
  procedure(window, MsgDestroy, 0, 0);
  WindowSystem &s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  s.windows.erase(window);
  return true;
}

bool SetWindowClientSize(WindowHandle window, int width, int height) {
  // The upper bound keeps the height, shifted by 16 bits below, inside a positive int.
  if (width < 0 || height < 0 || width > 0x7FFF || height > 0x7FFF) return false;
  WindowProcedure procedure;
  {
    WindowSystem &s = System();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    auto it = s.windows.find(window);
    if (it == s.windows.end()) return false;
    PaintSurface &surface = it->second.surface;
    surface.width = width;
    surface.height = height;
    // Resizing discards the old picture: all pixels become 0 until the next paint.
    surface.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    procedure = it->second.procedure;
  }
  // For 640 x 480 the packed value is 0x01E00280, the height in the upper half.
  procedure(window, MsgSize, 0, static_cast<intptr_t>(width | (height << 16)));
  return true;
}

bool GetWindowClientSize(WindowHandle window, int &width, int &height) {
  WindowSystem &s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  auto it = s.windows.find(window);
  if (it == s.windows.end()) return false;
  width = it->second.surface.width;
  height = it->second.surface.height;
  return true;
}

bool RedrawWindow(WindowHandle window) {
  WindowSystem &s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  auto it = s.windows.find(window);
  if (it == s.windows.end()) return false;
  // lParam points at the stored surface itself, not a copy; the procedure should not keep it after
  // returning.
  it->second.procedure(window, MsgPaint, 0, reinterpret_cast<intptr_t>(&it->second.surface));
  return true;
}

intptr_t SendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  WindowProcedure procedure = ProcedureOf(window);
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

intptr_t DefaultWindowProcedure(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

bool GetWindowSurface(WindowHandle window, PaintSurface &surface) {
  WindowSystem &s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  auto it = s.windows.find(window);
  if (it == s.windows.end()) return false;
  surface = it->second.surface;
  return true;
}

std::string WindowTitle(WindowHandle window) {
  WindowSystem &s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  auto it = s.windows.find(window);
  return it == s.windows.end() ? std::string() : it->second.title;
}

namespace {
std::atomic<KeyPressedHook> GKeyPressedHook{nullptr};
} // namespace

bool KeyPressedSinceLastQuery(uint32_t virtualKey) {
  // Loaded once, so a hook removed by another thread between the test and the call cannot turn the
  // call into a null one.
  const KeyPressedHook hook = GKeyPressedHook.load();
  return hook && hook(virtualKey);
}

KeyPressedHook SetKeyPressedHook(KeyPressedHook hook) { return GKeyPressedHook.exchange(hook); }

} // namespace Platform
