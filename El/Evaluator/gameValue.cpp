/*
 * Implements how script values are created, compared, deep-copied and turned into text. GameValue
 * answers for the case without data itself and passes the rest to the virtual methods of its
 * counted GameData. Copying a handle shares the datum, assigning a plain value installs a new one,
 * and Duplicate separates two values completely. The comparisons of the kinds may cast their
 * argument because GameValue::IsEqualTo has matched the types first.
 */
#include "El/Evaluator/gameValue.hpp"

#include <cstring>

#include "El/Evaluator/gameState.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

namespace {

// The shared empty arrays that non-array data answer.
const GameArrayType &EmptyArrayConst() {
  static const GameArrayType empty;
  return empty;
}
// All callers get the same object, so a reference kept from an earlier call is emptied by the next
// one.
GameArrayType &EmptyArrayWritable() {
  static GameArrayType empty;
  // Whatever a caller appended to it is dropped, so it stays empty.
  empty.Clear();
  return empty;
}

// Arrays whose text is being written, innermost last: an array met again
// inside itself prints "..." instead of recursing without end.
struct ArrayTextChain {
  const GameArrayType *array;
  // The links live in the stack frames of the active ArrayText calls, so a chain must not be kept
  // after they return.
  const ArrayTextChain *outer;
};

RString ArrayText(const GameArrayType &array, const ArrayTextChain *outer);

RString ElementText(const GameValue &element, const ArrayTextChain *chain) {
  GameData *data = element.GetData();
  if (!data) return RString("<null>");
  if (data->GetType() == GameArray) {
    // The cast selects the const GetArray. A nil typed ARRAY also gets here and answers the shared
    // empty list, which the non-const overload would clear.
    const GameArrayType &inner = static_cast<const GameData *>(data)->GetArray();
    // Lists are matched by address, not content. An array a holding 1 and itself prints [1,...],
    // while one holding the same inner list twice side by side prints it in full both times.
    for (const ArrayTextChain *c = chain; c; c = c->outer) {
      if (c->array == &inner) return RString("...");
    }
    return ArrayText(inner, chain);
  }
  return data->GetText();
}

RString ArrayText(const GameArrayType &array, const ArrayTextChain *outer) {
  ArrayTextChain chain{&array, outer};
  RString result("[");
  for (int i = 0; i < array.Size(); ++i) {
    if (i > 0) result = result + RString(",");
    result = result + ElementText(array[i], &chain);
  }
  return result + RString("]");
}

} // namespace

void CopyDebugText(char *buffer, int size, const char *text) {
  // A size of 0 must stop here, since size - 1 would turn into a huge size_t below. With size 4,
  // the text "float" is cut to "flo" plus the terminator.
  if (!buffer || size <= 0) return;
  if (!text) text = "";
  size_t n = strlen(text);
  if (n > size_t(size - 1)) n = size_t(size - 1);
  memcpy(buffer, text, n);
  buffer[n] = 0;
}

// ---- GameData ----------------------------------------------------------------

const GameArrayType &GameData::GetArray() const { return EmptyArrayConst(); }
GameArrayType &GameData::GetArray() { return EmptyArrayWritable(); }

void GameData::GetTypeText(char *buffer, int size) {
  // The name comes from the global evaluator's type lookup, unlike GetDebugText, which uses the
  // datum's own GetTypeName.
  CopyDebugText(buffer, size, GlobalGameState().GetTypeName(GetType()).Data());
}

void GameData::GetValueText(int, char *buffer, int size) {
  CopyDebugText(buffer, size, GetText().Data());
}

// ---- GameValue ---------------------------------------------------------------

GameValue::GameValue(bool value) : _data(new GameDataBool(value)) {}
GameValue::GameValue(float value) : _data(new GameDataScalar(value)) {}
GameValue::GameValue(const RString &value) : _data(new GameDataString(value)) {}
GameValue::GameValue(const char *value) : _data(new GameDataString(RString(value))) {}
GameValue::GameValue(const GameArrayType &value) : _data(new GameDataArray(value)) {}

// The datum is replaced, not written to, so other values sharing the old one keep their content.
GameValue &GameValue::operator=(bool value) {
  _data = new GameDataBool(value);
  return *this;
}
GameValue &GameValue::operator=(float value) {
  _data = new GameDataScalar(value);
  return *this;
}
GameValue &GameValue::operator=(const RString &value) {
  _data = new GameDataString(value);
  return *this;
}
GameValue &GameValue::operator=(const char *value) {
  _data = new GameDataString(RString(value));
  return *this;
}
GameValue &GameValue::operator=(const GameArrayType &value) {
  // The new datum copies the list first, so assigning a value its own
  // element list is safe.
  _data = new GameDataArray(value);
  return *this;
}

GameType GameValue::GetType() const { return _data ? _data->GetType() : GameAny; }

const GameArrayType &GameValue::GetArray() const {
  return _data ? static_cast<const GameData *>(_data.GetRef())->GetArray() : EmptyArrayConst();
}
// Changes made through this reference are seen by every value that shares the array datum.
GameArrayType &GameValue::GetArray() { return _data ? _data->GetArray() : EmptyArrayWritable(); }

RString GameValue::GetText() const { return _data ? _data->GetText() : RString("<null>"); }

RString GameValue::GetDebugText() const {
  if (!_data) return RString("<null>");
  return RString(_data->GetTypeName(), " ") + _data->GetText();
}

bool GameValue::IsEqualTo(const GameValue &other) const {
  if (!_data || !other._data) return false;
  // This test must precede the type check: a nil typed SCALAR reports the same type as a real
  // scalar but is not a GameDataScalar, so the cast in the scalar comparison would be invalid.
  if (_data->IsNil() || other._data->IsNil()) return false;
  if (_data->GetType() != other._data->GetType()) return false;
  return _data->IsEqualTo(other._data);
}

void GameValue::Duplicate(const GameValue &source) {
  if (!source._data) {
    _data.Free();
    return;
  }
  // The clone is finished before the old datum is released, so a value can be duplicated from
  // itself.
  GameData *clone = source._data->Clone();
  if (!clone) {
    LogErrorLine("Data not cloned: %s", source.GetDebugText().Data());
    clone = new GameDataNil(GameAny);
  }
  _data = clone;
}

GameDataNamespace *GameValue::GetNamespace() const {
  if (!_data || GetType() != GameNamespace) return nullptr;
  return static_cast<GameDataNamespace *>(_data.GetRef());
}

// A true result means that storing the value in the array would make the array contain itself.
// Identity counts, not content: for array a, the value [1,[a]] matches at the second level, but an
// equal copy of a does not.
bool IsArrayContained(const GameArrayType &array, const GameValue &value) {
  if (value.GetType() != GameArray) return false;
  const GameArrayType &list = static_cast<const GameData *>(value.GetData())->GetArray();
  if (&list == &array) return true;
  for (const GameValue &element : list) {
    if (IsArrayContained(array, element)) return true;
  }
  return false;
}

// ---- kinds -------------------------------------------------------------------

RString GameDataScalar::GetText() const {
  char buffer[1024];
  // %g keeps six significant digits, so 0.1234567 prints as 0.123457 and the text may not give
  // back the same number.
  CrtFormat(buffer, sizeof buffer, "%g", double(_value));
  return RString(buffer);
}

bool GameDataScalar::IsEqualTo(const GameData *data) const {
  return _value == static_cast<const GameDataScalar *>(data)->_value;
}

RString GameDataBool::GetText() const { return RString(_value ? "true" : "false"); }

bool GameDataBool::IsEqualTo(const GameData *data) const {
  // Reading through the virtual GetBool avoids a cast, so GameDataIf can inherit this comparison.
  return _value == data->GetBool();
}

RString GameDataString::GetText() const { return RString("\"", _value.Data()) + RString("\""); }

bool GameDataString::IsEqualTo(const GameData *data) const {
  return strcmp(_value.Data(), static_cast<const GameDataString *>(data)->_value.Data()) == 0;
}

// The read-only flag is not carried over, so the clone of a read-only array can be written. An
// element that cannot be cloned becomes a nil of ANY.
GameData *GameDataArray::Clone() const {
  auto *clone = new GameDataArray;
  clone->_value.Resize(_value.Size());
  for (int i = 0; i < _value.Size(); ++i) clone->_value[i].Duplicate(_value[i]);
  return clone;
}

RString GameDataArray::GetText() const { return ArrayText(_value, nullptr); }

IDebugValue *GameDataArray::GetItem(int index) {
  if (index < 0 || index >= _value.Size()) return nullptr;
  GameData *data = _value[index].GetData();
  if (!data) return nullptr;
  // This count belongs to the caller, who must give it back with Release.
  data->AddRef();
  return data;
}

RString GameDataNil::GetText() const {
  if (_type == GameAny) return RString("any");
  RString result;
  // Words follow set order, so a nil of STRING | SCALAR prints "scalar string"; the empty type
  // prints an empty text.
  for (int i = 0; i < _type.RecordCount(); ++i) {
    const GameTypeType *record = _type.Record(i);
    const char *word = nullptr;
    char buffer[32];
    if (record == GameScalar.GetSingle()) word = "scalar";
    else if (record == GameBool.GetSingle()) word = "bool";
    else if (record == GameArray.GetSingle()) word = "array";
    else if (record == GameString.GetSingle()) word = "string";
    else if (record == GameNothing.GetSingle()) word = "nothing";
    else {
      // The address of the record, in full on this 64-bit host.
      CrtFormat(buffer, sizeof buffer, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(record)));
      word = buffer;
    }
    result = i == 0 ? RString(word) : result + RString(" ", word);
  }
  return result;
}

RString GameDataCode::GetText() const { return RString("{", _value._string.Data()) + RString("}"); }

// Only the source text decides; the instructions and the compiled flag are not compared.
bool GameDataCode::IsEqualTo(const GameData *data) const {
  return strcmp(_value._string.Data(), static_cast<const GameDataCode *>(data)->_value._string.Data()) ==
         0;
}

GameData *GameDataCode::Clone() const {
  auto *clone = new GameDataCode;
  clone->_value = _value;
  return clone;
}

bool GameDataWhile::IsEqualTo(const GameData *data) const {
  const GameData *a = _code;
  const GameData *b = static_cast<const GameDataWhile *>(data)->_code;
  // Two missing conditions count as equal, and so does a shared datum, even of a kind whose own
  // comparison always answers false, such as an array.
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->GetType() != b->GetType()) return false;
  return a->IsEqualTo(b);
}
