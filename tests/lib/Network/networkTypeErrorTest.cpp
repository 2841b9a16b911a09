// The update error of every registered message type agrees with the walk
// over its format's error table.
#include <gtest/gtest.h>

#include <memory>

#include "lib/Network/networkMessage.hpp"

namespace {

template <class T>
T &TypeErrorValue(NetworkMessage &message, const NetworkFormatItem &item) {
  return *static_cast<T *>(item.member(message));
}

Matrix3P TypeErrorTurn() { return Matrix3P(Vector3P(0, 0, -1), Vector3P(0, 1, 0), Vector3P(1, 0, 0)); }

// Makes the item of b differ from its value in a; false for a data type the
// table does not weigh.
bool TypeErrorChange(NetworkMessage &a, NetworkMessage &b, const NetworkFormatItem &item, bool nest = true) {
  switch (item.type) {
  case NDTBool: TypeErrorValue<bool>(b, item) = !TypeErrorValue<bool>(a, item); return true;
  case NDTInteger: TypeErrorValue<int32_t>(b, item) = TypeErrorValue<int32_t>(a, item) + 3; return true;
  case NDTInt64: TypeErrorValue<int64_t>(b, item) = TypeErrorValue<int64_t>(a, item) + 3; return true;
  case NDTFloat: TypeErrorValue<float>(b, item) = TypeErrorValue<float>(a, item) + 0.75f; return true;
  case NDTString:
    TypeErrorValue<RString>(a, item) = RString("abc");
    TypeErrorValue<RString>(b, item) = RString("XYZ");
    return true;
  case NDTVector: TypeErrorValue<Vector3P>(b, item) = TypeErrorValue<Vector3P>(a, item) + Vector3P(1, 2, 2); return true;
  case NDTMatrix: TypeErrorValue<Matrix3P>(b, item) = TypeErrorTurn(); return true;
  case NDTFloatArray: {
    auto &x = TypeErrorValue<AutoArray<float>>(a, item);
    auto &y = TypeErrorValue<AutoArray<float>>(b, item);
    x.Clear(); y.Clear();
    x.Add(1.0f); x.Add(2.0f);
    y.Add(1.5f); y.Add(2.0f); y.Add(7.0f);
    return true;
  }
  case NDTIntArray: {
    auto &x = TypeErrorValue<AutoArray<int>>(a, item);
    auto &y = TypeErrorValue<AutoArray<int>>(b, item);
    x.Clear(); y.Clear();
    x.Add(1); x.Add(2);
    y.Add(1); y.Add(5);
    return true;
  }
  case NDTStringArray: {
    auto &x = TypeErrorValue<AutoArray<RString>>(a, item);
    auto &y = TypeErrorValue<AutoArray<RString>>(b, item);
    x.Clear(); y.Clear();
    x.Add(RString("abc")); y.Add(RString("ABD"));
    return true;
  }
  case NDTRef: TypeErrorValue<NetworkId>(b, item) = NetworkId{2, 7}; return true;
  case NDTBoolArray: {
    auto &x = TypeErrorValue<AutoArray<bool>>(a, item);
    auto &y = TypeErrorValue<AutoArray<bool>>(b, item);
    x.Clear(); y.Clear();
    x.Add(true); x.Add(false);
    y.Add(true); y.Add(true);
    return true;
  }
  case NDTObject:
  case NDTObjectOrNull: {
    if (!nest) return false;
    auto &x = TypeErrorValue<NetworkNestedMessage>(a, item);
    auto &y = TypeErrorValue<NetworkNestedMessage>(b, item);
    x.type = y.type = item.nestedType;
    x.message = std::shared_ptr<NetworkMessage>(CreateNetworkMessage(item.nestedType));
    y.message = std::shared_ptr<NetworkMessage>(CreateNetworkMessage(item.nestedType));
    if (!x.message || !y.message) return false;
    const NetworkMessageFormat &inner = *GetNetworkMessageFormat(item.nestedType);
    for (int k = 0; k < inner.Size(); ++k)
      if (inner[k].member) TypeErrorChange(*x.message, *y.message, inner[k], false);
    return true;
  }
  case NDTObjectArray: {
    auto &x = TypeErrorValue<AutoArray<NetworkNestedMessage>>(a, item);
    auto &y = TypeErrorValue<AutoArray<NetworkNestedMessage>>(b, item);
    x.Clear(); y.Clear();
    for (int i = 0; i < 2; ++i) {
      x.Add(NetworkNestedMessage{item.nestedType, std::shared_ptr<NetworkMessage>(CreateNetworkMessage(item.nestedType))});
      y.Add(NetworkNestedMessage{item.nestedType, std::shared_ptr<NetworkMessage>(CreateNetworkMessage(item.nestedType))});
      if (!x[i].message) return false;
      NetworkMessageContext cx(x[i].message.get(), GetNetworkMessageFormat(item.nestedType), NMCCreate, true);
      NetworkMessageContext cy(y[i].message.get(), GetNetworkMessageFormat(item.nestedType), NMCCreate, true);
      int32_t id = i + 1, ammo = 10 * i, more = 10 * i + 3 + 2 * i;
      (void)cx.Transfer("id", id); (void)cy.Transfer("id", id);
      (void)cx.Transfer("ammo", ammo); (void)cy.Transfer("ammo", more);
    }
    return true;
  }
  case NDTRefArray: {
    auto &x = TypeErrorValue<AutoArray<NetworkId>>(a, item);
    auto &y = TypeErrorValue<AutoArray<NetworkId>>(b, item);
    x.Clear(); y.Clear();
    x.Add(NetworkId{2, 1}); x.Add(NetworkId{2, 2});
    y.Add(NetworkId{2, 2}); y.Add(NetworkId{2, 3}); y.Add(NetworkId{2, 4});
    return true;
  }
  default: return false;
  }
}

// The error of a nested item, which the table does not weigh: the nested
// messages' own error when both carry one. A nested item without an error
// type (the one-off messages) weighs nothing.
float TypeErrorNested(const NetworkMessage &a, const NetworkMessage &b, const NetworkFormatItem &item) {
  if (item.type != NDTObject && item.type != NDTObjectOrNull) return 0.0f;
  if (item.errorType == NetworkErrorType::None) return 0.0f;
  auto &x = TypeErrorValue<NetworkNestedMessage>(const_cast<NetworkMessage &>(a), item);
  auto &y = TypeErrorValue<NetworkNestedMessage>(const_cast<NetworkMessage &>(b), item);
  return x.message && y.message ? x.message->CalculateError(*y.message) : 0.0f;
}

// Every registered type, one item changed at a time: the data object's
// error is the walk over its type's error table (plus, for a nested
// message, that message's own error), both ways, and so is the part that
// grows with time.
TEST(NetworkTypeErrorTest, EveryTypeWeighsEachItemAsItsErrorTableSays) {
  int weighed = 0;
  for (int32_t type = 0; type < NMTN; ++type) {
    if (!HasNetworkMessageClass(type)) continue;
    const NetworkMessageFormat &format = *GetNetworkMessageFormat(type);
    for (int k = 0; k < format.Size(); ++k) {
      const NetworkFormatItem &item = format[k];
      if (!item.member) continue;
      SCOPED_TRACE(testing::Message() << GetNetworkMessageTypeInfo(type).name << " " << item.name.Data());
      auto a = CreateNetworkMessage(type);
      auto b = CreateNetworkMessage(type);
      ASSERT_TRUE(a && b);
      if (!TypeErrorChange(*a, *b, item)) continue;
      const float nested = TypeErrorNested(*a, *b, item);
      const float walk = NetworkFormatError(format, *a, *b);
      if (walk + nested != 0.0f) ++weighed;
      EXPECT_FLOAT_EQ(a->CalculateError(*b), walk + nested);
      EXPECT_FLOAT_EQ(b->CalculateError(*a), NetworkFormatError(format, *b, *a) + TypeErrorNested(*b, *a, item));
      EXPECT_FLOAT_EQ(a->CalculateErrorDt(*b, 0.5f), NetworkFormatErrorDt(format, *a, *b, 0.5f));
      EXPECT_EQ(a->CalculateError(*a), 0.0f);
    }
  }
  // The walk found the formats of the registered update types.
  EXPECT_GT(weighed, 100);
}

// The supply store's ids are the one rule beyond the table: two ids of
// creator 0 (links to no network object) count as equal.
TEST(NetworkTypeErrorTest, SupplyIdsOfCreatorZeroCountAsEqual) {
  const NetworkMessageFormat &format = *GetNetworkMessageFormat(NMTUpdateSupply);
  const int index = format.FindItem("supplying");
  ASSERT_GE(index, 0);
  auto a = CreateNetworkMessage(NMTUpdateSupply);
  auto b = CreateNetworkMessage(NMTUpdateSupply);
  TypeErrorValue<NetworkId>(*b, format[index]) = NetworkId{0, 5};
  EXPECT_EQ(a->CalculateError(*b), 0.0f);
  EXPECT_EQ(NetworkFormatError(format, *a, *b), format[index].errorCoef);
  TypeErrorValue<NetworkId>(*b, format[index]) = NetworkId{2, 5};
  EXPECT_EQ(a->CalculateError(*b), format[index].errorCoef);
}

} // namespace
