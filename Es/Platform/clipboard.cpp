/*
 * Keeps one item and one open state for the whole process: a thread opens the clipboard, empties,
 * sets or gets the item, then closes it, and each call holds the lock only for its own duration.
 */
#include "Es/Platform/clipboard.hpp"

#include <mutex>
#include <thread>

#include "Es/Platform/errors.hpp"
#include "Es/Platform/globalMemory.hpp"

namespace Platform {

namespace {

struct Clipboard {
  std::mutex lock; // guards the fields below
  std::thread::id owner;
  bool open = false;
  ClipboardFormat format = ClipboardFormat::Text;
  void *block = nullptr;
};

Clipboard &TheClipboard() {
  static Clipboard clipboard;
  return clipboard;
}

// Call with the lock held. The owner is left as it was after a close, so open is tested too.
bool OpenedHere(Clipboard &c) { return c.open && c.owner == std::this_thread::get_id(); }

void Replace(Clipboard &c, ClipboardFormat format, void *block) {
  GlobalFree(c.block);
  c.format = format;
  c.block = block;
}

} // namespace

bool OpenClipboard() {
  Clipboard &c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  // Opens do not nest: a second one by the owning thread fails as well.
  if (c.open) {
    SetLastError(ErrorAccessDenied);
    return false;
  }
  c.open = true;
  c.owner = std::this_thread::get_id();
  return true;
}

bool EmptyClipboard() {
  Clipboard &c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!OpenedHere(c)) return false;
  Replace(c, ClipboardFormat::Text, nullptr);
  return true;
}

bool SetClipboardData(ClipboardFormat format, void *block) {
  Clipboard &c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  // On false the block is not stored and stays the caller's.
  if (!OpenedHere(c) || !block) return false;
  Replace(c, format, block);
  return true;
}

void *GetClipboardData(ClipboardFormat format) {
  Clipboard &c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!OpenedHere(c) || c.format != format) return nullptr;
  // Still owned by the clipboard: the next Replace frees it.
  return c.block;
}

bool CloseClipboard() {
  Clipboard &c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!OpenedHere(c)) return false;
  // The item stays for the next opener.
  c.open = false;
  return true;
}

void PutNonTextOnClipboard() {
  Clipboard &c = TheClipboard();
  std::lock_guard<std::mutex> guard(c.lock);
  // Done without the open check, so it replaces the item even while a thread has the clipboard
  // open.
  Replace(c, ClipboardFormat::Picture, GlobalAlloc(GmemMoveable | GmemZeroInit, 16));
}

} // namespace Platform
