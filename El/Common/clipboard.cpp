/*
 * Moves text between the program and the system clipboard. Both copy functions turn their length
 * into bytes and share Copy, which opens, empties, fills and closes the clipboard in one pass. The
 * paste functions clear their result first, so every early way out leaves an empty text.
 */
#include "El/Common/clipboard.hpp"

#include <cstring>

#include "Es/Platform/clipboard.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/globalMemory.hpp"

namespace {

bool Copy(Platform::ClipboardFormat format, const void *text, size_t bytes, size_t terminator) {
  if (!Platform::OpenClipboard()) return false;
  Platform::EmptyClipboard();
  // The extra bytes hold the closing zero that readers of both formats rely on: three wide
  // characters take 6 bytes plus 2.
  void *block = Platform::GlobalAlloc(Platform::GmemMoveable | Platform::GmemDdeShare, bytes + terminator);
  if (block) {
    auto *data = static_cast<char *>(Platform::GlobalLock(block));
    if (bytes) std::memcpy(data, text, bytes);
    std::memset(data + bytes, 0, terminator);
    Platform::GlobalUnlock(block);
    // Once SetClipboardData succeeds the block belongs to the system and must not be freed here;
    // only a refused block is still ours.
    if (!Platform::SetClipboardData(format, block)) Platform::GlobalFree(block);
  }
  return Platform::CloseClipboard();
}

} // namespace

bool CopyToClipboard(const char *text, int length) {
  if (length < 0) length = 0;
  return Copy(Platform::ClipboardFormat::Text, text, size_t(length), 1);
}

bool CopyToClipboardW(const char16_t *text, int length) {
  if (length < 0) length = 0;
  return Copy(Platform::ClipboardFormat::UnicodeText, text, size_t(length) * 2, 2);
}

bool SaveTextAndCopy(const char *text, int length, const char *fileName) {
  Platform::FileHandle file = Platform::OpenAppend(fileName);
  if (file != Platform::InvalidFile) {
    if (length > 0) (void)Platform::WriteFile(file, text, size_t(length));
    Platform::CloseFile(file);
  }
  return CopyToClipboard(text, length);
}

void PasteFromClipboard(RString &text) {
  text = RString();
  if (!Platform::OpenClipboard()) return;
  if (void *block = Platform::GetClipboardData(Platform::ClipboardFormat::Text)) {
    text = RString(static_cast<const char *>(Platform::GlobalLock(block)));
    Platform::GlobalUnlock(block);
  }
  Platform::CloseClipboard();
}

void PasteFromClipboardW(std::u16string &text) {
  text.clear();
  if (!Platform::OpenClipboard()) return;
  if (void *block = Platform::GetClipboardData(Platform::ClipboardFormat::UnicodeText)) {
    // The characters up to the first zero are copied while the block is locked, because the block
    // stays the clipboard's property.
    text = static_cast<const char16_t *>(Platform::GlobalLock(block));
    Platform::GlobalUnlock(block);
  }
  Platform::CloseClipboard();
}
