#include "El/Evaluator/instructions.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"

namespace {

// The full path of a document name as the debugger names files (at most 260
// bytes; the name unchanged when it cannot be expanded).
std::string FullSourcePath(const char *name) {
  constexpr size_t MaxPath = 260;
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(Platform::ToHostPath(name), ec);
  if (ec) return name;
  std::string text = full.lexically_normal().string();
  if (text.empty() || text.size() >= MaxPath) return name;
  return text;
}

} // namespace

bool GameInstruction::SetBreakpoint(const ScriptBreakpoint &breakpoint) {
  return SetBreakpointByPosition(breakpoint);
}

bool GameInstruction::SetBreakpointByPosition(const ScriptBreakpoint &breakpoint) {
  std::string file = FullSourcePath(_pos._sourceFile.Data());
  if (stricmp(file.c_str(), breakpoint._file.Data()) != 0) return false;
  if (_pos._sourceLine != breakpoint._line + 1) return false;
  _breakpointId = breakpoint._id;
  _breakpointEnabled = breakpoint._enabled;
  LogDebugLine("Breakpoint %d set.", breakpoint._id);
  return true;
}

bool GameInstruction::RemoveBreakpoint(int id) {
  if (_breakpointId != id) return false;
  _breakpointId = 0;
  _breakpointEnabled = false;
  return true;
}

bool GameInstruction::EnableBreakpoint(int id, bool enable) {
  if (_breakpointId != id) return false;
  _breakpointEnabled = enable;
  return true;
}
