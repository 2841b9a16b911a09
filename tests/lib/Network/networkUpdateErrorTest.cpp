// The update error of two messages over their format's error table, and the
// distance weight of an update.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <memory>

#include "lib/Entities/magazine.hpp"
#include "lib/Network/networkMessage.hpp"

namespace {

// One item per error rule, each with the coefficient 2.
class UpdateErrorProbe : public NetworkMessage {
public:
  // sizeof works on the type of *this, so the answer is the size of the probe and not of the base
  // message.
  size_t GetSize() const override { return sizeof(*this); }
  AutoArray<bool> flags;
  RString text;
  int32_t count = 0;
  Vector3P place{0, 0, 0};
  Matrix3P turn = M3Identity;
  AutoArray<float> levels;
  AutoArray<NetworkId> crew;
  AutoArray<NetworkId> seen;
  AutoArray<NetworkNestedMessage> magazines;
  Vector3P speed{0, 0, 0};
};

// Builds the table in two halves that are joined by the item names: Add sets the type, default,
// error rule and coefficient, and SetItemOffset then ties the same name to a member. The strings
// in both halves must agree, because the name is the one thing that links a rule to its member.
NetworkMessageFormat UpdateErrorFormat() {
  NetworkMessageFormat f;
  using namespace NetworkErrorType;
  f.Add("flags", NDTBoolArray, NCTNone, AutoArray<bool>(), NotEqual, 2);
  f.Add("text", NDTString, NCTNone, RString(), NotEqual, 2);
  f.Add("count", NDTInteger, NCTNone, int32_t(0), AbsDif, 2);
  f.Add("place", NDTVector, NCTNone, VZero, AbsDif, 2);
  f.Add("turn", NDTMatrix, NCTNone, M3Identity, AbsDif, 2);
  f.Add("levels", NDTFloatArray, NCTNone, AutoArray<float>(), AbsDif, 2);
  f.Add("crew", NDTRefArray, NCTNone, AutoArray<NetworkId>(), NotEqualCount, 2);
  f.Add("seen", NDTRefArray, NCTNone, AutoArray<NetworkId>(), MissingCount, 2);
  f.Add("magazines", NDTObjectArray, NCTNone, NetworkNestedMessage{NMTMagazine, nullptr}, Magazines, 2);
  f.Add("speed", NDTVector, NCTNone, VZero, AbsDifOverTime, 2);
  f.SetItemOffset("flags", &UpdateErrorProbe::flags);
  f.SetItemOffset("text", &UpdateErrorProbe::text);
  f.SetItemOffset("count", &UpdateErrorProbe::count);
  f.SetItemOffset("place", &UpdateErrorProbe::place);
  f.SetItemOffset("turn", &UpdateErrorProbe::turn);
  f.SetItemOffset("levels", &UpdateErrorProbe::levels);
  f.SetItemOffset("crew", &UpdateErrorProbe::crew);
  f.SetItemOffset("seen", &UpdateErrorProbe::seen);
  f.SetItemOffset("magazines", &UpdateErrorProbe::magazines);
  f.SetItemOffset("speed", &UpdateErrorProbe::speed);
  return f;
}

// T is deduced from the braces, so {1.0f, 2.0f} gives an array of float and {r1, r2} one of
// NetworkId. The items keep the order of the list, which the rules that compare by index depend
// on.
template <class T>
AutoArray<T> UpdateErrorItems(std::initializer_list<T> values) {
  AutoArray<T> array;
  for (const T &v : values) array.Add(v);
  return array;
}

// Each magazine gets the creator 2, so two of them differ in nothing but the id and the ammunition
// passed in.
NetworkNestedMessage UpdateErrorMagazine(int32_t id, int32_t ammo) {
  auto message = CreateNetworkMessage(NMTMagazine);
  auto *magazine = dynamic_cast<NetworkMessageMagazine *>(message.get());
  // An ASSERT would return from the function without a value and does not compile here. The
  // expectation therefore records the failure and the test below it guards the pointer.
  EXPECT_NE(magazine, nullptr);
  if (magazine) {
    magazine->creator = 2;
    magazine->id = id;
    magazine->ammo = ammo;
  }
  return NetworkNestedMessage{NMTMagazine, std::shared_ptr<NetworkMessage>(std::move(message))};
}

// Both probes start with the same defaults and a case changes a single item, so the whole sum
// comes from that item's rule. The error and its time-dependent part are both checked in each
// case, which also catches a rule that feeds the wrong one of the two.
TEST(NetworkUpdateErrorTest, EachRuleAddsItsCoefficientTimesTheDifference) {
  const NetworkMessageFormat format = UpdateErrorFormat();
  const NetworkId r1{2, 1}, r2{2, 2}, r3{2, 3}, r4{2, 4};
  const struct {
    const char *name;
    std::function<void(UpdateErrorProbe &, UpdateErrorProbe &)> set;
    float error, errorDt;
  } cases[] = {
      {"identical", [](auto &, auto &) {}, 0, 0},
      {"bool arrays differ once",
       [](auto &a, auto &b) {
         // The arrays differ at the second and at the third place, yet 2 is the coefficient taken
         // once: the rule asks whether the arrays differ, not how often.
         a.flags = UpdateErrorItems({true, true, false});
         b.flags = UpdateErrorItems({true, false, true});
       },
       2, 0},
      {"strings without case",
       [](auto &a, auto &b) {
         // The texts differ in the case of each letter and still count as equal.
         a.text = RString("Abc");
         b.text = RString("aBC");
       },
       0, 0},
      {"ints",
       [](auto &a, auto &b) {
         // The difference is 5 - (-3) = 8, and 8 * 2 = 16.
         a.count = 5;
         b.count = -3;
       },
       16, 0},
      {"ints at the ends of the range",
       [](auto &a, auto &b) {
         // The true difference is 4294967295, which does not fit in int32_t, so the subtraction
         // has to be done in a wider type. As a float it rounds to 4294967296, and twice that is
         // the expected value.
         a.count = INT32_MAX;
         b.count = INT32_MIN;
       },
       8589934592.0f, 0},
      {"vectors", [](auto &a, auto &b) { b.place = Vector3P(3, 4, 0); }, 10, 0},
      {"orientation",
       [](auto &a, auto &b) { b.turn = Matrix3P(Vector3P(0, 0, -1), Vector3P(0, 1, 0), Vector3P(1, 0, 0)); },
       2 * 1.4142135f, 0},
      {"float arrays",
       [](auto &a, auto &b) {
         // The shared places add |1.0 - 1.5| = 0.5 and 0. The third value exists on one side and
         // adds a flat 1 instead of its own 7, so the sum is 1.5 before the coefficient.
         a.levels = UpdateErrorItems({1.0f, 2.0f});
         b.levels = UpdateErrorItems({1.5f, 2.0f, 7.0f});
       },
       2 * (1 + 0.5f), 0},
      {"references by index",
       [&](auto &a, auto &b) {
         // Place 0 agrees, place 1 holds r2 against r3, and place 2 exists on one side only: two
         // differences times 2 give 4.
         a.crew = UpdateErrorItems({r1, r2});
         b.crew = UpdateErrorItems({r1, r3, r4});
       },
       4, 0},
      {"references missing",
       [&](auto &a, auto &b) {
         // r2 is found although its index differs. r1 and r3 are each on one side only, but the
         // expected 2 is one coefficient, so the rule counts in one direction. The null reference
         // adds nothing.
         a.seen = UpdateErrorItems({r1, r2});
         b.seen = UpdateErrorItems({r2, r3, NetworkId{}});
       },
       2, 0},
      {"magazines by ammunition",
       [](auto &a, auto &b) {
         // The ids agree in order, so the ammunition is compared: 3 + 5 = 8 rounds give 0.8, which
         // is 0.1 a round, before the coefficient.
         a.magazines = UpdateErrorItems({UpdateErrorMagazine(1, 10), UpdateErrorMagazine(2, 20)});
         b.magazines = UpdateErrorItems({UpdateErrorMagazine(1, 13), UpdateErrorMagazine(2, 25)});
       },
       2 * 0.8f, 0},
      {"magazines in another order",
       [](auto &a, auto &b) {
         // The same two magazines are swapped. The comparison goes by position, and a mismatch
         // costs a flat 100 for the whole array: two places differ, but the result is 100 * 2.
         a.magazines = UpdateErrorItems({UpdateErrorMagazine(1, 10), UpdateErrorMagazine(2, 20)});
         b.magazines = UpdateErrorItems({UpdateErrorMagazine(2, 20), UpdateErrorMagazine(1, 10)});
       },
       200, 0},
      {"a magazine on one side only",
       [](auto &a, auto &b) {
         // The second entry of b has no message at all. It must count as a mismatch, with the same
         // flat 100, and must not be dereferenced.
         a.magazines = UpdateErrorItems({UpdateErrorMagazine(1, 10), UpdateErrorMagazine(2, 20)});
         b.magazines = UpdateErrorItems({UpdateErrorMagazine(1, 10), NetworkNestedMessage{NMTMagazine, nullptr}});
       },
       200, 0},
      {"speeds over time", [](auto &a, auto &b) { b.speed = Vector3P(1, 2, 2); }, 0, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    UpdateErrorProbe a, b;
    c.set(a, b);
    EXPECT_FLOAT_EQ(NetworkFormatError(format, a, b), c.error);
    // The last argument is the time. In the speed case the length of (1, 2, 2) is 3, and 3 * 0.5 *
    // 2 = 3; the other rules give 0 here because they do not depend on time.
    EXPECT_FLOAT_EQ(NetworkFormatErrorDt(format, a, b, 0.5f), c.errorDt);
  }
}

// The two messages differ in creator, position and the guaranteed flag, and the error must still
// be exactly 0, so none of these items may carry a rule that adds to it.
TEST(NetworkUpdateErrorTest, TheObjectPartAddsNothing) {
  NetworkMessageFormat format;
  NetworkMessageNetworkObject::CreateFormat(format);
  NetworkMessageNetworkObject::BindMembers(format);
  NetworkMessageNetworkObject a, b;
  b.objectCreator = 3;
  b.objectPosition = Vector3P(100, 0, 0);
  b.guaranteed = true;
  EXPECT_EQ(NetworkFormatError(format, a, b), 0.0f);
}

// Up to and including 20 the weight is 1, and beyond that it falls with the square: (20 / 40)^2 =
// 0.25. A camera at -FLT_MAX is the exception, with the full weight in spite of its distance; the
// plain formula would give it practically 0.
TEST(NetworkUpdateErrorTest, DistanceWeightFallsOffBeyondTwentyMetres) {
  const struct {
    Vector3P camera;
    float weight;
  } cases[] = {{Vector3P(-FLT_MAX, 0, 0), 1},
               {Vector3P(10, 0, 0), 1},
               {Vector3P(20, 0, 0), 1},
               {Vector3P(0, 0, 40), 0.25f}};
  for (const auto &c : cases) EXPECT_FLOAT_EQ(NetworkDistanceWeight(VZero, c.camera), c.weight);
}

} // namespace
