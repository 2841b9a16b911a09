// The editable world file: reading every version ("2WVR" to "8WVR") with
// its checks of texture indices, ids and outside data, and writing "8WVR"
// to a stream and to a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/Objects/object.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/editableWorldWriter.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// WriteMaterials puts this same text under each name it is given, so two materials in a test
// differ by name alone.
constexpr const char *EditableMaterialText = "pixelShaderID=\"Normal\";\n";

// A landscape with a world class that gives a land grid of 40 m and no
// ground clutter, and the location types the geography pass creates.
class LandEditableTest : public ::testing::Test {
protected:
  // The members are already built when this body runs, so `lines` is collecting while the
  // configuration is set. The second text is merged into Pars() after SetWorldConfig, and the
  // final clear keeps lines logged during setup out of the counts the tests make.
  LandEditableTest() {
    EXPECT_TRUE(worldtest::SetWorldConfig({{"DefaultWorld", {{"LandGrid", "40"}, {"clutterGrid", "0"}}}}));
    const std::string types = "class CfgLocationTypes { class Mount { drawStyle = \"Mount\"; importance = 0; }; };\n";
    ParamFile extra;
    EXPECT_EQ(extra.ParseText(types.c_str(), types.size(), "types.cpp"), LSOK);
    Pars().Update(extra);
    lines.lines.clear();
  }
  // The body runs before the members are destroyed, so the location types go while the landscape
  // in `scope` still exists.
  ~LandEditableTest() override { GLocationTypes().Clear(); }

  Landscape &land() { return *scope.landscape; }
  const ParamEntry *WorldClass() { return (Pars() >> "CfgWorlds" >> "DefaultWorld").GetPointer(); }
  // Returns the result of LoadEditable as it is: 0 for a world that was read, 12 in the tests
  // where the load fails. The length is passed along because the bytes contain zeros. Without the
  // class a null pointer goes in, which the forms before version 5 do not accept.
  int Load(const std::string &bytes, bool withClass = true) {
    QIStrStream in(bytes.data(), uint32_t(bytes.size()));
    return land().LoadEditable(in, withClass ? WorldClass() : nullptr);
  }
  // The string is built from pointer and size, since a saved world contains zero bytes that would
  // end a plain C string early.
  std::string Save() {
    QOStrStream out;
    land().SaveEditable(out);
    return std::string(out.Data(), out.DataSize());
  }
  // The listed objects, squares x outer, z inner.
  std::vector<Object *> Objects() {
    // These are plain pointers that hold no reference, so fetch the list again after another Load.
    // The order matters to the tests: objects[1] is the object in the higher x square even if its
    // record was read first.
    std::vector<Object *> all;
    land().ForEachListedObject([&all](Object *o) { all.push_back(o); });
    return all;
  }
  // An object without a shape and one whose shape has an empty name both give "", so the two
  // cannot be told apart by this text.
  static std::string ModelName(const Object *o) { return o->GetShape() ? o->GetShape()->GetName() : ""; }
  // The listed objects as "square id model transform" texts, sorted.
  std::vector<std::string> ObjectDescriptions() {
    std::vector<std::string> texts;
    for (const Object *o : Objects()) {
      char head[128];
      // Three numbers of at most 11 characters each and their separators fit well inside the 128
      // bytes.
      std::snprintf(head, sizeof head, "%d,%d %d ", o->GetObjectId().GetObjX(), o->GetObjectId().GetObjZ(), o->GetId());
      std::string text = head;
      text += ModelName(o);
      const Matrix4P &m = o->Transform();
      for (const Vector3P *v : {&m.DirectionAside(), &m.DirectionUp(), &m.Direction(), &m.Position()})
        for (int i = 0; i < 3; ++i) {
          char value[32];
          // %g keeps six significant digits, so two transforms that differ by less than that
          // compare as equal texts.
          std::snprintf(value, sizeof value, " %g", double((*v)[i]));
          text += value;
        }
      texts.push_back(text);
    }
    // Sorting removes the list order from the comparison, which lets a world be compared with its
    // reloaded copy even when a square lists its objects differently.
    std::sort(texts.begin(), texts.end());
    return texts;
  }
  std::string AllLines() const {
    std::string all;
    for (const std::string &line : lines.lines) all += line + "\n";
    return all;
  }
  // Counts lines, not occurrences: a line that holds the text twice adds one.
  int LinesWith(const std::string &text) const {
    int n = 0;
    for (const std::string &line : lines.lines) n += line.find(text) != std::string::npos;
    return n;
  }
  // The files have to exist before the Load or SetTexture that names them, so the tests call this
  // first.
  void WriteMaterials(std::initializer_list<const char *> names) {
    for (const char *name : names) scope.Write(name, EditableMaterialText);
  }

  // Members are built in this order and destroyed in reverse. Standing before `scope`, the two
  // captures also cover what the landscape logs while it is built and torn down.
  banktest::FrameLines lines;
  // The count of objects read is a developer line, past the frame.
  testsupport::DebugCapture debug;
  landtest::LandscapeScope<> scope;
};

// ---- header and heights ----

TEST_F(LandEditableTest, OldFormsTakeOneRangeAndTheClassLandGrid) {
  editworld::World w;
  w.version = 4;
  w.landX = w.landZ = 256;
  // One value is enough: the writer fills the remaining heights with zeros. The stored 100 is a
  // count of steps, 100 * 0.045 = 4.5 m.
  w.heights = {100};
  ASSERT_EQ(Load(w.Bytes()), 0) << AllLines();
  EXPECT_EQ(land().GetLandRange(), 256);
  EXPECT_EQ(land().GetTerrainRange(), 256);
  // The 40 comes from the world class. Versions 5 to 8 carry their own grid, which is why the next
  // test expects 50 with the same class.
  EXPECT_EQ(land().GetLandGrid(), 40.0f);
  EXPECT_EQ(land().GetHeight(0, 0), 100 * 0.045f);
}

TEST_F(LandEditableTest, HeightsAreFloatMetresInVersion8AndSteps45MillimetresBefore) {
  struct Case {
    int version;
    float stored, metres;
  } cases[] = {{7, 1000, 45.0f}, {5, -200, -9.0f}, {6, 1, 0.045f}, {8, 12.25f, 12.25f}};
  // Up to version 7 the stored number is multiplied by 0.045: 1000 gives 45 m and -200 gives -9 m.
  // Version 8 stores 12.25 and gets 12.25 back.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    editworld::World w;
    w.version = c.version;
    w.heights.assign(16, 0.0f);
    // Rows run along x and follow each other in z, so x 3, z 2 is element 2 * 4 + 3 = 11.
    w.heights[size_t(2 * 4 + 3)] = c.stored; // x 3, z 2
    ASSERT_EQ(Load(w.Bytes()), 0);
    EXPECT_EQ(land().GetHeight(3, 2), c.metres);
    // The mirrored point has to stay 0; a reader that swapped x and z would put the value here.
    EXPECT_EQ(land().GetHeight(2, 3), 0.0f);
    EXPECT_EQ(land().GetLandGrid(), 50.0f);
  }
}

TEST_F(LandEditableTest, UnknownTagsAndOldFormsWithoutAWorldClassFail) {
  editworld::World old;
  old.version = 3;
  EXPECT_EQ(Load(old.Bytes(), false), 12);
  editworld::World w;
  std::string bytes = w.Bytes();
  EXPECT_EQ(Load(bytes, false), 0); // a newer form needs no class
  for (const char *tag : {"9WVR", "1WVR", "8WVX", "OPRW"}) {
    // Just the four tag bytes change, so the rest is still a world that loaded a moment ago and
    // the tag alone causes the failure.
    bytes.replace(0, 4, tag);
    EXPECT_EQ(Load(bytes), 12) << tag;
  }
  // Three bytes are fewer than a tag, so the data ends before a version can be told.
  EXPECT_EQ(Load("8WV"), 12);
}

// ---- texture indices and textures ----

TEST_F(LandEditableTest, BadTextureIndicesBecomeZeroWithTheirLines) {
  WriteMaterials({"data\\a.qzmat"});
  // An index meets two checks. The first has a limit that does not depend on the entries: in
  // version 5 it stops 513 but lets 512 through, while in version 6 it lets 513 through. The
  // second asks whether the index names an entry, so 513 is bad with 3 entries and good with 514,
  // where it is the last one. An index stopped by the first check has already become 0 and gives
  // no second line.
  struct Case {
    int version;
    // The stored 16 bits are reported as a signed number: 0x8001 is 32769, and 32769 - 65536 =
    // -32767.
    uint16_t index;
    int textures; // entries, the last one named
    // Null means that the first check must stay silent.
    const char *checkLine;
    bool badLand;
  } cases[] = {
      {5, 513, 1, "Bad texture ID 513 on landscape (1,2)", false},
      {5, 512, 1, nullptr, true}, // passes the first check, but names no texture
      {8, 0x8001, 1, "Bad texture ID -32767 on landscape (1,2)", false},
      {6, 513, 3, nullptr, true},
      {6, 513, 514, nullptr, false},
      {7, 1, 2, nullptr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + std::to_string(c.index) + " " + std::to_string(c.textures));
    editworld::World w;
    w.version = c.version;
    w.texIndex.assign(16, 0);
    w.texIndex[size_t(2 * 4 + 1)] = c.index; // x 1, z 2
    // The entries before the last one keep empty names. With one entry, the named one is entry 0.
    w.textures.resize(size_t(c.textures));
    w.textures.back().name = "data\\a.qzmat";
    lines.lines.clear();
    ASSERT_EQ(Load(w.Bytes()), 0);
    const bool kept = !c.checkLine && !c.badLand;
    EXPECT_EQ(land().GetTexIndex(1, 2), kept ? c.index : 0);
    EXPECT_EQ(lines.Has("Bad texture ID"), c.checkLine != nullptr) << AllLines();
    if (c.checkLine) {
      // The place in front of the message is matched too, so this expectation depends on the exact
      // number that is logged there.
      EXPECT_TRUE(lines.Has(std::string("lib/landSave(2921) : ") + c.checkLine)) << AllLines();
    }
    EXPECT_EQ(LinesWith("Bad land texture on 1,2"), c.badLand ? 1 : 0) << AllLines();
  }
}

TEST_F(LandEditableTest, TextureEntriesAreSetAtTheirIndicesWithTheirMajors) {
  WriteMaterials({"data\\a.qzmat", "data\\b.qzmat"});
  struct Case {
    int version;
    bool majorAssertion; // version 6 entries get -1
  } cases[] = {{6, true}, {7, false}, {8, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    editworld::World w;
    w.version = c.version;
    // An entry of length 0 is followed directly by the next entry's length.
    w.textures = {{""}, {"data\\A.qzmat"}, {""}, {"data\\b.qzmat"}};
    // Filling all 16 squares also sets square (0, 0), from which the material beyond the map is
    // taken further down.
    w.texIndex.assign(16, 3);
    lines.lines.clear();
    ASSERT_EQ(Load(w.Bytes()), 0) << AllLines();
    // Empty entries keep their places as null materials. If they were dropped, entry 3 would move
    // to 1 and the squares would point at the wrong material.
    ASSERT_EQ(land().GetTerrainMaterialCount(), 4);
    EXPECT_EQ(land().GetTerrainMaterial(0), nullptr);
    // The file spells this name with a capital A, and the material carries the lower-case form.
    EXPECT_STREQ(land().GetTerrainMaterial(1)->GetName().Data(), "data\\a.qzmat");
    EXPECT_EQ(land().GetTerrainMaterial(2), nullptr);
    EXPECT_STREQ(land().GetTerrainMaterial(3)->GetName().Data(), "data\\b.qzmat");
    EXPECT_EQ(land().GetTexIndex(2, 2), 3);
    // With a world class the material of square (0, 0) paints beyond the map.
    EXPECT_EQ(land().GetBaseTerrainMaterial(), land().GetTerrainMaterial(3));
    EXPECT_EQ(lines.Has("Assertion failed 'major>=0'"), c.majorAssertion) << AllLines();
  }
}

TEST_F(LandEditableTest, FixedTextureFieldsAreReadUpToTheirSize) {
  // 32 characters: the field holds no zero.
  const std::string full = "data\\abcdefghijklmnopqrstu.qzmat";
  ASSERT_EQ(full.size(), 32u);
  WriteMaterials({full.c_str(), "data\\b.qzmat"});
  editworld::World w;
  w.version = 5;
  // The entry after the full field makes an overrun visible: reading on until a zero byte would
  // join the next name to this one.
  w.textures = {{""}, {full}, {"data\\b.qzmat"}};
  ASSERT_EQ(Load(w.Bytes()), 0) << AllLines();
  ASSERT_EQ(land().GetTerrainMaterialCount(), 3);
  EXPECT_EQ(std::string(land().GetTerrainMaterial(1)->GetName().Data()), full);
  EXPECT_STREQ(land().GetTerrainMaterial(2)->GetName().Data(), "data\\b.qzmat");
}

// ---- objects ----

TEST_F(LandEditableTest, Version2PlacesByPositionAndCountsIds) {
  editworld::World w;
  w.version = 2;
  // Version 2 stores heights in steps, 200 * 0.045 = 9 m. A flat ground makes the expected object
  // height independent of where the object stands.
  w.heights.assign(16, 200); // 9 m everywhere
  editworld::Record r;
  // Here x and z count land squares of 40 m: 1.5 * 40 = 60 m and 2.5 * 40 = 100 m. The height is
  // measured from the ground, 9 + 2 = 11 m.
  r.x = 1.5f, r.height = 2, r.z = 2.5f, r.heading = 90, r.name = "data\\bush.p3d";
  w.records = {r, r};
  // At 0.5 * 40 = 20 m this record falls into square x 0, so the second record read becomes the
  // first object listed.
  w.records[1].x = 0.5f;
  ASSERT_EQ(Load(w.Bytes()), 0) << AllLines();
  std::vector<Object *> objects = Objects();
  ASSERT_EQ(objects.size(), 2u);
  const Object *turned = objects[1]; // square x 1 after square x 0
  EXPECT_FLOAT_EQ(turned->Position().X(), 60.0f);
  EXPECT_FLOAT_EQ(turned->Position().Y(), 11.0f);
  EXPECT_FLOAT_EQ(turned->Position().Z(), 100.0f);
  // The absolute value accepts either sense of rotation; what counts is that a heading of 90 turns
  // the object onto the x axis.
  EXPECT_NEAR(std::fabs(turned->Transform().Direction().X()), 1.0f, 1e-6f);
  EXPECT_NEAR(turned->Transform().Direction().Z(), 0.0f, 1e-6f);
  EXPECT_EQ(ModelName(turned), "data\\bush.p3d");
  // Ids follow the order of the records and not of the squares: the first record gets 0 although
  // its object is listed second.
  EXPECT_EQ(turned->GetId(), 0);
  EXPECT_EQ(objects[0]->GetId(), 1);
  EXPECT_TRUE(debug.Has("Total 2 objects, max. id 1\n")) << debug.Text();
  EXPECT_EQ(land().GetLastObjectId().Encode(), 1);
}

TEST_F(LandEditableTest, RecordsOfVersions3To8CarryTheirTransformAndId) {
  for (int version = 3; version <= 8; ++version) {
    SCOPED_TRACE(version);
    editworld::World w;
    w.version = version;
    Matrix4P turned = editworld::At(70, 3, 120);
    // A quarter turn, so a transform that was lost or had its axes exchanged would not pass as an
    // unturned one.
    turned.SetDirection(Vector3P(1, 0, 0));
    turned.SetDirectionAside(Vector3P(0, 0, -1));
    // The house is written first but listed second, since it stands in the higher x square. That
    // separates ids counted in reading order from ids taken out of the records.
    w.records = {{turned, 41, "data\\house.p3d"}, {editworld::At(10, 0, 10), 40, "data\\rock.p3d"}};
    lines.lines.clear();
    debug.Clear();
    ASSERT_EQ(Load(w.Bytes()), 0) << AllLines();
    std::vector<Object *> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    const Object *house = objects[1];
    EXPECT_EQ(ModelName(house), "data\\house.p3d");
    EXPECT_EQ(house->Position(), Vector3P(70, 3, 120));
    EXPECT_EQ(house->Transform().Direction(), Vector3P(1, 0, 0));
    EXPECT_EQ(house->GetObjectId().GetObjX(), 1);
    EXPECT_EQ(house->GetObjectId().GetObjZ(), 2);
    // Version 3 records carry no id: the counter gives them out.
    EXPECT_EQ(house->GetId(), version == 3 ? 0 : 41);
    EXPECT_EQ(objects[0]->GetId(), version == 3 ? 1 : 40);
    EXPECT_TRUE(debug.Has(version == 3 ? "Total 2 objects, max. id 1\n" : "Total 2 objects, max. id 41\n"))
        << debug.Text();
    // The last object id must follow the highest id read, here 41 and not the 40 of the final
    // record.
    EXPECT_EQ(land().GetLastObjectId().Encode(), version == 3 ? 1 : 41);
  }
}

TEST_F(LandEditableTest, RepeatedIdsAreLoggedAndRenumberedOthersAreNotChecked) {
  editworld::World w;
  w.records = {{editworld::At(10, 0, 10), 7, "data\\a.p3d"},
               {editworld::At(60, 0, 10), 7, "data\\b.p3d"},
               {editworld::At(110, 0, 10), -5, "data\\c.p3d"},
               {editworld::At(160, 0, 10), -5, "data\\c.p3d"},
               {editworld::At(10, 0, 60), 70000, "data\\d.p3d"},
               {editworld::At(60, 0, 60), 70000, "data\\d.p3d"}};
  ASSERT_EQ(Load(w.Bytes()), 0) << AllLines();
  // Three pairs share an id, and one line is expected in all. The pair of 7 is logged and one
  // object keeps the number. Both objects with -5 keep theirs without a line. Of the two with
  // 70000 one keeps it, again without a line.
  EXPECT_EQ(LinesWith("Conflict id"), 1) << AllLines();
  EXPECT_TRUE(lines.Has("log: Conflict id 7")) << AllLines();
  std::vector<int> ids;
  for (const Object *o : Objects()) ids.push_back(o->GetId());
  // No object is dropped because of a repeated id.
  ASSERT_EQ(ids.size(), 6u);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 7), 1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), -5), 2);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 70000), 1);
}

TEST_F(LandEditableTest, FixedNameFieldsWithoutAZeroAreReadUpToTheirSize) {
  struct Case {
    int version;
    size_t field;
  } cases[] = {{2, 48}, {3, 80}, {5, 76}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    std::string name = "data\\";
    // The padding leaves room for the four characters of ".p3d", so the name fills its field
    // exactly. For version 2 that is 44 + 4 = 48, which leaves no room for a closing zero.
    name.resize(c.field - 4, 'm');
    name += ".p3d";
    editworld::World w;
    w.version = c.version;
    editworld::Record r{editworld::At(10, 0, 10), 3, name};
    // Version 2 places objects by x and z, the later versions by the transform; setting both lets
    // one record serve all the cases.
    r.x = r.z = 0.2f;
    // A second record follows directly, so a read that ran past the first name would take in bytes
    // of the next record.
    w.records = {r, r};
    ASSERT_EQ(Load(w.Bytes()), 0) << AllLines();
    std::vector<Object *> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(ModelName(objects[0]), name);
  }
}

// The end of the data ends the list where a record ends; a record the data
// ends inside fails the load instead of losing it and every later one.
TEST_F(LandEditableTest, TheListEndsWithTheDataButNotInsideARecord) {
  struct Case {
    // In version 8 the size depends on the name: 52 bytes before the length, 4 for the length and
    // 10 for "data\\b.p3d", together 66.
    int version;
    size_t record; // the size of the last record
  } cases[] = {{2, 64}, {3, 128}, {5, 128}, {8, 56 + 10}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    editworld::World w;
    w.version = c.version;
    editworld::Record a{editworld::At(10, 0, 10), 3, "data\\a.p3d"}, b{editworld::At(20, 0, 20), 4, "data\\b.p3d"};
    a.x = a.z = 0.2f;
    b.x = b.z = 0.4f;
    w.records = {a, b};
    // Without the end record the data stops exactly behind the second object, which is a valid end
    // of the list.
    w.endRecord = false;
    const std::string bytes = w.Bytes();
    ASSERT_EQ(Load(bytes), 0) << AllLines();
    EXPECT_EQ(Objects().size(), 2u);
    // The numbers say how many bytes of the last record remain: one, a few, half, and all but one.
    // With none left the data would end between records and the load would succeed.
    for (size_t into : {size_t(1), size_t(21), c.record / 2, c.record - 1})
      EXPECT_EQ(Load(bytes.substr(0, bytes.size() - c.record + into)), 12) << "cut " << into << " bytes into the record";
    // Cut inside the end record.
    w.endRecord = true;
    const std::string ended = w.Bytes();
    // An end record may be absent altogether, but once begun it has to be complete.
    EXPECT_EQ(Load(ended.substr(0, ended.size() - 1)), 12);
  }
}

TEST_F(LandEditableTest, NamesLeadingOutsideTheWorkingFolderAreNeverOpened) {
  editworld::World w;
  w.textures = {{""}, {"..\\outside.qzmat"}};
  w.records = {{editworld::At(10, 0, 10), 1, "..\\outside.p3d"}, {editworld::At(10, 0, 10), 2, "data\\a.p3d"}};
  // A refused name does not fail the load. The texture entry stays as a null material, the object
  // is left out, and the record after it is still read.
  ASSERT_EQ(Load(w.Bytes()), 0) << AllLines();
  EXPECT_EQ(land().GetTerrainMaterial(1), nullptr);
  std::vector<Object *> objects = Objects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->GetId(), 2);
  EXPECT_TRUE(lines.Has("Name ..\\outside.p3d refused")) << AllLines();
  EXPECT_TRUE(lines.Has("Name ..\\outside.qzmat refused")) << AllLines();
  EXPECT_TRUE(lines.Has("Cannot open object ..\\outside.p3d")) << AllLines();
}

// ---- outside data ----

TEST_F(LandEditableTest, SizesTheDataCannotHoldFailBeforeAnythingIsAllocated) {
  // Kept for comparison: if a failing load had already resized the landscape, the range would
  // differ afterwards.
  const int before = land().GetTerrainRange();
  editworld::World huge;
  huge.version = 5;
  huge.landX = huge.landZ = 1024;
  huge.terrainX = huge.terrainZ = 4096;
  // The header promises 4096 * 4096 heights, over 16 million values, and 76 bytes follow it. The
  // reader has to compare the two before it reserves memory for the terrain.
  std::string header = huge.Bytes().substr(0, 24) + std::string(76, '\0'); // 100 bytes
  EXPECT_EQ(Load(header), 12);
  EXPECT_EQ(land().GetTerrainRange(), before);

  // Sizes the landscape refuses.
  editworld::World odd;
  odd.terrainX = odd.terrainZ = 6;
  EXPECT_EQ(Load(odd.Bytes()), 12);
  EXPECT_EQ(land().GetTerrainRange(), before);
}

TEST_F(LandEditableTest, CountsAndNameLengthsBeyondTheDataFail) {
  // The largest 32-bit signed value. A size check that added to it or multiplied it in 32 bits
  // would overflow and could let the count through.
  const int32_t huge = 0x7FFFFFFF;
  // Offsets of the fields in a version 8 world of 4 x 4 with no textures
  // and one record.
  const size_t textures = 24 + 16 * 4 + 16 * 2;
  // The count of textures takes 4 bytes and the part of the record before its name length takes
  // 52, so the length stands at 120 + 4 + 52 = 176.
  const size_t nameLength = textures + 4 + 52;
  struct Case {
    const char *what;
    size_t offset;
    int32_t value;
  } cases[] = {
      {"texture count", textures, huge},
      {"negative texture count", textures, -1},
      {"model name length", nameLength, huge},
      {"negative model name length", nameLength, -3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    editworld::World w;
    w.records = {{editworld::At(10, 0, 10), 1, "data\\a.p3d"}};
    std::string bytes = w.Bytes();
    // One field is overwritten in place and everything else stays valid, so a failure can be
    // traced to that field. Copying bytes also works at offsets that are not aligned for an
    // int32_t.
    std::memcpy(bytes.data() + c.offset, &c.value, 4);
    EXPECT_EQ(Load(bytes), 12);
  }
  editworld::World named;
  named.textures = {{""}, {"data\\a.qzmat"}};
  std::string bytes = named.Bytes();
  // The count takes 4 bytes and the empty first entry is just its length of 4, which puts the
  // second length 8 bytes behind the start of the textures.
  std::memcpy(bytes.data() + textures + 8, &huge, 4); // the second entry's length
  EXPECT_EQ(Load(bytes), 12);
}

// ---- saving ----

TEST_F(LandEditableTest, SavedFilesListObjectsBySquareAndReadBackEqual) {
  WriteMaterials({"data\\a.qzmat", "data\\b.qzmat"});
  editworld::World w;
  w.heights = {1.5f, -2, 0, 7.25f, 3};
  w.texIndex = {1, 2, 2, 0, 1};
  w.textures = {{""}, {"data\\a.qzmat"}, {"data\\b.qzmat"}};
  const editworld::Record a{editworld::At(10, 1, 10), 1, "data\\a.p3d"};    // square (0, 0)
  const editworld::Record b{editworld::At(60, 2, 10), 2, "data\\b.p3d"};    // square (1, 0)
  const editworld::Record c{editworld::At(15, 3, 60), 3, "data\\c.p3d"};    // square (0, 1)
  const editworld::Record d{editworld::At(20, 4, 12), 4, "data\\d.p3d"};    // square (0, 0)
  w.records = {c, a, b, d}; // read in another order
  ASSERT_EQ(Load(w.Bytes()), 0) << AllLines();
  // Taken before the two extra objects are added, so it describes what the saved file should
  // contain.
  const std::vector<std::string> objects = ObjectDescriptions();
  ASSERT_EQ(objects.size(), 4u);

  // Only objects of the two static kinds with a named model are written.
  Ref<objlisttest::TestObject> unnamed =
      new objlisttest::TestObject(objlisttest::Cube("", 1), ObjectId::Static(0, 0, 9));
  unnamed->SetPosition(Vector3P(5, 0, 5));
  // Put directly into the square's list next to a and d, so the writer meets both extras and has
  // to pass over them. With them the list holds four objects.
  land().AddObjectToSquare(unnamed, 0, 0);
  Ref<objlisttest::TestObject> vehicle =
      new objlisttest::TestObject(objlisttest::Cube("data\\car.p3d", 1), ObjectId::Vehicle(3), Object::TypeVehicle);
  vehicle->SetPosition(Vector3P(5, 0, 5));
  land().AddObjectToSquare(vehicle, 0, 0);

  // z outer, x inner, each square's list in its own order (the list sorts
  // its objects for drawing).
  const ObjectListFull *first = land().GetObjectList(0, 0);
  ASSERT_EQ(first->Size(), 4);
  std::vector<editworld::Record> firstSquare;
  for (int i = 0; i < first->Size(); ++i) {
    if (ModelName((*first)[i]) == a.name) firstSquare.push_back(a);
    if (ModelName((*first)[i]) == d.name) firstSquare.push_back(d);
  }
  // The two extras match neither name, so a and d remain, in the order in which the writer will
  // meet them.
  ASSERT_EQ(firstSquare.size(), 2u);
  editworld::World expected = w;
  // After square (0, 0) comes b at x 1, z 0, then c at x 0, z 1: z is the outer loop.
  expected.records = {firstSquare[0], firstSquare[1], b, c};
  lines.lines.clear();
  const std::string saved = Save();
  // The whole file is compared byte for byte, so a change in the written layout shows up here even
  // if the reader would accept it.
  EXPECT_EQ(saved, expected.Bytes());
  EXPECT_FALSE(lines.Has("Conflict id")) << AllLines();

  // Read back, the file gives the same terrain, textures and objects.
  ASSERT_EQ(Load(saved), 0) << AllLines();
  // The unnamed object and the vehicle are absent from both lists: they were not written, and the
  // load replaced the objects that were there.
  EXPECT_EQ(ObjectDescriptions(), objects);
  editworld::World body = w;
  body.records.clear();
  // With neither records nor end record, the size covers just the part before the object list. The
  // second save is compared up to there, as the objects were already compared without regard to
  // order.
  body.endRecord = false;
  const size_t bodySize = body.Bytes().size();
  EXPECT_EQ(Save().substr(0, bodySize), saved.substr(0, bodySize));
}

TEST_F(LandEditableTest, EmptyTextureEntriesWriteALengthZero) {
  WriteMaterials({"data\\a.qzmat"});
  // Setting entry 2 extends the array to three, leaving 0 and 1 without a named material.
  land().SetTexture(2, "data\\a.qzmat", 0);
  RefArray<TexMaterial> &materials = LandscapeTestAccess::Materials(land());
  ASSERT_EQ(materials.Size(), 3);
  materials[1] = new TexMaterial(); // a material without a name
  const std::string saved = Save();
  // No world was loaded here, so the offset of the textures is worked out from the ranges the
  // landscape has now.
  const size_t at = 24 + size_t(land().GetTerrainRange() * land().GetTerrainRange()) * 4 +
                    size_t(land().GetLandRange() * land().GetLandRange()) * 2;
  std::string expected;
  // A count of 3, length 0 for the reserved entry, length 0 for the nameless one, then 12 for
  // "data\\a.qzmat". The closing zero of the name is not counted.
  for (int32_t v : {3, 0, 0, 12}) expected.append(reinterpret_cast<const char *>(&v), 4);
  expected += "data\\a.qzmat";
  expected.append(4, '\0');
  EXPECT_EQ(saved.substr(at, expected.size()), expected);
  // The nameless material is reported; the reserved entry 0 is not.
  EXPECT_EQ(LinesWith("Assertion failed 'lenght>0'"), 1) << AllLines();
}

TEST_F(LandEditableTest, RepeatedIdsAreLoggedWhileSaving) {
  for (int i = 0; i < 2; ++i) {
    Ref<Object> object = land().NewObjectAt(12, "data\\a.p3d", editworld::At(10.0f + 50 * i, 0, 10), false);
    // Set again after creation, so that both objects carry 12 whatever id they were given when
    // they were made.
    object->SetId(12);
  }
  // Drops lines logged while the objects were created; the one counted below has to come from
  // Save.
  lines.lines.clear();
  const std::string saved = Save();
  EXPECT_EQ(LinesWith("Conflict id 12"), 1) << AllLines();
  ASSERT_EQ(Load(saved), 0);
  // Reading the repeated id back costs no object.
  EXPECT_EQ(Objects().size(), 2u);
}

// The names in the working folder.
std::vector<std::string> EditableFolderNames() {
  std::vector<Platform::FolderEntry> entries;
  EXPECT_TRUE(Platform::ListFolderNames(".", "*", entries));
  std::vector<std::string> names;
  for (const Platform::FolderEntry &entry : entries) names.push_back(entry.name);
  return names;
}

std::string EditableFileText(const char *name) {
  std::string text;
  // Reads at most 1 MiB; a failed read is reported here and the caller gets whatever text is left.
  EXPECT_TRUE(Platform::ReadWholeFile(name, text, 1 << 20));
  return text;
}

// Behaves like a POSIX write on a full disk: nothing is written, -1 is returned and errno tells
// why.
long EditableFailingWrite(int, const void *, size_t) {
  errno = ENOSPC;
  return -1;
}

TEST_F(LandEditableTest, SavingToAFileReplacesItOnlyWhenEverythingWasWritten) {
  ASSERT_EQ(land().SaveEditableFile("out.wrp"), 0);
  const std::string first = EditableFileText("out.wrp");
  EXPECT_EQ(first, Save());
  // From here on a new save would differ from `first`. Without this change, a file that was
  // wrongly replaced would look the same as the old one.
  land().SetHeight(1, 1, 5);

  struct Case {
    const char *what;
    const char *target;
    bool failWrites;
  } cases[] = {
      {"no folder", "worlds\\out.wrp", false},
      {"full disk", "out.wrp", true},
      // The rename fails whoever runs the test, which permissions would not.
      {"target taken by a folder", "taken.wrp", false},
  };
  // This folder occupies the target name of the last case. It exists during the other cases too,
  // so the listing expected below is the same for all three.
  ASSERT_TRUE(Platform::CreateFolder("taken.wrp"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    lines.lines.clear();
    Platform::FileOperations previous = Platform::CurrentFileOperations();
    if (c.failWrites) {
      // A copy of the current operations with just the write exchanged, so opening, renaming and
      // removing still work as usual.
      Platform::FileOperations failing = previous;
      failing.write = &EditableFailingWrite;
      Platform::SetFileOperations(failing);
    }
    const int result = land().SaveEditableFile(c.target);
    // Restored before the first check, because the file operations are shared by the whole
    // process. No ASSERT stands between the two calls, so nothing can return early and leave the
    // failing write installed.
    Platform::SetFileOperations(previous);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LinesWith(std::string("Cannot save world '") + c.target + "'"), 1) << AllLines();
    // The old file is left as it was, and no temporary file stays behind.
    EXPECT_EQ(EditableFileText("out.wrp"), first);
    EXPECT_TRUE(Platform::FolderExists("taken.wrp"));
    // The exact list is compared, so a temporary file left behind by a failed save would appear as
    // an additional name.
    EXPECT_EQ(EditableFolderNames(), (std::vector<std::string>{"out.wrp", "taken.wrp"}));
  }
}

} // namespace
