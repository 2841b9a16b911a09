// Core commands on arrays: joining, subtracting, counting, selecting,
// changing in place, membership and search.
#include <cmath>

#include "El/Evaluator/coreCommands.hpp"
#include "Es/Framework/appFrame.hpp"

int64_t CoreCommands::RoundIndex(float value) {
  if (std::isnan(value)) return INT64_MIN;
  // Far beyond any array size, and safely inside int64_t.
  constexpr double Limit = 1e15;
  double v = value;
  if (v > Limit) return int64_t(Limit);
  if (v < -Limit) return -int64_t(Limit);
  return static_cast<int64_t>(std::nearbyint(v)); // default mode: halves to even
}

using CoreCommands::MaxArrayIndex;
using CoreCommands::RoundIndex;

GameValue ListAdd(GameState *, const GameValue &a, const GameValue &b) {
  const GameArrayType &left = a.GetArray();
  const GameArrayType &right = b.GetArray();
  GameDataArray *array = new GameDataArray;
  GameValue result(array);
  int n = left.Size() + right.Size();
  array->_value.Reserve(n, n);
  // Elements are shared, not duplicated.
  for (const GameValue &item : left) array->_value.Add(item);
  for (const GameValue &item : right) array->_value.Add(item);
  return result;
}

GameValue ListSub(GameState *, const GameValue &a, const GameValue &b) {
  const GameArrayType &left = a.GetArray();
  const GameArrayType &right = b.GetArray();
  GameDataArray *array = new GameDataArray;
  GameValue result(array);
  for (const GameValue &item : left) {
    bool remove = false;
    for (const GameValue &other : right) {
      if (item.IsEqualTo(other)) {
        remove = true;
        break;
      }
    }
    if (!remove) array->_value.Add(item);
  }
  return result;
}

GameValue ListCount(GameState *, const GameValue &array) {
  return GameValue(static_cast<float>(array.GetArray().Size()));
}

GameValue ListSelect(GameState *state, const GameValue &array, const GameValue &index) {
  const GameArrayType &items = array.GetArray();
  // A bool index reads as 0 or 1 through GetScalar.
  int64_t i = RoundIndex(index.GetScalar());
  if (i >= 0 && i < items.Size()) return items[int(i)];
  // One past the end gives nothing without an error.
  if (i == items.Size()) return GameValue();
  state->SetError(EvalDivZero);
  return GameValue();
}

GameValue ListResize(GameState *state, const GameValue &array, const GameValue &count) {
  if (array.IsReadOnly()) {
    state->SetError(EvalBadVar);
    return GameValue();
  }
  int64_t n = RoundIndex(count.GetScalar());
  // Counts too large for the index rule are refused like negative ones
  // rather than allocating millions of elements.
  if (n < 0 || n >= MaxArrayIndex) {
    state->SetError(EvalDivZero);
    return GameValue();
  }
  GameValue target = array; // keeps the array alive while it changes
  target.GetArray().Resize(int(n));
  return GameValue();
}

GameValue ListSet(GameState *state, const GameValue &array, const GameValue &element) {
  const GameArrayType &pair = element.GetArray();
  if (pair.Size() != 2) {
    state->SetError(EvalDim, pair.Size(), 2);
    return GameValue();
  }
  // Hold the two items: storing may release the element array's last holder
  // when it sits inside the target.
  GameValue indexItem = pair[0];
  GameValue value = pair[1];
  if (indexItem.GetType() != GameScalar) {
    state->TypeError(GameScalar, indexItem.GetType());
    return GameValue();
  }
  int64_t index = RoundIndex(indexItem.GetScalar());
  if (index < 0 || index >= MaxArrayIndex) {
    state->SetError(EvalDivZero);
    return GameValue();
  }
  if (array.IsReadOnly()) {
    state->SetError(EvalBadVar);
    return GameValue();
  }
  GameValue target = array;
  GameArrayType &items = target.GetArray();
  if (items.Size() < index + 1) items.Resize(int(index + 1));
  if (IsArrayContained(items, value)) {
    LogErrorLine("%s(%d) : %s", CoreCommands::RecursiveArrayFile, CoreCommands::RecursiveArrayLine,
                 CoreCommands::RecursiveArrayMessage);
    state->SetError(EvalDim);
    return GameValue();
  }
  items[int(index)] = value;
  return GameValue();
}

GameValue ListIsIn(GameState *, const GameValue &x, const GameValue &array) {
  for (const GameValue &item : array.GetArray()) {
    if (item.IsEqualTo(x)) return GameValue(true);
  }
  return GameValue(false);
}

GameValue ListFind(GameState *, const GameValue &array, const GameValue &x) {
  const GameArrayType &items = array.GetArray();
  for (int i = 0; i < items.Size(); ++i) {
    if (items[i].IsEqualTo(x)) return GameValue(static_cast<float>(i));
  }
  return GameValue(-1.0f);
}
