// Core commands on texts: concatenation, case mapping, conversion between
// texts and arrays of UTF-16 units, text forms, number parsing and compiling.
#include <cmath>
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/coreUnicode.hpp"
#include "Es/Strings/crt.hpp"

GameValue StrAdd(GameState *, const GameValue &a, const GameValue &b) {
  RString left = a.GetString(), right = b.GetString();
  return GameValue(RString(left.Data(), right.Data()));
}

namespace {

GameValue MapCase(const GameValue &text, bool upper) {
  RString source = text.GetString();
  if (source.IsEmpty()) return GameValue(source);
  std::u16string units = CoreUnicode::Utf8ToUtf16(source.Data());
  if (upper) {
    CoreUnicode::ToUpper(units);
  } else {
    CoreUnicode::ToLower(units);
  }
  return GameValue(CoreUnicode::Utf16ToUtf8(units.data(), units.size()));
}

} // namespace

GameValue StrToUpper(GameState *, const GameValue &text) { return MapCase(text, true); }
GameValue StrToLower(GameState *, const GameValue &text) { return MapCase(text, false); }

GameValue StrToArray(GameState *, const GameValue &text) {
  RString source = text.GetString();
  std::u16string units = CoreUnicode::Utf8ToUtf16(source.Data());
  GameDataArray *array = new GameDataArray;
  GameValue result(array);
  array->_value.Reserve(int(units.size()), int(units.size()));
  for (char16_t unit : units) array->_value.Add(GameValue(static_cast<float>(unit)));
  return result;
}

GameValue StrToString(GameState *, const GameValue &array) {
  const GameArrayType &items = array.GetArray();
  std::u16string units;
  units.reserve(items.Size());
  for (int i = 0; i < items.Size(); ++i) {
    int64_t code = CoreCommands::RoundIndex(items[i].GetScalar());
    // Values that no 32-bit integer holds convert like the hardware's
    // out-of-range conversion (0x80000000), whose low 16 bits are 0.
    if (code < INT32_MIN || code > INT32_MAX) code = 0;
    char16_t unit = static_cast<char16_t>(static_cast<uint32_t>(code) & 0xFFFF);
    if (unit == 0) break;
    units.push_back(unit);
  }
  return GameValue(CoreUnicode::Utf16ToUtf8(units.data(), units.size()));
}

GameValue AsString(GameState *, const GameValue &value) { return GameValue(value.GetText()); }

GameValue StringIgnore(GameState *, const GameValue &) { return GameValue(); }

GameValue ParseNumber(GameState *, const GameValue &text) {
  RString source = text.GetString();
  char *end = nullptr;
  double value = CrtStrtod(source.Data(), &end);
  return GameValue(static_cast<float>(value));
}

GameValue StringCompile(GameState *state, const GameValue &text) {
  // Compiled in a context of its own, so a compile error is reported there
  // and the caller's error state stays as it was.
  GameDataCode *code = new GameDataCode;
  GameValue result(code);
  RString source = text.GetString();
  code->_value._string = source;
  state->BeginContext(nullptr);
  SourceDoc doc(RString(), source);
  SourceDocPos pos(doc);
  state->CompileMultiple(doc, pos, code->_value._instructions, false,
                         state->GetCurrentNamespace());
  code->_value._compiled = state->GetError() == EvalOK;
  if (!code->_value._compiled) code->_value._instructions.Clear();
  state->EndContext();
  return result;
}
