#pragma once
// The clipboard: the platform layer's own, in-process one (the host may
// have no system clipboard). It holds one item: a narrow text, a wide text
// or, through the test switch, an item that is not text. Items are blocks
// of global memory (globalMemory.hpp) that the clipboard owns once set.
#include <cstdint>

namespace Platform {

enum class ClipboardFormat : uint32_t {
  Text = 1,         // zero-terminated bytes
  UnicodeText = 13, // zero-terminated 16-bit characters
  Picture = 2,      // anything that is not text
};

// Opens the clipboard for this thread; false while another thread holds it.
bool OpenClipboard();
// Frees the item held.
bool EmptyClipboard();
// Hands a global memory block to the clipboard (which frees it later).
// Needs the clipboard open; replaces the item held.
bool SetClipboardData(ClipboardFormat format, void *block);
// The block of the format, or null when the clipboard holds another.
void *GetClipboardData(ClipboardFormat format);
bool CloseClipboard();

// Test switch: the clipboard holds only a non-text item.
void PutNonTextOnClipboard();

} // namespace Platform
