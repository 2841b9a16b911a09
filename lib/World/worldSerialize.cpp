// The saved game's transfer of the world: one routine for both directions
// over the archive of object state, member by member in the order of the
// root class. Loading runs it twice on the same archive: the first pass
// resets the world and makes the objects, the second resolves references
// and finishes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/scriptVM.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/nameParts.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/campaignHistory.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/fsmScriptedMission.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldLineScript.hpp"
#include "lib/World/worldScriptState.hpp"

namespace worldsave {

// The game modes by name; the first row of a value is the one written.
const EnumNameEntry *GameModeNames() {
  static const EnumNameEntry names[] = {{0, "NETWARE"}, {1, "ARCADE"},   {2, "INTRO"},
                                        {1, "NORMAL"},  {1, "TRAINING"}, {-1, ""}};
  return names;
}
constexpr int32_t GameModeCount = 3;

constexpr int32_t EndModeCount = 9;

// The centres of the root class by side.
struct SavedCenter {
  const char *key;
  int side;
};
constexpr SavedCenter SavedCenters[] = {
    {"EastCenter", TEast}, {"WestCenter", TWest}, {"GuerrilaCenter", TGuerrila},
    {"CivilianCenter", TCivilian}, {"LogicCenter", TLogic}};

// A loaded enumeration outside its table (an unknown name, which the
// archive has reported with the key) takes the value given, so that no
// value outside the table reaches an index.
int32_t CheckedEnum(int32_t value, int32_t count, int32_t fallback) {
  return value >= 0 && value < count ? value : fallback;
}

} // namespace worldsave

LSError World::SerializeFileName(ParamArchive &ar, const char *key, RString &value, bool noSeparator,
                                 bool hasDefault) {
  LSError result = hasDefault ? ar.Serialize(key, value, 1, RString()) : ar.Serialize(key, value, 1);
  if (result != LSOK) return result;
  if (ar.IsLoading() && ar.GetPass() == 1 && !World::IsAcceptedFileName(value, noSeparator)) {
    ar.OnError(LSNoEntry, key);
    return LSNoEntry;
  }
  return LSOK;
}

namespace worldsave {

// The archive item each entry of an entity list was loaded from, kept from
// the first loading pass to the second.
std::unordered_map<const EntityList *, std::vector<int32_t>> &LoadedItems() {
  static std::unordered_map<const EntityList *, std::vector<int32_t>> items;
  return items;
}

// The out vehicles the first loading pass made, each with its archive item.
std::vector<std::pair<int32_t, const Object *>> &LoadedOutVehicles() {
  static std::vector<std::pair<int32_t, const Object *>> items;
  return items;
}

// Whether the list writes the entity: not a landscape object (saved with
// the landscape) and its own save test agrees.
bool SavesEntity(const Entity *entity) {
  return entity && entity->GetObjectType() != Object::Primary && entity->MustBeSaved();
}

// An entity's own transfer of its list item, the failure reported.
LSError TransferEntityItem(Entity &entity, ParamArchive &arItem) {
  const LSError result = entity.Serialize(arItem);
  if (result != LSOK) ReportFailedStatement("ar.Serialize(buf, item, minVersion)");
  return result;
}

// Makes the entity the item names and runs its first transfer; none (and
// no error) when the item names no type the world makes.
LSError MakeEntityOfItem(ParamArchive &arItem, Ref<Entity> &entity) {
  entity = CreateVehicleFromArchive(arItem);
  return entity ? TransferEntityItem(*entity, arItem) : LSOK;
}

// "Vehicles", the array of an entity list. A distributed level is given
// with its parent and level.
// Saves count items as the class key holding "items" and one subclass per
// item ("Item0", ...); transfer(i, arItem) writes the i-th and answers its
// result, which ends the save when it is not LSOK.
template <class Transfer> LSError SaveItems(ParamArchive &ar, const char *key, int32_t count, Transfer &&transfer) {
  ParamArchive arCls;
  if (!ar.OpenSubclass(key, arCls)) {
    ar.OnError(ar.NoEntryError(), key);
    return ar.NoEntryError();
  }
  int32_t n = count;
  PAR_CHECK_AS(arCls.Serialize("items", n, 1), "arCls.Serialize(\"items\", n, minVersion)");
  char itemName[32];
  for (int i = 0; i < n; ++i) {
    paramarchive::ItemName(itemName, i);
    ParamArchive arItem;
    if (!arCls.OpenSubclass(itemName, arItem, true)) {
      arCls.OnError(arCls.NoEntryError(), itemName);
      return arCls.NoEntryError();
    }
    const LSError result = transfer(i, arItem);
    arCls.CloseSubclass(arItem);
    if (result != LSOK) return result;
  }
  ar.CloseSubclass(arCls);
  return LSOK;
}

LSError SerializeEntityList(ParamArchive &ar, EntityList &list, EntitiesDistributed *parent, int level) {
  char itemName[32];
  if (ar.IsSaving()) {
    AutoArray<Entity *> saved;
    for (int i = 0; i < list.Size(); ++i)
      if (Entity *entity = list.EntityAt(i); SavesEntity(entity)) saved.Add(entity);
    if (saved.Size() == 0) return LSOK;
    return SaveItems(ar, "Vehicles", saved.Size(), [&](int i, ParamArchive &arItem) {
      return TransferEntityItem(*saved[i], arItem);
    });
  }
  std::vector<int32_t> &loaded = LoadedItems()[&list];
  ParamArchive arCls;
  if (!ar.OpenSubclass("Vehicles", arCls)) {
    if (ar.GetPass() == 1) loaded.clear();
    return LSOK;
  }
  if (ar.GetPass() == 1) {
    int32_t n = 0;
    PAR_CHECK_AS(arCls.Serialize("items", n, 1), "arCls.Serialize(\"items\", n, minVersion)");
    // Every item is a subclass of this class: a larger count cannot be
    // right and is not allocated for.
    if (n < 0 || n > arCls.GetEntryCount()) {
      arCls.OnError(arCls.NoEntryError(), "items");
      ReportFailedStatement("arCls.Serialize(\"items\", n, minVersion)");
      return arCls.NoEntryError();
    }
    loaded.clear();
    for (int i = 0; i < n; ++i) {
      paramarchive::ItemName(itemName, i);
      ParamArchive arItem;
      if (!arCls.OpenSubclass(itemName, arItem)) {
        arCls.OnError(arCls.NoEntryError(), itemName);
        ReportFailedStatement("ar.Serialize(buf, item, minVersion)");
        return arCls.NoEntryError();
      }
      // Held from its creation until the list holds it.
      Ref<Entity> entity;
      const LSError result = MakeEntityOfItem(arItem, entity);
      arCls.CloseSubclass(arItem);
      if (result != LSOK) return result;
      if (!entity) continue;
      if (list.Find(entity) >= 0) continue;
      entity->StartSimulation();
      if (parent) {
        parent->AddToLevel(level, entity);
      } else {
        list.Insert(entity);
      }
      RegisterWithLandscape(entity);
      loaded.push_back(i);
    }
    return LSOK;
  }
  // The second pass: each entry transfers its item again; entries that
  // this load did not make are dropped.
  for (int e = list.Size() - 1; e >= 0; --e) {
    if (e >= int(loaded.size())) list.Delete(e);
  }
  for (int e = 0; e < list.Size(); ++e) {
    Entity *entity = list.EntityAt(e);
    paramarchive::ItemName(itemName, loaded[e]);
    ParamArchive arItem;
    if (!entity || !arCls.OpenSubclass(itemName, arItem)) continue;
    const LSError result = TransferEntityItem(*entity, arItem);
    arCls.CloseSubclass(arItem);
    if (result != LSOK) return result;
  }
  return LSOK;
}

// An entity list as an object member named by the key.
LSError SerializeListObject(ParamArchive &ar, const char *key, EntityList &list, EntitiesDistributed *parent,
                            int level) {
  ParamArchive arList;
  if (!ar.OpenSubclass(key, arList)) {
    ar.OnError(ar.NoEntryError(), key);
    return ar.NoEntryError();
  }
  const LSError result = SerializeEntityList(arList, list, parent, level);
  ar.CloseSubclass(arList);
  return result;
}

// The four levels of a distributed list as an object member.
LSError SerializeDistributed(ParamArchive &ar, const char *key, EntitiesDistributed &lists) {
  static const char *const levelKeys[EntitiesDistributed::NLevels] = {"VisibleNear", "VisibleFar", "InvisibleNear",
                                                                      "InvisibleFar"};
  ParamArchive arLists;
  if (!ar.OpenSubclass(key, arLists)) {
    ar.OnError(ar.NoEntryError(), key);
    return ar.NoEntryError();
  }
  for (int level = 0; level < EntitiesDistributed::NLevels; ++level) {
    const LSError result = SerializeListObject(arLists, levelKeys[level], lists.Level(level), &lists, level);
    if (result != LSOK) {
      ReportFailedStatement("ar.SerializeObject(name, list, 1)");
      return result;
    }
  }
  ar.CloseSubclass(arLists);
  return LSOK;
}

// A time of the game clock saved as seconds relative to it.
LSError SerializeRelativeTime(ParamArchive &ar, const char *key, int32_t &time) {
  Time value(time);
  PAR_CHECK(ar.SerializeTime(key, value, 1));
  if (ar.IsLoading() && ar.GetPass() == 1) time = value.Ms();
  return LSOK;
}

// A script handler: not written while nil; a missing one loads nil.
LSError SerializeHandler(ParamArchive &ar, const char *key, GameValue &value) {
  if (ar.IsSaving()) {
    if (!value.GetData() || value.IsNil()) return LSOK;
    return ar.SerializeObject(key, value, 1);
  }
  if (!ar.HasMember(key)) {
    if (ar.GetPass() == 1) value = GameValue();
    return LSOK;
  }
  return ar.SerializeObject(key, value, 1);
}

// The world's side of a player object: its target side; 4 without one.
int32_t PlayerSideOf(Object *player) {
  if (!player) return 4;
  if (const EntityAI *ai = CastToEntityAI(player)) return ai->GetTargetSide();
  if (const Entity *entity = AsEntity(player)) return entity->GetTargetSide();
  return 4;
}

} // namespace worldsave

const EnumNameEntry *World::EndMissionNames() {
  static const EnumNameEntry names[] = {{0, "CONTINUE"}, {1, "KILLED"}, {2, "LOSER"}, {3, "END1"},
                                        {4, "END2"},     {5, "END3"},   {6, "END4"},  {7, "END5"},
                                        {8, "END6"},     {-1, ""}};
  return names;
}

bool World::IsAcceptedFileName(const RString &value, bool noSeparator) {
  const char *text = value.Data() ? value.Data() : "";
  if (text[0] == '/' || text[0] == '\\') return false;
  if (std::strchr(text, ':')) return false;
  if (noSeparator && (std::strchr(text, '/') || std::strchr(text, '\\'))) return false;
  std::string_view rest(text);
  while (true) {
    const size_t end = rest.find_first_of("/\\");
    if (rest.substr(0, end) == "..") return false;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return true;
}


LSError World::SerializeVehicles(ParamArchive &ar) {
  using namespace worldsave;
  PAR_CHECK_AS(SerializeListObject(ar, "FastVehicles", _fastVehicles, nullptr, 0),
               "ar.SerializeObject(\"FastVehicles\", _fastVehicles, 1)");
  PAR_CHECK_AS(SerializeDistributed(ar, "Vehicles", _vehicles), "ar.SerializeObject(\"Vehicles\", _vehicles, 1)");
  PAR_CHECK_AS(SerializeDistributed(ar, "Animals", _animals), "ar.SerializeObject(\"Animals\", _animals, 1)");
  PAR_CHECK_AS(SerializeDistributed(ar, "SlowVehicles", _slowVehicles),
               "ar.SerializeObject(\"SlowVehicles\", _slowVehicles, 1)");
  PAR_CHECK_AS(SerializeListObject(ar, "VerySlowVehicles", _verySlowVehicles, nullptr, 0),
               "ar.SerializeObject(\"VerySlowVehicles\", _verySlowVehicles, 1)");

  // The out vehicles (the entities riding in vehicles) are in no other
  // list, so their whole records are kept here: the first loading pass
  // makes them, the second resolves their references, and the vehicles'
  // crew references find them by identity. An item holding only a
  // reference (an object that is not saved whole) is found again by it.
  char itemName[32];
  if (ar.IsSaving()) {
    if (_outVehicles.Size() > 0) {
      const LSError saved = SaveItems(ar, "OutVehicles", _outVehicles.Size(), [&](int i, ParamArchive &arItem) {
        Object *vehicle = _outVehicles[i];
        Entity *entity = AsEntity(vehicle);
        if (SavesEntity(entity)) return TransferEntityItem(*entity, arItem);
        const LSError result = vehicle ? vehicle->SaveRef(arItem) : LSOK;
        if (result != LSOK) ReportFailedStatement("SaveRefT(value,arRef)");
        return result;
      });
      if (saved != LSOK) return saved;
    }
  } else {
    const bool firstPass = ar.GetPass() == 1;
    std::vector<std::pair<int32_t, const Object *>> &loaded = LoadedOutVehicles();
    if (firstPass) {
      _outVehicles.Clear();
      loaded.clear();
    }
    ParamArchive arCls;
    if (ar.OpenSubclass("OutVehicles", arCls)) {
      int32_t n = 0;
      arCls.SetPass(1);
      const LSError counted = arCls.Serialize("items", n, 1);
      arCls.SetPass(ar.GetPass());
      if (counted != LSOK || n < 0 || n > arCls.GetEntryCount()) {
        if (counted == LSOK) arCls.OnError(arCls.NoEntryError(), "items");
        ReportFailedStatement("arCls.Serialize(\"items\", n, minVersion)");
        return counted != LSOK ? counted : arCls.NoEntryError();
      }
      if (firstPass) {
        for (int i = 0; i < n; ++i) {
          paramarchive::ItemName(itemName, i);
          ParamArchive arItem;
          if (!arCls.OpenSubclass(itemName, arItem)) continue;
          // An item of a reference only is found again in the second pass.
          Ref<Entity> entity;
          const LSError result = arItem.HasMember("type") ? MakeEntityOfItem(arItem, entity) : LSOK;
          arCls.CloseSubclass(arItem);
          if (result != LSOK) return result;
          if (!entity) continue;
          entity->StartSimulation();
          _outVehicles.Add(entity.GetRef());
          loaded.emplace_back(i, entity.GetRef());
        }
      } else {
        // The records made in the first pass transfer again; the
        // references are resolved, after them.
        for (const auto &[item, made] : loaded) {
          const int at = _outVehicles.Find(const_cast<Object *>(made));
          Entity *entity = at >= 0 ? AsEntity(_outVehicles[at]) : nullptr;
          paramarchive::ItemName(itemName, item);
          ParamArchive arItem;
          if (!entity || !arCls.OpenSubclass(itemName, arItem)) continue;
          const LSError result = TransferEntityItem(*entity, arItem);
          arCls.CloseSubclass(arItem);
          if (result != LSOK) return result;
        }
        for (int i = 0; i < n; ++i) {
          paramarchive::ItemName(itemName, i);
          ParamArchive arRef;
          if (!arCls.OpenSubclass(itemName, arRef)) continue;
          Object *vehicle = arRef.HasMember("type") ? nullptr : Object::LoadRef(arRef);
          arCls.CloseSubclass(arRef);
          if (vehicle && _outVehicles.Find(vehicle) < 0) _outVehicles.Add(vehicle);
        }
      }
      ar.CloseSubclass(arCls);
    }
  }
  PAR_CHECK_AS(SerializeRelativeTime(ar, "NearImportance", _nearImportanceDistributionTime),
               "ar.SerializeTime(\"NearImportance\", _nearImportanceDistributionTime, 1)");
  PAR_CHECK_AS(SerializeRelativeTime(ar, "FarImportance", _farImportanceDistributionTime),
               "ar.SerializeTime(\"FarImportance\", _farImportanceDistributionTime, 1)");

  if (ar.IsLoading() && ar.GetPass() == 2) {
    // Each listed entity is moved to its own position, so that the
    // landscape files it where it stands.
    auto moveHome = [](Object *object) {
      if (Entity *entity = AsEntity(object)) entity->Move(entity->Transform());
    };
    _vehicles.ForEach(moveHome);
    _animals.ForEach(moveHome);
    _slowVehicles.ForEach(moveHome);
    _verySlowVehicles.ForEach(moveHome);
    // An out vehicle is in no list: one that a list holds as well stays
    // listed only, after the report, so it is never both.
    for (int i = _outVehicles.Size() - 1; i >= 0; --i) {
      Entity *entity = AsEntity(_outVehicles[i]);
      if (!entity) continue;
      if (entity->GetList() != nullptr) {
        FailedAssertion(EntitySource::File, EntitySource::OnMovedOutLine, EntitySource::NotListedExpression);
        _outVehicles.Delete(i);
        continue;
      }
      UnregisterFromLandscape(entity);
      entity->_moveOutState = MOMovedOut;
    }
    LoadedItems().clear();
    LoadedOutVehicles().clear();
  }
  return LSOK;
}

LSError World::Serialize(ParamArchive &ar) {
  using namespace worldsave;
  // _serializing is cleared on every way out.
  struct SerializingScope {
    explicit SerializingScope(bool &flag) : _flag(flag) { _flag = true; }
    ~SerializingScope() { _flag = false; }
    bool &_flag;
  } serializingScope(_serializing);

  const bool saving = ar.IsSaving();
  const bool pass1 = ar.IsLoading() && ar.GetPass() == 1;
  const bool pass2 = ar.IsLoading() && ar.GetPass() == 2;
  if (pass1) LoadedItems().clear();
  // References to script-made locations name them by their place in the
  // list, from the first member on.
  if (saving) NumberLocations();

  int32_t gtime = Glob().time;
  PAR_CHECK(ar.Serialize("GlobTime", gtime, 1, 0));
  if (pass1) Glob().time = gtime;

  CampaignProgress &campaign = CurrentCampaignProgress();
  RString campaignName = campaign.campaign;
  PAR_CHECK(ar.Serialize("CurrentCampaign", campaignName, 1, RString()));
  if (pass1) campaign.campaign = campaignName;
  PAR_CHECK(ar.Serialize("CurrentBattle", campaign.battle, 1, RString()));
  PAR_CHECK(ar.Serialize("CurrentMission", campaign.mission, 1, RString()));

  int32_t mode = _mode;
  PAR_CHECK(ar.SerializeEnum("mode", mode, 1, GameModeNames()));
  if (saving) _savedMode = _mode;
  if (pass1) _savedMode = CheckedEnum(mode, GameModeCount, 1);
  int32_t endMission = _endMission;
  PAR_CHECK(ar.SerializeEnum("endMission", endMission, 1, EndMissionNames(), 0));
  if (pass1) _endMission = CheckedEnum(endMission, EndModeCount, 0);
  PAR_CHECK(ar.Serialize("endMissionCheated", _endMissionCheated, 1, false));
  PAR_CHECK(ar.Serialize("savingEnabled", _savingEnabled, 1, true));

  Config &config = Glob().config;
  RString difficulty;
  if (saving) {
    if (config.difficulty >= 0 && config.difficulty < config.diffNames.RowCount())
      difficulty = RString(config.diffNames.GetName(config.difficulty).Data());
    PAR_CHECK(ar.Serialize("difficulty", difficulty, 1));
  } else {
    PAR_CHECK(ar.Serialize("difficulty", difficulty, 1, RString()));
    if (pass1) {
      config.difficulty = config.diffDefault;
      const int32_t named = difficulty.Data() && *difficulty.Data() ? config.diffNames.GetValue(difficulty.Data()) : -1;
      if (named >= 0) config.difficulty = named;
    }
  }

  // The reset at "worldName" clears the magazine counter: the loaded one
  // is set back at the end of the first pass, or new magazines would take
  // the ids of loaded ones again.
  int32_t nextMagazineID = _nextMagazineID;
  PAR_CHECK(ar.Serialize("nextMagazineID", nextMagazineID, 1, 0));
  if (pass1) _nextMagazineID = nextMagazineID;
  bool showSubtitles = SubtitlesOption;
  PAR_CHECK(ar.Serialize("showSubtitles", showSubtitles, 1, true));
  if (pass1) SubtitlesOption = showSubtitles;
  PAR_CHECK(ar.Serialize("enableRadio", _enableRadio, 1, true));
  PAR_CHECK(ar.Serialize("enableSentences", _enableSentences, 1, true));

  // The global radio channel; an empty subclass stands for a world that
  // has none.
  {
    ParamArchive arRadio;
    if (!ar.OpenSubclass("Radio", arRadio)) {
      ar.OnError(ar.NoEntryError(), "Radio");
      ReportFailedStatement("ar.Serialize(\"Radio\", *_radio, 1)");
      return ar.NoEntryError();
    }
    const LSError result = _radio ? _radio->Serialize(arRadio) : LSOK;
    ar.CloseSubclass(arRadio);
    if (result != LSOK) {
      ReportFailedStatement("ar.Serialize(\"Radio\", *_radio, 1)");
      return result;
    }
  }

  RString worldName = _currentWorldName;
  if (pass1) {
    ResetWorld();
    GMissionTemplate().Clear();
  }
  PAR_CHECK_AS(World::SerializeFileName(ar, "worldName", worldName, true, false), "ar.Serialize(\"worldName\", worldName, 1)");
  if (pass1) SwitchLandscape(worldName);

  AutoArray<RString> addons;
  for (const RStringB &addon : _activeAddons.Owners()) addons.Add(RString(addon.Data()));
  PAR_CHECK(ar.SerializeArray("addons", addons, 1));
  if (pass1) {
    // The check has this world activate the addons for the saved world,
    // and logs what is missing.
    AutoArray<RString> missing;
    CheckMissingAddOns(addons, missing, this, worldName);
    if (missing.Size() > 0) return MissingAddonsError;
  }

  if (GLandscape) PAR_CHECK(ar.SerializeObject("Landscape", *GLandscape, 1));

  // The mission's world is the landscape file's title.
  RString worldTitle = worldName;
  if (pass1 && GLandscape && GLandscape->GetWorldFileName().Data() && *GLandscape->GetWorldFileName().Data()) {
    const std::string_view title = FileNamePart(std::string_view(GLandscape->GetWorldFileName().Data()));
    const size_t dot = title.rfind('.');
    worldTitle = RString(std::string(title.substr(0, dot)).c_str());
  }
  PAR_CHECK(SerializeMissionFolders(ar, worldTitle));
  if (pass1) {
    (void)ParseMissionTemplate(GMissionTemplate(), _savedMode);
  }

  PAR_CHECK(ar.Serialize("viewDistMin", _viewDistanceMin, 0, 0.0f));
  PAR_CHECK(ar.Serialize("viewDistHard", _viewDistanceHard, 0, 0.0f));
  PAR_CHECK(ar.Serialize("terrainGridHard", _terrainGridHard, 0, 0.0f));
  if (Engine *engine = _engine ? _engine : GEngine)
    PAR_CHECK_AS(LSError(engine->SerializeGameState(ar)), "GEngine->SerializeGameState(ar)");
  if (pass1) SetViewDistance(_savedMode);

  PAR_CHECK(SerializeVehicles(ar));

  // The locations, each by its own transfer.
  if (ar.GetArVersion() >= 18) {
    char itemName[32];
    if (saving) {
      if (_locations.Size() > 0) {
        const LSError saved = SaveItems(ar, "Locations", _locations.Size(), [&](int i, ParamArchive &arItem) {
          const LSError result = _locations[i]->Serialize(arItem);
          if (result != LSOK) ReportFailedStatement("ar.Serialize(\"Locations\", _locations, 18)");
          return result;
        });
        if (saved != LSOK) return saved;
      }
    } else {
      ParamArchive arCls;
      if (!ar.OpenSubclass("Locations", arCls)) {
        if (pass1) _locations.Clear();
      } else {
        int32_t n = 0;
        arCls.SetPass(1);
        const LSError counted = arCls.Serialize("items", n, 1);
        arCls.SetPass(ar.GetPass());
        if (counted != LSOK || n < 0 || n > arCls.GetEntryCount()) {
          if (counted == LSOK) arCls.OnError(arCls.NoEntryError(), "items");
          ReportFailedStatement("ar.Serialize(\"Locations\", _locations, 18)");
          return counted != LSOK ? counted : arCls.NoEntryError();
        }
        if (pass1) {
          _locations.Clear();
          for (int i = 0; i < n; ++i) _locations.Add(Ref<DynamicLocation>(new DynamicLocation()));
        }
        for (int i = 0; i < _locations.Size() && i < n; ++i) {
          paramarchive::ItemName(itemName, i);
          ParamArchive arItem;
          if (!arCls.OpenSubclass(itemName, arItem)) {
            arCls.OnError(arCls.NoEntryError(), itemName);
            ReportFailedStatement("ar.Serialize(\"Locations\", _locations, 18)");
            return arCls.NoEntryError();
          }
          const LSError result = _locations[i]->Serialize(arItem);
          arCls.CloseSubclass(arItem);
          if (result != LSOK) {
            ReportFailedStatement("ar.Serialize(\"Locations\", _locations, 18)");
            return result;
          }
        }
        ar.CloseSubclass(arCls);
      }
    }
  } else if (pass1) {
    _locations.Clear();
  }

  {
    // The switchable units by identity of their brains' persons.
    AutoArray<LLink<AIBrain>> units;
    if (saving)
      for (int i = 0; i < _switchableUnits.Size(); ++i) units.Add(LLink<AIBrain>(_switchableUnits[i].GetRef()));
    PAR_CHECK(ar.SerializeRefs("SwitchableUnits", units, 1));
    if (pass2) {
      _switchableUnits.Clear();
      for (int i = 0; i < units.Size(); ++i)
        if (units[i]) _switchableUnits.Add(Ref<AIBrain>(units[i].GetLink()));
    }
  }
  PAR_CHECK(ar.Serialize("teamSwitchEnabled", _teamSwitchEnabled, 1, true));
  PAR_CHECK(SerializeSensorList(ar));
  PAR_CHECK(ar.SerializeObject("Clock", Glob().clock, 1));

  // The mission's variables and the script values, in the context of the
  // global evaluator.
  void *const previousParams = ar.GetParams();
  ar.SetParams(&GlobalGameState());
  {
    if (!_missionNamespace->_serialization)
      FailedAssertion(WorldSource::File, WorldSource::SerializationLine,
                      "_missionNamespace.IsSerializationEnabled()");
    ParamArchive arState;
    LSError result = LSOK;
    if (!ar.OpenSubclass("GameState", arState)) {
      ar.OnError(ar.NoEntryError(), "GameState");
      result = ar.NoEntryError();
    } else {
      arState.SetParams(&GlobalGameState());
      result = arState.SerializeVariables("Variables", _missionNamespace->_variables, 1);
      ar.CloseSubclass(arState);
    }
    if (result != LSOK) {
      ar.SetParams(previousParams);
      ReportFailedStatement("ar.Serialize(\"GameState\", _missionNamespace, 1)");
      return result;
    }
  }
  ar.SetParams(previousParams);

  PAR_CHECK(ar.Serialize("actualOvercast", _actualOvercast, 1));
  PAR_CHECK(ar.Serialize("wantedOvercast", _wantedOvercast, 1));
  PAR_CHECK(ar.Serialize("actualFog", _actualFog, 1));
  PAR_CHECK(ar.Serialize("wantedFog", _wantedFog, 1));
  PAR_CHECK(ar.Serialize("speedOvercast", _speedOvercast, 1));
  PAR_CHECK(ar.Serialize("weatherTime", _weatherTime, 1));
  PAR_CHECK(ar.Serialize("nextWeatherChange", _nextWeatherChange, 1));

  const int worldMode = saving ? _mode : _savedMode;
  if (saving || worldMode != 0) {
    PAR_CHECK(ar.SerializeRef("playerOn", _playerOn, 1));
    PAR_CHECK(ar.SerializeRef("cameraOn", _cameraOn, 1));
    PAR_CHECK(ar.SerializeRef("realPlayer", _realPlayer, 1));
    PAR_CHECK(ar.Serialize("playerManual", _playerManual, 1, true));
    PAR_CHECK(ar.Serialize("playerSuspended", _playerSuspended, 1, false));
  }

  for (const SavedCenter &saved : SavedCenters) {
    Ref<AICenter> &center = _centers[saved.side];
    if (saving) {
      if (!center) continue;
    } else if (!ar.HasMember(saved.key)) {
      if (pass1) DeleteCenter(saved.side);
      continue;
    } else if (pass1) {
      CreateCenter(saved.side);
    }
    if (!center) continue;
    ParamArchive arCenter;
    if (!ar.OpenSubclass(saved.key, arCenter)) {
      ar.OnError(ar.NoEntryError(), saved.key);
      return ar.NoEntryError();
    }
    const LSError result = center->Serialize(arCenter);
    ar.CloseSubclass(arCenter);
    if (result != LSOK) {
      ReportFailedStatement("ar.SerializeObject(name, *center, 1)");
      return result;
    }
  }

  PAR_CHECK(AIGlobalSerialize(ar));

  // The scripts, VMs and state machines, each with its age.
  char itemName[32];
  auto itemCount = [&](ParamArchive &arCls, int32_t &n, const char *statement) -> LSError {
    arCls.SetPass(1);
    LSError counted = arCls.Serialize("items", n, 1);
    arCls.SetPass(ar.GetPass());
    if (counted == LSOK && (n < 0 || n > arCls.GetEntryCount())) {
      arCls.OnError(arCls.NoEntryError(), "items");
      counted = arCls.NoEntryError();
    }
    if (counted != LSOK) ReportFailedStatement(statement);
    return counted;
  };
  // One array of entries; transfer(i, arItem) moves the i-th, create(arItem)
  // appends a new one in the first pass (false: the item is dropped).
  auto transferArray = [&](const char *key, int32_t minVersion, int savedCount, auto &&isSaved, auto &&transfer,
                           auto &&create, auto &&clear, int listSize) -> LSError {
    if (ar.GetArVersion() < minVersion) {
      if (pass1) clear();
      return LSOK;
    }
    if (saving) {
      if (savedCount == 0) return LSOK;
      ParamArchive arCls;
      if (!ar.OpenSubclass(key, arCls)) {
        ar.OnError(ar.NoEntryError(), key);
        return ar.NoEntryError();
      }
      int32_t n = savedCount;
      PAR_CHECK_AS(arCls.Serialize("items", n, 1), "arCls.Serialize(\"items\", n, minVersion)");
      int written = 0;
      for (int i = 0; i < listSize; ++i) {
        if (!isSaved(i)) continue;
        paramarchive::ItemName(itemName, written++);
        ParamArchive arItem;
        if (!arCls.OpenSubclass(itemName, arItem, true)) {
          arCls.OnError(arCls.NoEntryError(), itemName);
          return arCls.NoEntryError();
        }
        const LSError result = transfer(i, arItem);
        arCls.CloseSubclass(arItem);
        if (result != LSOK) return result;
      }
      ar.CloseSubclass(arCls);
      return LSOK;
    }
    ParamArchive arCls;
    if (!ar.OpenSubclass(key, arCls)) {
      if (pass1) clear();
      return LSOK;
    }
    int32_t n = 0;
    PAR_CHECK(itemCount(arCls, n, "arCls.Serialize(\"items\", n, minVersion)"));
    if (pass1) clear();
    for (int i = 0; i < n; ++i) {
      paramarchive::ItemName(itemName, i);
      ParamArchive arItem;
      if (!arCls.OpenSubclass(itemName, arItem)) {
        arCls.OnError(arCls.NoEntryError(), itemName);
        ReportFailedStatement("ar.Serialize(buf, item, minVersion)");
        return arCls.NoEntryError();
      }
      LSError result = LSOK;
      if (pass1) result = create(arItem);
      else if (i < listSize) result = transfer(i, arItem);
      arCls.CloseSubclass(arItem);
      if (result != LSOK) return result;
    }
    ar.CloseSubclass(arCls);
    return LSOK;
  };
  // "age": the entry's wait.
  auto transferAge = [](ParamArchive &arItem, float &wait) { return arItem.Serialize("age", wait, 1, 0.0f); };
  // A script or VM item: its state in the subclass "Script", then its age.
  auto transferScriptItem = [&](ParamArchive &arItem, auto &script, float &wait) -> LSError {
    ParamArchive arScript;
    if (!arItem.OpenSubclass("Script", arScript)) {
      arItem.OnError(arItem.NoEntryError(), "Script");
      return arItem.NoEntryError();
    }
    LSError result = script.Serialize(arScript);
    arItem.CloseSubclass(arScript);
    if (result == LSOK) result = transferAge(arItem, wait);
    return result;
  };

  ar.SetParams(&GlobalGameState());
  LSError scriptsResult = LSOK;
  {
    int savedScripts = 0;
    for (int i = 0; i < _scripts.Size(); ++i) savedScripts += _scripts[i].script ? 1 : 0;
    const int loadedBefore = pass2 ? _scripts.Size() : 0;
    scriptsResult = transferArray(
        "Scripts", 3, savedScripts, [&](int i) { return _scripts[i].script.NotNull(); },
        [&](int i, ParamArchive &arItem) { return transferScriptItem(arItem, *_scripts[i].script, _scripts[i].wait); },
        [&](ParamArchive &arItem) -> LSError {
          ScriptEntry &entry = _scripts.Access(_scripts.Size());
          entry.script = NewSavedWorldLineScript(GlobalGameState());
          return transferScriptItem(arItem, *entry.script, entry.wait);
        },
        [&]() { _scripts.Clear(); }, saving ? _scripts.Size() : loadedBefore);
  }
  if (scriptsResult == LSOK) {
    auto isSavedVM = [&](int i) { return _scriptVMs[i].vm && _scriptVMs[i].vm->GetContext().IsSerializationEnabled(); };
    int savedVMs = 0;
    for (int i = 0; i < _scriptVMs.Size(); ++i) savedVMs += isSavedVM(i) ? 1 : 0;
    scriptsResult = transferArray(
        "VMs", 16, savedVMs, isSavedVM,
        [&](int i, ParamArchive &arItem) { return transferScriptItem(arItem, *_scriptVMs[i].vm, _scriptVMs[i].wait); },
        [&](ParamArchive &arItem) -> LSError {
          ScriptVMEntry &entry = _scriptVMs.Access(_scriptVMs.Size());
          entry.vm = new ScriptVM(GlobalGameState(), GameDataCode(), GameValue(), _missionNamespace);
          return transferScriptItem(arItem, *entry.vm, entry.wait);
        },
        [&]() { _scriptVMs.Clear(); }, _scriptVMs.Size());
  }
  if (scriptsResult == LSOK) {
    scriptsResult = transferArray(
        "FSMs", 22, _FSMs.Size(), [&](int i) { return _FSMs[i].fsm != nullptr; },
        [&](int i, ParamArchive &arItem) -> LSError {
          if (!_FSMs[i].fsm) return LSOK;
          PAR_CHECK(arItem.SerializeObject("FSM", *_FSMs[i].fsm, 1));
          return transferAge(arItem, _FSMs[i].wait);
        },
        [&](ParamArchive &arItem) -> LSError {
          // The machine's class record makes it; the world lists mission
          // machines only. Earlier saves name a mission machine by the
          // record of its base, whose fields it shares.
          std::unique_ptr<FSMScriptedMission> fsm;
          {
            ParamArchive arFSM;
            if (!arItem.OpenSubclass("FSM", arFSM)) {
              arItem.OnError(arItem.NoEntryError(), "FSM");
              return arItem.NoEntryError();
            }
            std::unique_ptr<FSM> made = FSM::CreateObject(arFSM);
            arItem.CloseSubclass(arFSM);
            if (auto *mission = dynamic_cast<FSMScriptedMission *>(made.get())) {
              made.release();
              fsm.reset(mission);
            } else if (dynamic_cast<FSMScripted *>(made.get())) {
              fsm = std::make_unique<FSMScriptedMission>();
            }
          }
          if (!fsm) return LSStructure;
          FSMEntry &entry = _FSMs.Access(_FSMs.Size());
          entry.fsm = std::move(fsm);
          PAR_CHECK(arItem.SerializeObject("FSM", *entry.fsm, 1));
          return transferAge(arItem, entry.wait);
        },
        [&]() { _FSMs.Clear(); }, _FSMs.Size());
  }
  if (scriptsResult != LSOK) {
    ar.SetParams(previousParams);
    ReportFailedStatement("ar.Serialize(\"Scripts\", _scripts, 3)");
    return scriptsResult;
  }
  LSError handlerResult = ar.Serialize("nextFSMId", _nextFSMId, 1, 1);
  if (handlerResult != LSOK) ReportFailedStatement("ar.Serialize(\"nextFSMId\", _nextFSMId, 1, 1)");
  // A saved counter at or below a saved handle (or below 1) would hand out
  // a handle already in use, or 0, which names no machine.
  if (handlerResult == LSOK && pass1) {
    int32_t largest = 0;
    for (const FSMEntry &entry : _FSMs)
      if (entry.fsm) largest = std::max(largest, entry.fsm->GetId());
    _nextFSMId = std::max({_nextFSMId, largest < INT32_MAX ? largest + 1 : INT32_MAX, 1});
  }
  for (const SavedScriptHandler &handler : SavedScriptHandlers()) {
    if (handlerResult != LSOK) break;
    handlerResult = SerializeHandler(ar, handler.key, *handler.value);
    if (handlerResult != LSOK) ReportFailedStatement("ar.Serialize(name, handler, 1, GameValue())");
  }
  ar.SetParams(previousParams);
  if (handlerResult != LSOK) return handlerResult;

  // The camera effect, made by its kind.
  {
    const LSError result = SerializeCameraEffect(ar, "CameraEffect", _cameraEffect, 1);
    if (result != LSOK) {
      ReportFailedStatement("ar.Serialize(\"CameraEffect\", _cameraEffect, 1)");
      return result;
    }
  }

  int32_t camType = _camTypeMain;
  PAR_CHECK(ar.SerializeEnum("camType", camType, 1, CameraTypeNames, 0));
  if (pass1) _camTypeMain = CheckedEnum(camType, CamGroup + 1, CamInternal);
  PAR_CHECK(ar.Serialize("cameraExternal", _cameraExternal, 1, false));

  if (InGameUI *ui = dynamic_cast<InGameUI *>(_inGameUI.GetRef())) {
    // The teams of the units of the camera's group, by their index there.
    AIBrain *brain = GetCameraOnBrain();
    AIGroup *group = brain ? brain->GetGroup() : nullptr;
    if (group && (saving || pass2)) {
      for (int i = 0; i < group->NUnits(); ++i) {
        AIBrain *unit = group->GetUnit(i);
        if (!unit) continue;
        char key[32];
        std::snprintf(key, sizeof key, "Team%d", i);
        int32_t team = saving ? ui->GetTeam(unit) : 0;
        // Plain values are read in the first pass only: the teams are
        // applied in the second, once the units exist, and read there.
        if (pass2) ar.SetPass(1);
        const LSError result = ar.SerializeEnum(key, team, 1, TeamNames, 0);
        if (pass2) ar.SetPass(2);
        if (result != LSOK) {
          ReportFailedStatement("ar.SerializeEnum(buffer, team, 1, TeamMain)");
          return result;
        }
        if (pass2) ui->SetTeam(unit, CheckedEnum(team, InGameUI::TeamCount + 1, 0));
      }
    }
    PAR_CHECK(ar.Serialize("drawGroupIcons2D", ui->groupIconsOnMap, 1, false));
    PAR_CHECK(ar.Serialize("drawGroupIcons3D", ui->groupIconsShown, 1, false));
    PAR_CHECK(ar.Serialize("selectableGroupIcons", ui->groupIconsSelectable, 1, false));
    bool drawHCCommand = ui->highCommandMode;
    PAR_CHECK(ar.Serialize("drawHCCommand", drawHCCommand, 1, false));
    if (pass1 && drawHCCommand && !ui->highCommandMode) ui->SetHighCommandMode(true);
    PAR_CHECK(ar.Serialize("showHUD", ui->showHUD, 1, true));
  }

  if (pass2) {
    SetCameraType(_camTypeMain);
    InitCameraAfterLoad();
    RecalculateSkyForClock();
    GPlayerSide = worldsave::PlayerSideOf(_realPlayer.GetRef());
    if (GLandscape) GLandscape->SetOvercast(_actualOvercast, true);
  }

  PAR_CHECK_AS(SerializeMarkedEntities(ar), "SerializeMarkedEntities(ar)");

  NetworkManager &network = NetworkManager::GetInstance();
  if (worldMode == 0) {
    ParamArchive arMP;
    LSError result = LSOK;
    if (saving) {
      if (!ar.OpenSubclass("MPInfo", arMP)) {
        ar.OnError(ar.NoEntryError(), "MPInfo");
        return ar.NoEntryError();
      }
      result = LSError(network.SerializeMP(arMP));
      ar.CloseSubclass(arMP);
    } else if (ar.OpenSubclass("MPInfo", arMP)) {
      result = LSError(network.SerializeMP(arMP));
      ar.CloseSubclass(arMP);
    }
    if (result != LSOK) {
      ReportFailedStatement("GetNetworkManager().SerializeMP(arMP)");
      return result;
    }
    if (pass2) {
      network.OnLoadFinished();
      for (int row = 0; row < network.GetStatisticsRowCount(); ++row)
        if (network.GetStatisticsRowState(row) > 1) network.ResetStatisticsRow(row);
      network.FinishLoad();
    }
  }

  if (pass1) {
    // The reset at "worldName" set both back: the loaded values hold.
    _mode = _savedMode;
    _nextMagazineID = nextMagazineID;
  }
  return LSOK;
}
