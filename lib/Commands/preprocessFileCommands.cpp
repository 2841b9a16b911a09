/*
 * Both script commands run one shared helper that resolves the operand to a path, preprocesses
 * that file into a memory stream and returns the stream's bytes as a string; only the line-mark
 * flag differs.
 */
#include "lib/Commands/preprocessFileCommands.hpp"

#include "El/QStream/qstream.hpp"
#include "Es/Platform/paths.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"

bool ScriptFilePreprocessor::AcceptsIncludeName(const char *name) const {
  // Just one leading backslash is dropped before the test; a second one would still reach it.
  return Platform::IsRelativeDataName(name[0] == '\\' ? name + 1 : name);
}

namespace {

GameValue PreprocessScriptFile(const GameValue &name, bool lineMarks) {
  const RString path = FindScript(name.GetString());
  if (path.IsEmpty()) return GameValue(RString());
  ScriptFilePreprocessor preprocessor(lineMarks);
  QOStrStream out;
  if (!preprocessor.Process(&out, path.Data())) return GameValue(RString());
  RString text;
  // The length comes from the stream, so its bytes need no terminating zero.
  text.SetPart(out.Data(), int(out.DataSize()));
  return GameValue(text);
}

} // namespace

GameValue StringPreprocess(GameState *, const GameValue &name) { return PreprocessScriptFile(name, false); }

GameValue StringPreprocessLineNumbers(GameState *, const GameValue &name) { return PreprocessScriptFile(name, true); }
