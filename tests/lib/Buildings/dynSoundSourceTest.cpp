// Dynamic sound sources: made by the creator without a sound, stepping
// their sound and never going on their own, their creation message 174 with
// the sound's name, and their saved name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "El/ParamArchive/classDb.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Buildings/dynSoundSource.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "tests/lib/Buildings/soundFixtures.hpp"
#include "tests/lib/archiveText.hpp"

namespace dynsoundsourcetest {

constexpr const char *SourceConfig = R"(
class CfgSFX {
  class birds {
    sounds[] = {"chirp"};
    chirp[] = {"sound\chirp.wss", 1, 1, 100, 1, 1, 2, 3};
    empty[] = {"", 0, 0};
  };
};
)";

// A message of a type with contexts over it.
struct SourceMessage {
  explicit SourceMessage(int32_t type) : message(CreateNetworkMessage(type)), format(GetNetworkMessageFormat(type)) {}
  NetworkMessageContext Context(NetworkMessageClass cls, bool sending) {
    return NetworkMessageContext(message.get(), format, cls, sending);
  }
  std::unique_ptr<NetworkMessage> message;
  const NetworkMessageFormat *format;
};

// The configuration database hook while it lives, counting how often the
// code of a missing member is asked. From failAfter on, the third answer
// differs from the first two: the member asked then fails although it has
// a default.
class SourceCountingDb : public ParamClassDbFunctions {
public:
  SourceCountingDb() : _previous(GClassDbFunctions) { GClassDbFunctions = this; }
  ~SourceCountingDb() override { GClassDbFunctions = _previous; }
  LSError GetNoEntryError() const override {
    ++calls;
    return failAfter >= 0 && calls - failAfter == 3 ? LSStructure : LSNoEntry;
  }
  mutable int calls = 0;
  int failAfter = -1;

private:
  ClassDbFunctions *_previous;
};

class DynSoundSourceTest : public soundtest::SoundSourceTest {
protected:
  DynSoundSourceTest() { Use(SourceConfig); }
};

TEST_F(DynSoundSourceTest, TheCreatorMakesASourceWithoutASoundThatNeverGoes) {
  Ref<Object> made = NewNonAIVehicle("#dynamicsound", "");
  auto *source = dynamic_cast<DynSoundSource *>(made.GetRef());
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetSoundObject(), nullptr);
  EXPECT_TRUE(source->GetSoundName().IsEmpty());
  EXPECT_TRUE(source->MustBeSaved());
  source->Simulate(1, 0);

  Ref<DynSoundSource> birds = new DynSoundSource("birds");
  EXPECT_STREQ(birds->GetSoundName().Data(), "birds");
  for (int i = 0; i < 50; ++i) birds->Simulate(10, 0);
  EXPECT_FALSE(birds->IsMarkedForDelete());
  EXPECT_FALSE(sound.system.requests.empty());
}

TEST_F(DynSoundSourceTest, TheCreationMessageCarriesTheSoundNameToTheReceiver) {
  Ref<DynSoundSource> original = new DynSoundSource("birds");
  original->SetPosition(Vector3P(40, 1, 50));
  EXPECT_EQ(original->GetNMType(NMCCreate), 174);
  EXPECT_EQ(original->GetNMType(NMCUpdatePosition), 67);
  for (int32_t cls : {int32_t(NMCUpdateGeneric), int32_t(NMCUpdateDamage), int32_t(7)})
    EXPECT_EQ(original->GetNMType(cls), -1) << cls;

  // "soundName" follows the creation items.
  const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTCreateDynSoundSource);
  ASSERT_NE(format, nullptr);
  ASSERT_GT(format->Size(), 1);
  EXPECT_EQ(format->FindItem("soundName"), format->Size() - 1);
  EXPECT_EQ(format->FindItem("hierParent"), format->Size() - 2);

  SourceMessage message(NMTCreateDynSoundSource);
  auto send = message.Context(NMCCreate, true);
  ASSERT_EQ(original->TransferMsg(send), TMOK);
  auto &data = dynamic_cast<NetworkMessageCreateDynSoundSource &>(*message.message);
  EXPECT_STREQ(data.soundName.Data(), "birds");
  EXPECT_STREQ(data.type.Data(), "#dynamicsound");

  auto receive = message.Context(NMCCreate, false);
  Ref<Entity> copy = DynSoundSource::CreateFromMessage(receive);
  auto *source = dynamic_cast<DynSoundSource *>(copy.GetRef());
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source->GetSoundObject(), nullptr);
  EXPECT_STREQ(source->GetSoundObject()->GetName().Data(), "birds");
  EXPECT_EQ(source->GetSoundObject()->GetDynSound(), original->GetSoundObject()->GetDynSound());
  EXPECT_FLOAT_EQ(source->Position().Z(), 50);
  EXPECT_FALSE(source->IsLocal());
  EXPECT_GE(world.Vehicles().Find(source), 0);

  // No name: no sound.
  data.soundName = RString();
  auto silent = message.Context(NMCCreate, false);
  Ref<Entity> quiet = DynSoundSource::CreateFromMessage(silent);
  ASSERT_NE(quiet.GetRef(), nullptr);
  EXPECT_EQ(dynamic_cast<DynSoundSource &>(*quiet).GetSoundObject(), nullptr);
}

TEST_F(DynSoundSourceTest, ACreationContextOfAnotherClassIsReported) {
  Ref<DynSoundSource> source = new DynSoundSource("birds");
  SourceMessage vehicle(NMTCreateVehicle);
  auto context = vehicle.Context(NMCCreate, true);
  EXPECT_EQ(source->TransferMsg(context), TMBadMessage);
  EXPECT_EQ(lines.Count("error: lib/dynSound(0) : Assertion failed "
                        "'dynamic_cast<NetworkMessageCreateDynSoundSource *>(ctx.GetNetworkMessage())'"),
            1)
      << (lines.lines.empty() ? "" : lines.lines.back());
  // The position update is the entity's.
  SourceMessage position(NMTUpdatePositionVehicle);
  auto update = position.Context(NMCUpdatePosition, true);
  EXPECT_EQ(source->TransferMsg(update), TMOK);
}

TEST_F(DynSoundSourceTest, TheSaveGameKeepsTheSoundsName) {
  Ref<DynSoundSource> birds = new DynSoundSource("birds");
  const std::string text = testsupport::ArchiveSaveText(*birds);
  const size_t name = text.find("name=\"birds\";");
  ASSERT_NE(name, std::string::npos) << text;
  Ref<DynSoundSource> loaded = new DynSoundSource();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  ASSERT_NE(loaded->GetSoundObject(), nullptr);
  EXPECT_STREQ(loaded->GetSoundName().Data(), "birds");

  // An empty name (or none) loads a source without a sound.
  std::string empty = text;
  empty.replace(name, std::string("name=\"birds\";").size(), "name=\"\";");
  Ref<DynSoundSource> silent = new DynSoundSource("birds");
  ASSERT_EQ(testsupport::ArchiveLoadText(empty, *silent), LSOK);
  EXPECT_EQ(silent->GetSoundObject(), nullptr);
  EXPECT_TRUE(silent->GetSoundName().IsEmpty());

  // A string with a default loads it when missing, so no saved text fails
  // "name"; a database hook that answers two different codes for the same
  // missing member makes exactly that transfer fail.
  std::string missing = text;
  missing.erase(name, std::string("name=\"birds\";").size());
  SourceCountingDb counting;
  Ref<DynSoundSource> counted = new DynSoundSource();
  ASSERT_EQ(testsupport::ArchiveLoadFirstPass(missing, *counted), LSOK);
  SourceCountingDb failing;
  failing.failAfter = counting.calls - 3;
  Ref<DynSoundSource> failed = new DynSoundSource();
  EXPECT_EQ(testsupport::ArchiveLoadFirstPass(missing, *failed), LSNoEntry);
  EXPECT_EQ(lines.Count("report: Error in statement: ar.Serialize(\"name\", name, 1, RString())"), 1);
  EXPECT_EQ(lines.Count("report: Error in statement: base::Serialize(ar)"), 0);
}

} // namespace dynsoundsourcetest
