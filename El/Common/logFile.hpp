#pragma once
// A small buffered text log: the performance counter logs and the file
// server's log. Written as text, each "\n" becoming CR LF; flushed every 256
// writes. Writing does nothing while no file is open and the debugger copy
// is off.
#include <cstdint>
#include <string>

#include "Es/Platform/files.hpp"

class LogFile {
public:
  LogFile() = default;
  ~LogFile() { Close(); }
  LogFile(const LogFile &) = delete;
  LogFile &operator=(const LogFile &) = delete;

  // Closes any open file; a null or empty name leaves the log closed.
  void Open(const char *name);
  // Closes the file and turns the debugger copy off.
  void Close();
  void Flush();

  void Write(const char *text);
  void WriteInt(int value);      // "%6d"
  void WriteFloat(float value);  // "%6.2f"
  void Printf(const char *format, ...) __attribute__((format(printf, 2, 3)));

  bool IsOpen() const { return _file != Platform::InvalidFile; }
  bool DebuggerCopy() const { return _debuggerCopy; }
  // Also sends every text to the debugger output.
  void SetDebuggerCopy(bool on) { _debuggerCopy = on; }

private:
  void WriteBuffered(const char *data, size_t size);

  Platform::FileHandle _file = Platform::InvalidFile;
  std::string _buffer; // written out when full, on Flush and on Close
  bool _debuggerCopy = false;
  int32_t _writes = 0;
};
