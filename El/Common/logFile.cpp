/*
 * Collects log text in memory and writes it to a file in large pieces, with an optional copy to
 * the debugger. The formatting methods build a short string and pass it to Write, which converts
 * line ends and fills the buffer. The buffer goes out when it would overflow, after a run of
 * writes, and on Flush or Close.
 */
#include "El/Common/logFile.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Es/Platform/debugOutput.hpp"

namespace {
constexpr size_t BufferSize = 32768;
}

void LogFile::Open(const char *name) {
  // The old file is closed even when the new name is empty. This also clears the debugger copy, so
  // that must be set after opening.
  Close();
  if (!name || !*name) return;
  _file = Platform::OpenWrite(name);
  _writes = 0;
  _buffer.clear();
  _buffer.reserve(BufferSize);
}

void LogFile::Close() {
  if (_file != Platform::InvalidFile) {
    Flush();
    Platform::CloseFile(_file);
  }
  _file = Platform::InvalidFile;
  _debuggerCopy = false;
}

void LogFile::Flush() {
  if (_file != Platform::InvalidFile && !_buffer.empty()) Platform::WriteFile(_file, _buffer.data(), _buffer.size());
  _buffer.clear();
  _writes = 0;
}

void LogFile::WriteBuffered(const char *data, size_t size) {
  // Held text goes out before newer text to keep the order. A piece of 32768 bytes or more then
  // bypasses the buffer, which is empty by that point.
  if (_buffer.size() + size > BufferSize) {
    if (!_buffer.empty()) Platform::WriteFile(_file, _buffer.data(), _buffer.size());
    _buffer.clear();
  }
  if (size >= BufferSize) Platform::WriteFile(_file, data, size);
  else _buffer.append(data, size);
}

void LogFile::Write(const char *text) {
  if (_debuggerCopy) Platform::DebugOutput(text);
  if (_file == Platform::InvalidFile) return;
  // Text mode: every line end is written as CR LF.
  const char *p = text;
  while (const char *nl = std::strchr(p, '\n')) {
    WriteBuffered(p, size_t(nl - p));
    WriteBuffered("\r\n", 2);
    p = nl + 1;
  }
  WriteBuffered(p, std::strlen(p));
  // Every 256th call flushes: the count is 255 before it, and Flush sets it back to 0.
  if ((_writes++ & 0xFF) == 0xFF) Flush();
}

void LogFile::WriteInt(int value) {
  if (!IsOpen() && !_debuggerCopy) return;
  char buffer[80];
  std::snprintf(buffer, sizeof(buffer), "%6d", value);
  Write(buffer);
}

void LogFile::WriteFloat(float value) {
  if (!IsOpen() && !_debuggerCopy) return;
  char buffer[80];
  std::snprintf(buffer, sizeof(buffer), "%6.2f", double(value));
  Write(buffer);
}

void LogFile::Printf(const char *format, ...) {
  if (!IsOpen() && !_debuggerCopy) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 1023 characters and a zero.
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  Write(buffer);
}
