#include "El/Common/logFile.hpp"

#include <cstdarg>
#include <cstring>

#include "Es/Platform/debugOutput.hpp"

void LogFile::Open(const char *name) {
  Close();
  if (!name || !*name) return;
  _file = std::fopen(name, "wb");
  _writes = 0;
  if (_file) std::setvbuf(_file, nullptr, _IOFBF, 32768);
}

void LogFile::Close() {
  if (_file) std::fclose(_file);
  _file = nullptr;
  _debuggerCopy = false;
}

void LogFile::Flush() {
  if (_file) std::fflush(_file);
  _writes = 0;
}

void LogFile::Write(const char *text) {
  if (_debuggerCopy) Platform::DebugOutput(text);
  if (!_file) return;
  // Text mode: every line end is written as CR LF.
  const char *p = text;
  while (const char *nl = std::strchr(p, '\n')) {
    std::fwrite(p, 1, size_t(nl - p), _file);
    std::fwrite("\r\n", 1, 2, _file);
    p = nl + 1;
  }
  std::fwrite(p, 1, std::strlen(p), _file);
  if ((_writes++ & 0xFF) == 0xFF) std::fflush(_file);
}

void LogFile::WriteInt(int value) {
  if (!_file && !_debuggerCopy) return;
  char buffer[80];
  std::snprintf(buffer, sizeof(buffer), "%6d", value);
  Write(buffer);
}

void LogFile::WriteFloat(float value) {
  if (!_file && !_debuggerCopy) return;
  char buffer[80];
  std::snprintf(buffer, sizeof(buffer), "%6.2f", double(value));
  Write(buffer);
}

void LogFile::Printf(const char *format, ...) {
  if (!_file && !_debuggerCopy) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  Write(buffer);
}
