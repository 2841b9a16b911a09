#pragma once
// Headless windows: the host has no window system for the developer windows,
// so a window is a handle with a class, a title, a client size and an
// in-memory picture that painting renders into. Messages are delivered to the
// class's window procedure at once, as the window system would.
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

using WindowHandle = uint32_t; // 0: none

// The messages the developer windows handle.
constexpr uint32_t MsgDestroy = 0x0002;
constexpr uint32_t MsgSize = 0x0005;
constexpr uint32_t MsgPaint = 0x000F;
constexpr uint32_t MsgEraseBackground = 0x0014;
constexpr uint32_t MsgKeyDown = 0x0100;
constexpr uint32_t MsgHScroll = 0x0114;
constexpr uint32_t MsgVScroll = 0x0115;

// The picture a window paints into: 0x00RRGGBB pixels, row 0 at the top.
struct PaintSurface {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Registers a window class; false when the name is taken by another procedure.
bool RegisterWindowClass(const char *className, WindowProcedure procedure);
// Creates a window of a registered class (0 when the class is unknown) with
// a default client size of 320 x 240.
WindowHandle CreateWindow(const char *className, const char *title);
bool IsWindow(WindowHandle window);
// Destroys the window: its procedure gets MsgDestroy first.
bool DestroyWindow(WindowHandle window);
// Sets the client size (MsgSize with the size packed as width | height << 16).
bool SetWindowClientSize(WindowHandle window, int width, int height);
bool GetWindowClientSize(WindowHandle window, int &width, int &height);
// Repaints at once without erasing: MsgPaint with the window's surface,
// sized to the client area, as lParam.
bool RedrawWindow(WindowHandle window);
// Sends a message to the window's procedure; 0 for an unknown window.
intptr_t SendWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The default procedure: answers 0.
intptr_t DefaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// A copy of the window's picture as last painted.
bool GetWindowSurface(WindowHandle window, PaintSurface &surface);
std::string WindowTitle(WindowHandle window);

// The virtual key code of Escape.
constexpr uint32_t VirtualKeyEscape = 0x1B;
// The pressed-since-last-query bit of the key's asynchronous state: whether
// the key was pressed since the last question about it. The host has no
// keyboard for the program, so the answer is false unless a hook is
// installed (tests install one).
bool KeyPressedSinceLastQuery(uint32_t virtualKey);
using KeyPressedHook = bool (*)(uint32_t virtualKey);
// Installs the hook (null: none); returns the one installed before.
KeyPressedHook SetKeyPressedHook(KeyPressedHook hook);

} // namespace Platform
