// Script values and types: text forms, equality, cloning and the type set
// operations.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "Es/Framework/appFrame.hpp"
#include "tests/El/Evaluator/lineCapture.hpp"

namespace {

using evaluatortests::LineCapture;

// Builds script values directly, without a GameState, and checks what they print, how they
// compare, convert and copy, and how type sets combine. Text and Array are the shared helpers:
// Array makes nested lists from plain C++ values, and Text turns a result into a string that one
// comparison can check whole. Copies of a GameValue share their data, so several tests change one
// value and read another to tell sharing from cloning. The last tests need no values apart from
// one null, and work on the type constants alone.
std::string Text(const GameValue &value) { return value.GetText().Data(); }

GameValue Array(std::initializer_list<GameValue> items) {
  GameArrayType list;
  for (const GameValue &item : items) list.Add(item);
  return GameValue(list);
}

// Numbers print with six significant digits, as printf's %g does, but with a three-digit exponent
// on every platform. So 100000 stays plain, while 1e6 needs a seventh digit and becomes "1e+006".
TEST(GameValueText, NumbersUseTheRunTimeForms) {
  struct Case {
    float value;
    const char *text;
  } cases[] = {
      {1e6f, "1e+006"}, {0.5f, "0.5"}, {1.0f / 3.0f, "0.333333"}, {100000.0f, "100000"},
      {-0.0f, "-0"},    {1.5e-7f, "1.5e-007"}, {2.0f, "2"},
  };
  for (const Case &c : cases) EXPECT_EQ(Text(GameValue(c.value)), c.text) << c.text;
}

TEST(GameValueText, ArraysTextsAndOtherKinds) {
  EXPECT_EQ(Text(Array({1.0f, 2.0f, Array({true})})), "[1,2,[true]]");
  EXPECT_EQ(Text(Array({})), "[]");
  EXPECT_EQ(Text(Array({GameValue(), "a"})), "[<null>,\"a\"]");
  // Quotes inside a text are neither escaped nor doubled; printing only adds the outer pair.
  EXPECT_EQ(Text(GameValue("say \"hi\"")), "\"say \"hi\"\"");
  EXPECT_EQ(Text(GameValue(static_cast<const char *>(nullptr))), "\"\"");
  EXPECT_EQ(Text(GameValue(new GameDataNothing)), "nothing");
  EXPECT_EQ(Text(GameValue(new GameDataIf(true))), "true");
  EXPECT_EQ(Text(GameValue(new GameDataForClass)), "ForType <invisible>");
  EXPECT_EQ(Text(GameValue(new GameDataException)), "ExceptionType <invisible>");
  EXPECT_EQ(Text(GameValue(new GameDataWhile)), "");

  // A default GameValue holds no data, yet it can be asked for its text, debug text and type.
  GameValue none;
  EXPECT_EQ(Text(none), "<null>");
  EXPECT_EQ(std::string(none.GetDebugText()), "<null>");
  EXPECT_EQ(std::string(GameValue(1.5f).GetDebugText()), "float 1.5");
  EXPECT_TRUE(none.GetType() == GameAny);
}

TEST(GameValueText, ArrayHoldingItselfPrintsEllipsis) {
  GameValue outer = Array({1.0f});
  // The added element shares the data of outer, so the array now holds itself. Printing writes
  // "..." on meeting an array it is already inside, which gives "[1,...]".
  outer.GetArray().Add(outer);
  EXPECT_EQ(Text(outer), "[1,...]");
  // A cycle through a second array ends the same way instead of recursing.
  GameValue inner = Array({2.0f});
  GameValue a = Array({inner});
  inner.GetArray().Add(a);
  // Printing enters a, then inner, then meets a again, so the ellipsis stands for a and not for
  // inner.
  EXPECT_EQ(Text(a), "[[2,...]]");
  // Break the cycles so the arrays are released.
  outer.GetArray().Clear();
  inner.GetArray().Clear();
}

TEST(GameValueText, NilNamesItsTypes) {
  EXPECT_EQ(Text(GameValue(new GameDataNil(GameAny))), "any");
  GameValue set(new GameDataNil(GameScalar | GameString));
  EXPECT_EQ(Text(set), "scalar string");
  EXPECT_STREQ(set.GetData()->GetTypeName(), "void");
  EXPECT_TRUE(set.IsNil());
  EXPECT_EQ(Text(GameValue(new GameDataNil(GameType()))), "");
  // Only the "0x" prefix is compared, so the digits after it are free to change.
  EXPECT_EQ(Text(GameValue(new GameDataNil(GameCode))).substr(0, 2), "0x");
}

TEST(GameValueEquality, PerKind) {
  EXPECT_TRUE(GameValue("a").IsEqualTo(GameValue("a")));
  EXPECT_FALSE(GameValue("a").IsEqualTo(GameValue("A")));
  EXPECT_TRUE(GameValue(0.1f).IsEqualTo(GameValue(0.1f)));
  EXPECT_FALSE(GameValue(1.0f).IsEqualTo(GameValue(true)));
  EXPECT_FALSE(Array({1.0f}).IsEqualTo(Array({1.0f})));
  GameValue array = Array({1.0f});
  // Both sides share the same data here, so identity does not make arrays equal either. The null
  // and nil checks below follow the same rule.
  EXPECT_FALSE(array.IsEqualTo(array));
  EXPECT_FALSE(GameValue().IsEqualTo(GameValue()));
  GameValue nil(new GameDataNil(GameScalar));
  EXPECT_FALSE(nil.IsEqualTo(nil));
  // An `if` value and a boolean have different types.
  EXPECT_FALSE(GameValue(new GameDataIf(true)).IsEqualTo(GameValue(true)));

  GameValue condition("x > 1");
  GameValue whileA(new GameDataWhile(condition.GetData()));
  // This condition is a separate value with the same text, so the equality below has to come from
  // comparing contents and not pointers.
  GameValue whileB(new GameDataWhile(GameValue("x > 1").GetData()));
  EXPECT_TRUE(whileA.IsEqualTo(whileB));
  EXPECT_FALSE(whileA.IsEqualTo(GameValue(new GameDataWhile)));
}

TEST(GameValueConversions, Defaults) {
  EXPECT_EQ(GameValue(true).GetScalar(), 1.0f);
  // The conversion goes one way: a boolean reads as the number 1, but a number never set as a
  // boolean reads as false even when it is 1.
  EXPECT_FALSE(GameValue(1.0f).GetBool());
  EXPECT_EQ(std::string(GameValue(2.0f).GetString()), "");
  EXPECT_EQ(GameValue(2.0f).GetArray().Size(), 0);
  EXPECT_EQ(GameValue().GetArray().Size(), 0);
  // Appending to the shared empty array of a non-array does not leak into
  // the next reader.
  GameValue number(3.0f);
  number.GetArray().Add(GameValue(1.0f));
  EXPECT_EQ(GameValue(4.0f).GetArray().Size(), 0);
}

TEST(GameValueCopies, ShareDataAndCloneDeeply) {
  GameValue a = Array({1.0f, Array({2.0f})});
  GameValue shared = a;
  // The append goes through the copy and shows up in a, since both refer to one array.
  shared.GetArray().Add(GameValue(3.0f));
  EXPECT_EQ(Text(a), "[1,[2],3]");

  // The flag is set on the source only, to show that Duplicate makes a writable copy of a
  // read-only array.
  a.GetData()->SetReadOnly(true);
  GameValue copy;
  copy.Duplicate(a);
  EXPECT_FALSE(copy.IsReadOnly());
  // The change is made in the nested array, because a shallow clone would still share that one and
  // a would print "[1,[2,9],3]".
  copy.GetArray()[1].GetArray().Add(GameValue(9.0f));
  EXPECT_EQ(Text(a), "[1,[2],3]");
  EXPECT_EQ(Text(copy), "[1,[2,9],3]");

  GameValue none;
  // copy still holds an array at this point, so duplicating a null value must also drop the old
  // data.
  copy.Duplicate(none);
  EXPECT_EQ(copy.GetData(), nullptr);
}

TEST(GameValueCopies, NamespaceIsNotClonedAndLeavesNil) {
  GameDataNamespace ns(nullptr, RString("clonetest"), false);
  GameValue array = Array({1.0f, GameValue(&ns)});
  // The capture starts after the array is built, so the count of one line below covers the cloning
  // alone.
  LineCapture capture;
  GameValue copy;
  copy.Duplicate(array);
  ASSERT_EQ(capture.lines.size(), 1u);
  EXPECT_EQ(capture.lines[0], "Data not cloned: namespace Namespace");
  // The element that could not be cloned keeps its place as a nil of any type, so the indexes of
  // the other elements do not shift.
  EXPECT_TRUE(copy.GetArray()[1].IsNil());
  EXPECT_TRUE(copy.GetArray()[1].GetType() == GameAny);
}

TEST(GameValueContainment, FindsTheArrayAtAnyDepth) {
  GameValue target = Array({1.0f});
  GameValue holder = Array({Array({target})});
  EXPECT_TRUE(IsArrayContained(target.GetArray(), holder));
  EXPECT_TRUE(IsArrayContained(target.GetArray(), target));
  // The search goes by identity: an array with equal contents is not a match, while the array
  // itself, one line up, is.
  EXPECT_FALSE(IsArrayContained(target.GetArray(), Array({Array({1.0f})})));
  EXPECT_FALSE(IsArrayContained(target.GetArray(), GameValue(1.0f)));
}

TEST(GameValueDebugView, ArraysHandOutCountedElements) {
  GameValue array = Array({1.0f, GameValue()});
  IDebugValue *view = array.GetData();
  EXPECT_TRUE(view->IsArray());
  EXPECT_EQ(view->GetItemCount(), 2);
  IDebugValue *item = view->GetItem(0);
  ASSERT_NE(item, nullptr);
  // One reference belongs to the array element and one to the caller of GetItem, who must release
  // it; the Release below returns the 1 that is left.
  EXPECT_EQ(array.GetArray()[0].GetData()->RefCounter(), 2);
  char buffer[4];
  item->GetValueText(0, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "1");
  EXPECT_EQ(item->Release(), 1);
  // Null is returned both for an element that holds no data and for an index past the end.
  EXPECT_EQ(view->GetItem(1), nullptr);
  EXPECT_EQ(view->GetItem(5), nullptr);
  GameValue("abcdef").GetData()->GetValueText(0, buffer, sizeof buffer);
  // Four bytes leave room for three characters and the terminator, so the opening quote and "ab"
  // remain.
  EXPECT_STREQ(buffer, "\"ab");
}

TEST(GameTypeSets, UnionAndIntersection) {
  EXPECT_TRUE((GameString | GameArray) == (GameArray | GameString));
  EXPECT_TRUE((GameScalar | GameScalar) == GameScalar);
  EXPECT_TRUE((GameScalar | GameAny) == GameAny);
  EXPECT_TRUE((GameAny | GameScalar) == GameAny);
  // The two types share nothing, which gives the empty set. That is a different thing from
  // GameNothing, a type of its own.
  GameType none = GameScalar & GameBool;
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_FALSE(none == GameNothing);
  EXPECT_TRUE(none == GameType());
  EXPECT_TRUE((GameAny & GameScalar) == GameScalar);
  EXPECT_TRUE((GameStringOrArray & GameString) == GameString);
  // String is the only common member, and the result must collapse to a simple type rather than
  // stay a set of one.
  GameType common = GameStringOrArray & GameCodeOrString;
  EXPECT_TRUE(common == GameString);
  EXPECT_TRUE(common.IsSimple());
  EXPECT_FALSE(GameStringOrArray == GameString);
  EXPECT_TRUE(((GameScalar | GameBool | GameString) & (GameBool | GameString | GameCode)) ==
              (GameString | GameBool));
  EXPECT_TRUE((GameType() | GameBool) == GameBool);
  EXPECT_TRUE((GameBool & GameType()).IsEmpty());
  GameType construct = GameConstructTypes;
  EXPECT_EQ(construct.RecordCount(), 6);
}

TEST(GameTypeSets, Compatibility) {
  EXPECT_TRUE(GameStringOrArray.Accepts(GameString));
  EXPECT_TRUE(GameScalar.Accepts(GameAny));
  EXPECT_TRUE(GameAny.Accepts(GameNothing));
  EXPECT_FALSE(GameScalar.Accepts(GameBool));
  // Even GameAny refuses the empty set, although it accepts GameNothing.
  EXPECT_FALSE(GameAny.Accepts(GameType()));
  // A null value has type GameAny, so it passes where a number is wanted.
  EXPECT_TRUE(GameScalar.Accepts(GameValue().GetType()));
}

TEST(GameTypeSets, CopiesOwnTheirSets) {
  GameType a = GameScalar | GameBool;
  GameType b = a;
  // If b shared the set of a, this would raise the count of a from 2 to 3 as well.
  b |= GameString;
  EXPECT_EQ(a.RecordCount(), 2);
  EXPECT_EQ(b.RecordCount(), 3);
  b = a;
  EXPECT_TRUE(a == b);
  EXPECT_NE(a.GetCompound(), b.GetCompound());
}

} // namespace
