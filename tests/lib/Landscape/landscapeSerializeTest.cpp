// The landscape's save-game state: the id counter, the changed static
// objects found again by their ids, the weather, missing and bad classes.
#include <gtest/gtest.h>

#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Landscape/weather.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"

namespace {

// A static object that says whether it changed and keeps a mark of its
// own in the save game; it counts the passes that reached it.
class SavedObject : public objlisttest::TestObject {
public:
  using TestObject::TestObject;
  // The save test relies on this flag: objects that leave it false stay out of the file.
  bool MustBeSaved() const override { return changed; }
  // The mark is read without a default, so an item that lacks it makes the load fail. The pass is
  // counted after both transfers succeed, so a failed one leaves the counters alone.
  LSError Serialize(ParamArchive &ar) override {
    PAR_CHECK(Object::Serialize(ar));
    PAR_CHECK(ar.Serialize("mark", mark, 1));
    // Slot 0 counts saves, slots 1 and 2 the load passes of the same number.
    ++passes[ar.IsSaving() ? 0 : ar.GetPass()];
    return LSOK;
  }
  bool changed = false;
  int32_t mark = 0;
  int passes[3] = {0, 0, 0};
};

// The fixture holds a small landscape and moves its state through text: Save writes an archive to
// a string, Load runs both load passes over such a string. Tests can therefore load what they
// saved or a text written by hand.
class LandscapeSerializeTest : public ::testing::Test {
protected:
  Landscape &Land() { return *lists.land; }

  // The object stands in the middle of its 50 m square, so square (2, 3) gives (125, 0, 175). The
  // same square goes into the id, by which a load finds the object again.
  Ref<SavedObject> Place(int x, int z, int index, Object::ObjectType kind = Object::Primary) {
    Ref<SavedObject> object = new SavedObject(model, ObjectId::Static(x, z, index), kind);
    object->SetPosition(Vector3P((float(x) + 0.5f) * 50, 0, (float(z) + 0.5f) * 50));
    Land().AddObjectToSquare(object, x, z);
    return object;
  }

  std::string Save() {
    ParamArchiveSave save(1);
    EXPECT_EQ(Land().Serialize(save), LSOK);
    QOStrStream out;
    EXPECT_TRUE(save.SaveStream(out));
    return std::string(out.Data(), out.DataSize());
  }

  // Passes 1 and 2 of a load; the codes of both.
  std::pair<LSError, LSError> Load(const std::string &text) {
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    ParamArchiveLoad load(in);
    EXPECT_TRUE(load.IsLoaded());
    // Both passes use one archive, and the first code is kept before the pass number changes.
    const LSError first = Land().Serialize(load);
    load.SetPass(2);
    return {first, Land().Serialize(load)};
  }

  objlisttest::SquareListScope<> lists;
  Ref<LODShapeWithShadow> model = objlisttest::Cube("house.p3d", 2);
};

TEST_F(LandscapeSerializeTest, AnUnchangedWorldWritesNoObjects) {
  Place(1, 1, 0);
  Land().SetLastObjectId(ObjectId(77));
  Land().GetWeather()->SetRain(0.5f, 3);
  const std::string text = Save();
  EXPECT_EQ(text.find("Objects"), std::string::npos) << text;
  EXPECT_NE(text.find("lastObjectID"), std::string::npos) << text;

  // The id and the rain are changed after the save, so the values checked below can come only from
  // the load.
  Land().SetLastObjectId(ObjectId(5));
  Land().GetWeather()->SetRain(0, 1);
  EXPECT_EQ(Load(text), std::make_pair(LSOK, LSOK));
  EXPECT_EQ(Land().GetLastObjectId(), ObjectId(77));
  EXPECT_FLOAT_EQ(Land().GetWeather()->GetRainDensityWanted(), 0.5f);
}

TEST_F(LandscapeSerializeTest, ChangedObjectsLoadBackIntoTheObjectsTheirIdsName) {
  Ref<SavedObject> kept = Place(1, 1, 0);
  Ref<SavedObject> changed = Place(2, 3, 4);
  // Network objects are saved like primary ones. The temporary object is flagged as changed too
  // and is still left out, hence two items for three flagged objects.
  Ref<SavedObject> road = Place(3, 3, 1, Object::Network);
  Ref<SavedObject> temporary = Place(4, 3, 2, Object::Temporary);
  for (SavedObject *object : {changed.GetRef(), road.GetRef(), temporary.GetRef()}) object->changed = true;
  changed->mark = 11;
  road->mark = 12;
  const std::string text = Save();
  for (const char *key : {"class Objects", "items=2", "class Item0", "class Item1"})
    EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
  EXPECT_EQ(text.find("Item2"), std::string::npos) << text;
  EXPECT_NE(text.find("oid=" + std::to_string(ObjectId::Static(2, 3, 4).Encode())), std::string::npos) << text;

  // Cleared marks show that the load puts the values into the existing objects.
  changed->mark = road->mark = 0;
  EXPECT_EQ(Load(text), std::make_pair(LSOK, LSOK));
  EXPECT_EQ(changed->mark, 11);
  EXPECT_EQ(road->mark, 12);
  EXPECT_EQ(changed->passes[1], 1);
  EXPECT_EQ(changed->passes[2], 1);
  EXPECT_EQ(kept->passes[1] + kept->passes[2], 0);
}

TEST_F(LandscapeSerializeTest, ItemsThatNameNoObjectAreSkipped) {
  Ref<SavedObject> object = Place(2, 2, 0);
  const int missing = ObjectId::Static(5, 5, 9).Encode(), present = ObjectId::Static(2, 2, 0).Encode();
  // The count is 3, but Item0 names an object that is not in the landscape and Item1 is absent.
  // Item2 must still load, so neither gap may end the loop.
  const std::string text = "version=1;\nlastObjectID=3;\nclass Objects {\nitems=3;\n"
                           "class Item0 { oid=" + std::to_string(missing) + "; mark=1; };\n"
                           "class Item2 { oid=" + std::to_string(present) + "; mark=7; };\n};\n";
  banktest::FrameLines lines;
  EXPECT_EQ(Load(text), std::make_pair(LSOK, LSOK));
  EXPECT_EQ(object->mark, 7);
  EXPECT_EQ(object->passes[1], 1);
  EXPECT_EQ(object->passes[2], 1);
}

TEST_F(LandscapeSerializeTest, WithoutObjectsOnlyTheIdAndTheWeatherLoad) {
  Ref<SavedObject> object = Place(2, 2, 0);
  EXPECT_EQ(Load("version=1;\nlastObjectID=9;\nrainDensityWanted=0.25;\n"), std::make_pair(LSOK, LSOK));
  EXPECT_EQ(Land().GetLastObjectId(), ObjectId(9));
  EXPECT_FLOAT_EQ(Land().GetWeather()->GetRainDensityWanted(), 0.25f);
  EXPECT_EQ(object->passes[1] + object->passes[2], 0);
}

// A failed transfer logs the source text of its statement. The table repeats these texts, so a
// change of wording in the serializing code has to be made here as well.
TEST_F(LandscapeSerializeTest, AFailedTransferStopsWithItsCode) {
  struct Case {
    const char *name;
    std::string text;
    const char *statement;
  };
  const std::string present = std::to_string(ObjectId::Static(2, 2, 0).Encode());
  const Case cases[] = {
      {"no id", "version=1;\nrainDensityWanted=0.25;\n",
       "_objectId.Serialize(ar, \"lastObjectID\", 1)"},
      {"no count", "version=1;\nlastObjectID=3;\nclass Objects { class Item0 { oid=" + present + "; }; };\nrainDensityWanted=0.25;\n",
       "ar.Serialize(\"Objects\", objects, 1)"},
      // A count far above the classes present is refused before the array
      // is sized.
      {"count above the items",
       "version=1;\nlastObjectID=3;\nclass Objects { items=1000000; class Item0 { oid=" + present + "; }; class Item1 {}; };\n"
       "rainDensityWanted=0.25;\n",
       "arCls.Serialize(\"items\", n, minVersion)"},
      {"bad object state",
       "version=1;\nlastObjectID=3;\nclass Objects { items=1; class Item0 { oid=" + present +
           "; }; };\nrainDensityWanted=0.25;\n",
       "value->Serialize(arRef)"},
  };
  // The object must exist for the last case: its item is found by id and then fails because it has
  // no mark.
  Ref<SavedObject> object = Place(2, 2, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each text carries a wanted rain density of 0.25. Starting from 0 shows whether the load got
    // as far as the weather.
    Land().GetWeather()->SetRain(0, 1);
    // A new recorder for each case keeps an error line of the previous case from satisfying this
    // one.
    banktest::FrameLines lines;
    QIStrStream in(c.text.data(), static_cast<uint32_t>(c.text.size()));
    ParamArchiveLoad load(in);
    ASSERT_TRUE(load.IsLoaded());
    EXPECT_NE(Land().Serialize(load), LSOK);
    EXPECT_TRUE(lines.Has(std::string("Error in statement: ") + c.statement));
    EXPECT_FLOAT_EQ(Land().GetWeather()->GetRainDensityWanted(), 0) << "the weather is not reached";
  }
}

// Pass 2 runs here without a pass 1 before it and must accept a text that has no Objects class.
TEST_F(LandscapeSerializeTest, PassTwoWithoutObjectsEndsAtOnce) {
  const std::string text = "version=1;\nlastObjectID=4;\n";
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad load(in);
  load.SetPass(2);
  EXPECT_EQ(Land().Serialize(load), LSOK);
}

} // namespace
