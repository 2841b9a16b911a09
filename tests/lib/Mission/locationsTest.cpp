// Location types, the area test, drawing, the archive transfers and
// references of locations, the location tree and the searches over the
// world's and the landscape's locations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "tests/lib/Mission/locationFixture.hpp"
#include "tests/lib/Mission/recordingMap.hpp"
#include "tests/lib/archiveText.hpp"

namespace {

using locationtest::LocationScope;
using locationtest::RecordingMap;

// Each test gets its own landscape, world and configuration through the scope. The reference to
// the reported lines is declared after the scope because it is bound to a member of it.
class LocationTest : public ::testing::Test {
protected:
  LocationScope<> scope;
  banktest::FrameLines &lines = scope.terrain.frameLines;
};

// ---- types ----

TEST_F(LocationTest, TypesReadTheirKeys) {
  // These references keep the types alive; the table below holds only raw pointers to them.
  Ref<LocationType> town = scope.Type("Town"), zone = scope.Type("Zone"), odd = scope.Type("Odd");
  struct Case {
    LocationType *type;
    int32_t style;
    float size, importance;
    uint32_t color;
    bool shadow;
  } cases[] = {
      {town, 0, 24, 3, 0xFFFF0000u, true},
      // An area's size is 1 whatever the class says; no "importance" is 0.
      {zone, 1, 1, 0, 0x8000FF00u, false},
      {odd, int32_t(0x80000000u), odd->GetSize(), 0, 0xFFFFFFFFu, odd->HasShadow()},
  };
  // Colours are packed as alpha, red, green, blue. Three numbers imply full alpha, so {1, 0, 0}
  // becomes FFFF0000, and Zone's alpha of 0.5 becomes 80. Odd's two numbers are not a usable
  // colour and give white, and its unknown style gives the lowest int. Odd has no size or shadow
  // key, so those two are compared with themselves and demand no particular value.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type->GetName().Data());
    EXPECT_EQ(int32_t(c.type->GetDrawStyle()), c.style);
    EXPECT_EQ(c.type->GetSize(), c.size);
    EXPECT_EQ(c.type->GetImportance(), c.importance);
    EXPECT_EQ(c.type->GetColor().Value(), c.color);
    EXPECT_EQ(c.type->HasShadow(), c.shadow);
  }
  EXPECT_FLOAT_EQ(town->GetTextSize(), 0.05f);
  // The keys "Odd" lacks are reported by the configuration.
  EXPECT_TRUE(lines.Has("CfgLocationTypes/Odd.texture'")) << ::testing::PrintToString(lines.lines);
}

TEST_F(LocationTest, BankSharesTypesByNameAndReusesFreedSlots) {
  // Type names are matched without regard to case, so "town", "TOWN" and "Town" all lead to one
  // shared object.
  Ref<LocationType> town = scope.Type("town");
  EXPECT_EQ(GLocationTypes().New("TOWN"), town.GetRef());
  EXPECT_EQ(GLocationTypes().Find("Town"), town.GetRef());

  Ref<LocationType> zone = scope.Type("Zone");
  // The count is taken while both types are alive, so that a slot freed afterwards can be told
  // from a new one.
  const int slots = GLocationTypes().Size();
  // The link is weak: it does not keep the type alive, and it turns null once the last Ref is
  // dropped on the next line. The bank does not own its types either, so Find no longer knows the
  // name.
  LLink<LocationType> oldTown(town.GetRef());
  town = nullptr;
  EXPECT_TRUE(oldTown.IsNull());
  EXPECT_EQ(GLocationTypes().Find("Town"), nullptr);
  // The freed slot takes the next type: the bank does not grow.
  Ref<LocationType> hill = scope.Type("Hill");
  EXPECT_EQ(GLocationTypes().Size(), slots);
  // The name is loaded again as a fresh type.
  Ref<LocationType> again = scope.Type("Town");
  EXPECT_EQ(again->GetImportance(), 3.0f);
  EXPECT_EQ(GLocationTypes().Find("town"), again.GetRef());
}

// ---- the area test ----

TEST_F(LocationTest, AreaTestOfEllipsesAndRectangles) {
  // A quarter turn in radians, as a float. It swaps the axes: a 20 by 5 rectangle then reaches 5
  // along x and 20 along z, so (104, 119) is inside and (106, 100) is not.
  const float quarter = 1.5707963705062866f;
  struct Case {
    bool rectangular;
    float a, b, angle, x, z;
    bool inside;
  } cases[] = {
      {false, 10, 10, 0, 109.99f, 100, true},   {false, 10, 10, 0, 110.01f, 100, false},
      {true, 20, 5, 0, 119, 104, true},         {true, 20, 5, 0, 100, 106, false},
      {true, 5, 20, 0, 104, 119, true},         {true, 5, 20, 0, 106, 100, false},
      {true, 20, 5, quarter, 104, 119, true},   {true, 20, 5, quarter, 106, 100, false},
      {true, 0, 5, 0, 100, 100, false},         {false, 0, 10, 0, 100.5f, 105, false},
      {false, 0, 10, 0, 100, 100, true},
  };
  // The centre is (100, 100), and a and b are half extents: with a = 20, x = 119 is 19 away and
  // still inside. A zero extent is treated differently by the two shapes: a rectangle with a = 0
  // does not contain even its centre, while an ellipse with a = 0 contains its centre but not a
  // point half a metre aside.
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rectangular << " " << c.a << " " << c.b << " " << c.angle << " ("
                                      << c.x << ", " << c.z << ")");
    Ref<Location> location = new Location(nullptr, Vector3P(100, 0, 100), c.a, c.b, c.angle);
    location->_rectangular = c.rectangular;
    EXPECT_EQ(location->IsInside(Vector3P(c.x, 0, c.z)), c.inside);
  }
}

// While an object is attached, the position and the area test use the object's place, but
// _position keeps the original value. That stored value is what gets saved, and it applies again
// once the link is cleared.
TEST_F(LocationTest, AttachedLocationFollowsItsObjectButSavesItsOwnPosition) {
  Ref<Object> tank = new Object(nullptr, CreateObjectId{});
  tank->Move(Vector3P(50, 0, 60));
  Ref<DynamicLocation> location = new DynamicLocation("Zone", Vector3P(100, 0, 100), 5, 5);
  location->_attached = tank.GetRef();
  // The link stays locked once for the location's life.
  EXPECT_EQ(location->_attached.GetLockCount(), 1);
  EXPECT_EQ(location->GetPosition(), Vector3P(50, 0, 60));
  // The point is 2 and 1 away from the tank at (50, 60), well within the extents of 5. The next
  // check uses the location's own stored centre, which is no longer inside.
  EXPECT_TRUE(location->IsInside(Vector3P(52, 0, 61)));
  EXPECT_FALSE(location->IsInside(Vector3P(100, 0, 100)));
  const std::string text = testsupport::ArchiveSaveText(*location);
  EXPECT_NE(text.find("position[]={100,0,100};"), std::string::npos) << text;
  location->_attached = nullptr;
  EXPECT_EQ(location->GetPosition(), Vector3P(100, 0, 100));
}

// ---- drawing ----

TEST_F(LocationTest, DrawingByTheTypesStyle) {
  Ref<LocationType> town = scope.Type("Town");
  // The expected text is looked up at run time, so the test does not depend on what the string
  // table holds for this key. An icon shows the localized text, whereas the Name style passes the
  // reference on untouched.
  const std::string localized = LocalizeReference("$STR_LOC_NOWHERE").Data();
  struct Case {
    const char *type;
    bool rectangular;
    const char *text;
    std::vector<std::string> calls;
  } cases[] = {
      {"Town", false, "$STR_LOC_NOWHERE",
       {"sign " + std::string(town->GetTexture() ? "texture" : "none") + " FFFF0000 (100,0,100) 24 24 0 '" +
        localized + "' 1 " + (town->GetFont() ? "font" : "nofont") + " 0.05"}},
      {"Zone", false, "Lake", {"ellipse (100,0,100) 30 10 0 8000FF00 none", "sign none 8000FF00 (130,0,100) 0 0 0 'Lake' 0 nofont 0.04"}},
      {"Zone", true, "", {"rectangle (100,0,100) 30 10 0 8000FF00 none"}},
      {"Hill", false, "Top", {"mount (100,0,100) 10"}},
      {"Label", false, "$STR_LOC_NOWHERE", {"name (100,0,100) '$STR_LOC_NOWHERE' nofont 0.02 FFFFFFFF"}},
      {"Odd", false, "Odd", {}},
      {nullptr, false, "None", {}},
  };
  // An area's label is placed at the end of its first half extent: the centre x of 100 plus a = 30
  // gives 130. A style that is not recognized and a missing type both draw nothing.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type ? c.type : "no type");
    Ref<Location> location =
        new Location(c.type ? scope.Type(c.type) : nullptr, Vector3P(100, 0, 100), 30, 10, 0);
    location->_rectangular = c.rectangular;
    location->_text = c.text;
    RecordingMap map;
    location->Draw(map, false);
    // Town is left out because its expected call already names the font according to what the type
    // really has. For the other types the expectation is always "nofont", so the recorded calls
    // are adjusted to it.
    if (c.type && std::string(c.type) != "Town") {
      // Fonts come from the engine; the dummy one may give none.
      for (std::string &call : map.calls)
        if (const size_t at = call.find(" font "); at != std::string::npos) call.replace(at, 6, " nofont ");
    }
    EXPECT_EQ(map.calls, c.calls);
  }
}

// Without the flag the drawing follows the attached tank at (50, 60); with it, the stored (100,
// 100) is used. Both extents are 0 here, so the 10 in the calls is not one of them; it matches the
// surface height of the flat landscape.
TEST_F(LocationTest, DrawingWithTheFlagUsesTheStoredPosition) {
  Ref<Object> tank = new Object(nullptr, CreateObjectId{});
  tank->Move(Vector3P(50, 0, 60));
  Ref<Location> location = new Location(scope.Type("Hill"), Vector3P(100, 0, 100), 0, 0);
  location->_attached = tank.GetRef();
  RecordingMap map;
  location->Draw(map, false);
  location->Draw(map, true);
  EXPECT_EQ(map.calls, (std::vector<std::string>{"mount (50,0,60) 10", "mount (100,0,100) 10"}));
}

// ---- archive ----

// What a member of a saved class holds: the text between "name=" and the
// next ';' (or "class" when it is a subclass, "" when missing).
std::string SavedMember(const std::string &text, const std::string &name) {
  // The character after the name must end it, so that a class whose name merely begins with the
  // wanted one does not match.
  for (const char *end : {"\r", "\n", " "})
    if (text.find("class " + name + end) != std::string::npos) return "class";
  // Arrays are written with "[]" after the name, so both spellings are tried, each from the start
  // of the text.
  for (const std::string &key : {name + "=", name + "[]="}) {
    size_t at = 0;
    while ((at = text.find(key, at)) != std::string::npos) {
      // A key counts only at the start of the text or after white space. Otherwise a search for
      // "a" would stop at the last letter of any longer key that ends in "a=".
      if (at == 0 || text[at - 1] == '\n' || text[at - 1] == ' ' || text[at - 1] == '\t') {
        const size_t start = at + key.size();
        // If no semicolon follows, find gives npos and substr then takes everything to the end of
        // the text.
        return text.substr(start, text.find(';', start) - start);
      }
      // Stepping past the rejected match lets the search go on and guarantees that the loop ends.
      at += key.size();
    }
  }
  return "";
}

TEST_F(LocationTest, DynamicLocationWritesItsMembersAndVariables) {
  Ref<DynamicLocation> location = scope.Dynamic("Zone", Vector3P(1, 2, 3), 4, 5);
  location->_text = "Lake";
  std::string text = testsupport::ArchiveSaveText(*location);
  for (const char *member : {"type", "position", "a", "b", "angle", "rectangular", "importance", "text", "varName",
                             "id", "Variables"})
    EXPECT_NE(SavedMember(text, member), "") << member << " in " << text;
  EXPECT_EQ(SavedMember(text, "type"), "\"Zone\"");
  // The side and the attached object are written only when they are set, so a fresh location has
  // neither member. A saved but empty string would show up as two quotation marks instead.
  EXPECT_EQ(SavedMember(text, "side"), "");
  EXPECT_EQ(SavedMember(text, "attached"), "");

  location->_side = 1;
  location->_vars.VarSet("foo", GameValue(5.0f));
  text = testsupport::ArchiveSaveText(*location);
  // The side is a number in memory but is saved by its name, and loading turns "WEST" back into 1.
  EXPECT_EQ(SavedMember(text, "side"), "\"WEST\"") << text;
  Ref<DynamicLocation> loaded = new DynamicLocation();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  // The two pointers are equal because loading looks the type up by name in the bank, which hands
  // out the object the first location still holds.
  EXPECT_EQ(loaded->_type.GetRef(), location->_type.GetRef());
  EXPECT_EQ(loaded->_position, Vector3P(1, 2, 3));
  EXPECT_EQ(loaded->_b, 5.0f);
  EXPECT_EQ(loaded->_text, RString("Lake"));
  EXPECT_EQ(loaded->_side, 1);
  GameValue foo;
  ASSERT_TRUE(loaded->GetVars()->VarGet("foo", foo));
  EXPECT_EQ(foo.GetScalar(), 5.0f);
}

TEST_F(LocationTest, LocationWithoutTypeSavesAnEmptyType) {
  Ref<Location> location = new Location();
  const std::string text = testsupport::ArchiveSaveText(*location);
  // A missing type is still written, as an empty quoted string, so the member is present when the
  // text is loaded.
  EXPECT_EQ(SavedMember(text, "type"), "\"\"") << text;
  Ref<Location> loaded = new Location(scope.Type("Town"), Vector3P(0, 0, 0), 0, 0);
  loaded->_type = nullptr;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  EXPECT_EQ(loaded->_type.GetRef(), nullptr);
}

TEST_F(LocationTest, MissingMemberFailsAfterTheOnesBeforeIt) {
  // The text has no "a", which is read directly after the position. The load stops there with the
  // no-entry error, and the type and position read before it keep their loaded values; "b" and
  // "angle" are present but come later.
  const std::string text = "version=1;\ntype=\"Town\";\nposition[]={1,2,3};\nb=1;\nangle=0;\n";
  Ref<Location> loaded = new Location();
  EXPECT_EQ(testsupport::ArchiveLoadFirstPass(text, *loaded), GClassDbFunctions->GetNoEntryError());
  EXPECT_TRUE(lines.Has("Error in statement: ar.Serialize(\"a\", _a, 1)")) << ::testing::PrintToString(lines.lines);
  ASSERT_NE(loaded->_type.GetRef(), nullptr);
  EXPECT_EQ(loaded->_type->GetName(), RString("Town"));
  EXPECT_EQ(loaded->_position, Vector3P(1, 2, 3));
}

TEST_F(LocationTest, VariablesFailureGivesTheArchiveItsParametersBack) {
  // "Variables" is missing: the load fails there and the archive's
  // parameters are the ones it had.
  Ref<DynamicLocation> source = new DynamicLocation("Zone", Vector3P(1, 2, 3), 4, 5);
  std::string text = testsupport::ArchiveSaveText(*source);
  const size_t at = text.find("class Variables");
  ASSERT_NE(at, std::string::npos) << text;
  text = text.substr(0, at);
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  // Only the address of this variable matters: it serves as a recognizable value for the archive's
  // parameters. Loading the variables replaces the parameters for a while, and they must be put
  // back on the failing path too.
  int marker = 0;
  ParamArchiveLoad ar(in, &marker);
  ASSERT_TRUE(ar.IsLoaded()) << text;
  Ref<DynamicLocation> loaded = new DynamicLocation();
  EXPECT_NE(loaded->Serialize(ar), LSOK);
  EXPECT_EQ(ar.GetParams(), &marker);
}

// A holder of a weak link to a location, saved as a reference "loc".
struct LocationRefHolder : SerializeClass {
  LLink<Location> link;
  LSError Serialize(ParamArchive &ar) override { return ar.SerializeRef("loc", link, 1); }
};

TEST_F(LocationTest, ReferencesNameDynamicLocationsByIdAndStaticOnesByCell) {
  // Both towns fall in the same cell, so position alone cannot tell them apart. The first gets id
  // 0 and the second id 1 within the cell, and a reference has to save the id as well as the
  // coordinates.
  Ref<Location> map = scope.Static("Town", Vector3P(1234.6f, 0, 987.2f));
  Ref<Location> twin = scope.Static("Town", Vector3P(1234.6f, 0, 987.2f));
  ASSERT_EQ(twin->_id, 1);
  Ref<DynamicLocation> made = scope.Dynamic("Zone", Vector3P(5, 0, 5));
  // The ids of script-made locations are given out here, so this has to run before a reference to
  // one is saved.
  scope.world.NumberLocations();

  LocationRefHolder holder;
  holder.link = twin.GetRef();
  std::string text = testsupport::ArchiveSaveText(holder);
  EXPECT_NE(text.find("x=1234.6"), std::string::npos) << text;
  // The member "y" holds the map's second coordinate, which is Z in the position.
  EXPECT_NE(text.find("y=987.2"), std::string::npos) << text;
  LocationRefHolder loaded;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK);
  EXPECT_EQ(loaded.link.GetLink(), twin.GetRef());

  holder.link = made.GetRef();
  text = testsupport::ArchiveSaveText(holder);
  EXPECT_EQ(SavedMember(text, "x"), "") << text;
  // A script-made location is named by a negative id alone, without coordinates: the first entry
  // of the world's list is -1, the second -2.
  EXPECT_EQ(SavedMember(text, "id"), "-1") << text;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK);
  EXPECT_EQ(loaded.link.GetLink(), made.GetRef());

  holder.link = nullptr;
  // A null link writes no class at all.
  EXPECT_EQ(testsupport::ArchiveSaveText(holder).find("class loc"), std::string::npos);
}

TEST_F(LocationTest, ReferencesThatNameNothingLoadNull) {
  Ref<Location> map = scope.Static("Town", Vector3P(40, 0, 30));
  Ref<DynamicLocation> made = scope.Dynamic("Zone", Vector3P(5, 0, 5));
  const char *cases[] = {
      "x=40;y=30;id=1;",  // the cell holds one location
      "id=-2;",           // one world entry
      "id=-2147483648;",  // the lowest id
      "x=1e30;y=30;id=0;", "x=40;y=-1e30;id=0;", "x=5000;y=30;id=0;", "id=0;", "",
  };
  for (const char *members : cases) {
    SCOPED_TRACE(members);
    const std::string text = std::string("version=1;\nclass loc {") + members + "};\n";
    LocationRefHolder loaded;
    // The link starts out set, so a null afterwards proves that loading cleared it and did not
    // just leave it alone. A reference whose target cannot be found is not an error: the load
    // still returns LSOK.
    loaded.link = map.GetRef();
    ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK);
    EXPECT_EQ(loaded.link.GetLink(), nullptr);
  }
  LocationRefHolder loaded;
  // The counterpart to the failing cases: coordinates are rounded to the cell, so 40.3 and 29.6
  // lead to (40, 30), where the location with id 0 is found.
  ASSERT_EQ(testsupport::ArchiveLoadText("version=1;\nclass loc {x=40.3;y=29.6;id=0;};\n", loaded), LSOK);
  EXPECT_EQ(loaded.link.GetLink(), map.GetRef());
}

TEST_F(LocationTest, WorldListsEachScriptLocationOnce) {
  Ref<DynamicLocation> a = new DynamicLocation("Zone", Vector3P(0, 0, 0), 1, 1);
  Ref<DynamicLocation> b = new DynamicLocation("Zone", Vector3P(0, 0, 0), 1, 1);
  // AddLocation returns the index of the new entry, or -1 when the location is already listed.
  // NumberLocations turns index 1 into id -2, which keeps these ids apart from the ids from 0
  // upwards used within a cell.
  EXPECT_EQ(scope.world.AddLocation(a), 0);
  EXPECT_EQ(scope.world.AddLocation(b), 1);
  EXPECT_EQ(scope.world.AddLocation(a), -1);
  scope.world.NumberLocations();
  EXPECT_EQ(b->_id, -2);
  EXPECT_TRUE(scope.world.RemoveLocation(a));
  EXPECT_FALSE(scope.world.RemoveLocation(a));
  ASSERT_EQ(scope.world.Locations().Size(), 1);
  EXPECT_EQ(scope.world.Locations()[0].GetRef(), b.GetRef());
}

// ---- the tree ----

// The item a slot holds as its cell "x,z"; "-" for an empty slot, "node"
// for a node.
std::string SlotText(const LocationQuadTree &tree, int32_t slot) {
  // A slot value has three meanings: -1 is empty, a value from 0 upwards is the index of a node's
  // first child slot, and any lower value stands for an item. The empty case has to be ruled out
  // before the value is passed to ItemOfSlot.
  const int32_t value = tree.Slots()[slot];
  if (value == -1) return "-";
  if (value >= 0) return "node";
  const LocationsItem *item = tree.ItemOfSlot(value);
  return std::to_string(item->X()) + "," + std::to_string(item->Z());
}

TEST(LocationTreeTest, GrowthAroundTheFirstCell) {
  LocationQuadTree tree;
  Ref<Location> first = new Location(nullptr, Vector3P(0.4f, 0, 0.3f), 0, 0);
  tree.AddLocation(first);
  EXPECT_EQ(tree.Depth(), 0);
  EXPECT_EQ(SlotText(tree, 0), "0,0");

  Ref<Location> second = new Location(nullptr, Vector3P(5, 0, 3), 0, 0);
  tree.AddLocation(second);
  // The tree grows until its side covers the largest coordinate: 5 needs a side of 8, which is 2
  // to the power 3. The first cell moves down to the lowest level, so the path holds three nodes
  // of four slots below the root slot, 13 in all.
  EXPECT_EQ(tree.Depth(), 3);
  EXPECT_EQ(tree.Slots().Size(), 1 + 3 * 4);
  const int32_t root = tree.Slots()[0];
  // In the root node x = 5 lies in the upper half, from 4, and z = 3 in the lower, which selects
  // quadrant 2. This shows that x contributes 2 to the quadrant number. The cell stays there as a
  // leaf, since nothing else shares the quadrant.
  EXPECT_EQ(SlotText(tree, root + 2), "5,3");
  const int32_t q0 = tree.Slots()[root];
  const int32_t q00 = tree.Slots()[q0];
  EXPECT_EQ(SlotText(tree, q00), "0,0");

  LocationQuadTree alone;
  alone.AddLocation(second);
  // The depth comes from the coordinates alone: a single location at (5, 3) needs the same three
  // levels.
  EXPECT_EQ(alone.Depth(), 3);
}

TEST(LocationTreeTest, CellsShareAnItemAndRenumberOnRemoval) {
  LocationQuadTree tree;
  Ref<LocationType> type = nullptr;
  // 7.2 and 7.4 round down to 7, and 6.8 and 6.6 round up to it, so both locations end up in one
  // item for cell (7, 7), numbered in the order of adding.
  Ref<Location> first = new Location(nullptr, Vector3P(7.2f, 0, 7.4f), 0, 0);
  Ref<Location> second = new Location(nullptr, Vector3P(6.8f, 0, 6.6f), 0, 0);
  tree.AddLocation(first);
  tree.AddLocation(second);
  EXPECT_EQ(first->_id, 0);
  EXPECT_EQ(second->_id, 1);
  EXPECT_EQ(tree.ItemCount(), 1);
  EXPECT_EQ(tree.FindLocation(7, 7, 1), second.GetRef());
  EXPECT_EQ(tree.FindLocation(7, 7, 2), nullptr);
  EXPECT_EQ(tree.FindLocation(7, 7, -1), nullptr);
  EXPECT_EQ(tree.FindLocation(std::numeric_limits<float>::quiet_NaN(), 7, 0), nullptr);

  // Only the first of a cell is collected; the nearest may be another.
  RefArray<LocationType> any;
  any.Add(Ref<LocationType>());
  // Both locations are well within 100, yet none is collected: they have no type, and the null
  // entry in the list does not match that. For NearestLocation, in contrast, a null type accepts
  // any location.
  EXPECT_EQ(tree.CollectLocations(Vector3P(6.8f, 0, 6.6f), any, 100).Size(), 0);
  // The second location is exactly at the searched point, while the first is 0.4 and 0.8 away, so
  // the nearest search has to look at all locations of the cell.
  EXPECT_EQ(tree.NearestLocation(Vector3P(6.8f, 0, 6.6f), nullptr, 100), second.GetRef());

  tree.RemoveLocation(first);
  // Ids within a cell stay dense: removing the first moves the second from id 1 to 0. A reference
  // saved before such a removal would therefore no longer name the same location.
  EXPECT_EQ(second->_id, 0);
  EXPECT_EQ(tree.FindLocation(7, 7, 0), second.GetRef());
  tree.RemoveLocation(second);
  // An item is kept after its last location has gone, so the count of items is not a count of
  // occupied cells.
  EXPECT_EQ(tree.ItemCount(), 1);
  EXPECT_EQ(tree.FindLocation(7, 7, 0), nullptr);
}

TEST_F(LocationTest, CollectTakesTheFirstLocationOfEachCell) {
  LocationQuadTree &tree = scope.land->GetLocations();
  Ref<Location> first = scope.Static("Town", Vector3P(7.2f, 0, 7.4f));
  Ref<Location> second = scope.Static("Town", Vector3P(6.8f, 0, 6.6f));
  RefArray<LocationType> towns;
  towns.Add(Ref<LocationType>(first->_type));
  // The search is centred exactly on the second town, but the result still holds the first one
  // added to the cell, and only that one.
  const RefArray<Location> found = tree.CollectLocations(Vector3P(6.8f, 0, 6.6f), towns, 100);
  ASSERT_EQ(found.Size(), 1);
  EXPECT_EQ(found[0].GetRef(), first.GetRef());
}

TEST(LocationTreeTest, CircleWalkPrunesByTheLooseBox) {
  struct Case {
    std::vector<Vector3P> cells;
    std::vector<std::string> offered;
  } cases[] = {
      {{Vector3P(7, 0, 7), Vector3P(200, 0, 200), Vector3P(250, 0, 250)}, {"7,7"}},
      // Quadrant 3 of the root is a leaf and passes the box test.
      {{Vector3P(7, 0, 7), Vector3P(200, 0, 200)}, {"7,7", "200,200"}},
  };
  // In the first case 200 and 250 share the root's quadrant 3, which is therefore a node; its
  // smaller quadrants are tested again and rejected. In the second case 200 is alone there, and as
  // a leaf it is offered without a closer test.
  for (const Case &c : cases) {
    LocationQuadTree tree;
    std::vector<Ref<Location>> held;
    for (const Vector3P &cell : c.cells) {
      held.push_back(new Location(nullptr, cell, 0, 0));
      tree.AddLocation(held.back());
    }
    std::vector<std::string> offered;
    // What is passed to the callback is only a candidate: (7, 7) is offered although it lies about
    // 7 away from a circle centre with radius 1. The callback returns false for each item, and the
    // walk reports false when no item was accepted.
    EXPECT_FALSE(tree.ForCircle(2, 2, 1, [&](LocationsItem &item) {
      offered.push_back(std::to_string(item.X()) + "," + std::to_string(item.Z()));
      return false;
    }));
    EXPECT_EQ(offered, c.offered);
    // The exact distance drops what the box let through.
    EXPECT_EQ(tree.NearestLocation(Vector3P(2, 0, 2), nullptr, 1), nullptr);
    // The limit is a squared distance: from (2, 2) to (7, 7) it is 25 + 25 = 50, which a limit of
    // 51 admits and a limit of 1 does not.
    EXPECT_EQ(tree.NearestLocation(Vector3P(2, 0, 2), nullptr, 51), held[0].GetRef());
  }
}

TEST(LocationTreeTest, NearestSearchGivesWhatTheWholeCircleGives) {
  // Locations on a coarse grid, so that many are equally near: the answer
  // is the first of the nearest in walk order, as a walk over the whole
  // circle finds it.
  LocationQuadTree tree;
  std::vector<Ref<Location>> held;
  // A fixed starting value makes the pseudo-random positions repeat from run to run. The
  // coordinates are multiples of 17 from 0 to 1003, and unsigned arithmetic lets the product wrap
  // in a defined way.
  uint32_t x = 12345;
  auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return float((x >> 8) % 60) * 17.0f;
  };
  for (int i = 0; i < 400; ++i) {
    held.push_back(new Location(nullptr, Vector3P(next(), 0, next()), 0, 0));
    tree.AddLocation(held.back());
  }
  for (int q = 0; q < 200; ++q) {
    // Half a grid step of 17 is 8.5, so the query lies midway between two columns and ties between
    // them are common.
    const Vector3P p(next() + 8.5f, 0, next());
    for (float limit2 : {1e30f, 2500.0f, 90000.0f}) {
      float best = limit2;
      const Location *expected = nullptr;
      // ForCircle takes a radius while NearestLocation takes its square, hence the root: a limit
      // of 2500 is a circle of radius 50.
      tree.ForCircle(p.X(), p.Z(), std::sqrt(limit2), [&](LocationsItem &item) {
        for (int i = 0; i < item.Size(); ++i) {
          const float d = item[i]->_position.DistanceXZ2(p);
          // The strict comparison keeps the first of several equally near locations and leaves out
          // one exactly at the limit. NearestLocation must return this very object, not just one
          // at the same distance.
          if (d < best) {
            best = d;
            expected = item[i];
          }
        }
        return false;
      });
      ASSERT_EQ(tree.NearestLocation(p, nullptr, limit2), expected) << q << " " << limit2;
    }
  }
}

// ---- searches ----

TEST_F(LocationTest, NearestLocationPrefersTheWorldsOnTies) {
  Ref<Location> farTown = scope.Static("Town", Vector3P(3000, 0, 3000));
  Ref<Location> zone = scope.Static("Zone", Vector3P(20, 0, 20));
  // The search has no limit here: the only town is more than 4000 away and is still found.
  EXPECT_EQ(FindNearestLocation(Vector3P(0, 0, 0), farTown->_type), farTown.GetRef());
  EXPECT_EQ(FindNearestLocation(Vector3P(0, 0, 0), nullptr), zone.GetRef());

  Ref<DynamicLocation> made = scope.Dynamic("Town", Vector3P(110, 0, 100));
  Ref<Location> tie = scope.Static("Town", Vector3P(100, 0, 110));
  // Both towns are 10 away and the world's one wins. A map location has to be strictly nearer to
  // be chosen, as the one at distance 9 below is.
  EXPECT_EQ(FindNearestLocation(Vector3P(100, 0, 100), farTown->_type), made.GetRef());
  Ref<Location> nearer = scope.Static("Town", Vector3P(100, 0, 91));
  EXPECT_EQ(FindNearestLocation(Vector3P(100, 0, 100), farTown->_type), nearer.GetRef());
}

TEST_F(LocationTest, NearestWithSpeechSkipsSilentLocations) {
  Ref<Location> silent = scope.Static("Town", Vector3P(10, 0, 10));
  Ref<Location> spoken = scope.Static("Town", Vector3P(30, 0, 30));
  Ref<DynamicLocation> made = scope.Dynamic("Town", Vector3P(11, 0, 11));
  // Three towns are in range, but none has speech, so even the one exactly at the searched point
  // is passed over.
  EXPECT_EQ(FindNearestLocationWithSpeech(Vector3P(10, 0, 10), 1e6f), nullptr);
  spoken->_speech.Add(RString("thirty"));
  EXPECT_EQ(FindNearestLocationWithSpeech(Vector3P(10, 0, 10), 1e6f), spoken.GetRef());
  made->_speech.Add(RString("near"));
  EXPECT_EQ(FindNearestLocationWithSpeech(Vector3P(10, 0, 10), 1e6f), made.GetRef());
  // The script-made town is 1 away along each axis, about 1.41 in all, and so lies beyond the
  // limit of 1.
  EXPECT_EQ(FindNearestLocationWithSpeech(Vector3P(10, 0, 10), 1.0f), nullptr);
}

TEST_F(LocationTest, FindLocationsSortsNearestFirst) {
  RefArray<LocationType> towns;
  towns.Add(Ref<LocationType>(scope.Type("Town")));
  Ref<DynamicLocation> a = scope.Dynamic("Town", Vector3P(110, 0, 100));
  Ref<DynamicLocation> b = scope.Dynamic("Town", Vector3P(100, 0, 110));
  Ref<DynamicLocation> c = scope.Dynamic("Town", Vector3P(90, 0, 100));
  const Vector3P centre(100, 0, 100);
  // The first point is the centre of the search and the last one the point that distances are
  // sorted by. A radius of 0 finds nothing.
  EXPECT_EQ(FindLocations(centre, towns, 0, centre).Size(), 0);
  // Equal distances: the order the selection step leaves.
  RefArray<Location> found = FindLocations(centre, towns, 50, centre);
  ASSERT_EQ(found.Size(), 3);
  // All three are 10 away and were added as a, b, c, but come back as b, c, a. The sort does not
  // keep the order of equal entries, and this check fixes the order it gives.
  EXPECT_EQ(found[0].GetRef(), b.GetRef());
  EXPECT_EQ(found[1].GetRef(), c.GetRef());
  EXPECT_EQ(found[2].GetRef(), a.GetRef());

  Ref<Location> at30 = scope.Static("Town", Vector3P(130, 0, 200));
  Ref<Location> at10 = scope.Static("Town", Vector3P(110, 0, 200));
  Ref<Location> at20 = scope.Static("Town", Vector3P(120, 0, 200));
  // The three earlier towns are at least 90 away from this centre, so a radius of 50 finds only
  // the new ones. They were added as 30, 10, 20, an order that has to be sorted.
  found = FindLocations(Vector3P(100, 0, 200), towns, 50, Vector3P(100, 0, 200));
  ASSERT_EQ(found.Size(), 3);
  EXPECT_EQ(found[0].GetRef(), at10.GetRef());
  EXPECT_EQ(found[1].GetRef(), at20.GetRef());
  EXPECT_EQ(found[2].GetRef(), at30.GetRef());
}

TEST_F(LocationTest, FindLocationsSortsManyWithNaNKeysWithoutLosingAny) {
  RefArray<LocationType> towns;
  towns.Add(Ref<LocationType>(scope.Type("Town")));
  std::vector<Ref<DynamicLocation>> made;
  for (int i = 0; i < 40; ++i) made.push_back(scope.Dynamic("Town", Vector3P(float(i * 7 % 23), 0, float(i % 5))));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // With a NaN sort point every distance is NaN and every comparison false, so no order can be
  // expected. The sort must still return each of the 40 locations exactly once, which the set of
  // distinct pointers checks.
  for (const Vector3P &sort : {Vector3P(nan, 0, 0), Vector3P(3, 0, 1)}) {
    const RefArray<Location> found = FindLocations(Vector3P(10, 0, 2), towns, 100, sort);
    ASSERT_EQ(found.Size(), 40);
    std::set<const Location *> unique;
    for (int i = 0; i < found.Size(); ++i) unique.insert(found[i].GetRef());
    EXPECT_EQ(unique.size(), 40u);
    // Only NaN differs from itself, so the order is checked just for the real sort point.
    if (sort.X() == sort.X())
      for (int i = 1; i < found.Size(); ++i)
        EXPECT_LE(found[i - 1]->_position.DistanceXZ2(sort), found[i]->_position.DistanceXZ2(sort));
  }
  // Locations at positions that are not numbers are never near.
  Ref<DynamicLocation> lost = scope.Dynamic("Town", Vector3P(nan, 0, nan));
  EXPECT_EQ(FindLocations(Vector3P(10, 0, 2), towns, 100, Vector3P(10, 0, 2)).Size(), 40);
  EXPECT_EQ(FindNearestLocation(Vector3P(nan, 0, 0), nullptr), nullptr);
}

} // namespace
