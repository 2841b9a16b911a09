// The world's frame step and its entity step: how much simulated time a
// frame gets, the stages of a frame in their fixed order, the fixed
// substeps of the entity lists, the re-sorting by observer distance, the
// save and load requests and the data hash checks.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Common/timeManager.hpp"
#include "El/Math/fastScalar.hpp"
#include "El/Math/random.hpp"
#include "El/QStream/qbankList.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Memory/frameStore.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/attachedOnVehicle.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/input.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The fixed substep of the entity lists. Frame times are single precision:
// 0.1 - 3 x 0.025 leaves 0.025000004, which must not count as a fourth
// substep, so a substep runs only while more than the tolerance remains.
constexpr float EntitySubstep = 0.025f;
constexpr float SubstepTolerance = 1e-6f;
// The radius around the scene camera within which vehicles of the visible
// near level step all their pending AI time.
constexpr float FullAIRadius = 20.0f;
// The longest simulated frame.
constexpr float MaxSimulatedFrame = 0.1f;
// Re-sorts of the visible and the invisible levels, in ms of game time.
constexpr int32_t VisibleDistributionInterval = 1000;
constexpr int32_t InvisibleDistributionInterval = 1500;
// A camera position closer than this (squared, m^2) to a player's adds no
// observer position.
constexpr float ObserverMergeDistance2 = 100.0f;
// The time the synchronous preload after a device reset may take.
constexpr float ResetPreloadLimit = 15.0f;
// The frame-duration history a starting simulation begins with.
constexpr uint32_t StartFrameDurationMs = 50;
// The budget category that the frame step clears before and after a frame.
constexpr int PreloadBudgetCategory = 6;

constexpr const char *HashQueueExpression = "_checkHashQueue.Size() > 0";
constexpr int HashQueueLine = 6390;

Vector3P SceneCameraPosition() { return GScene ? GScene->GetCameraPosition() : VZero; }

int32_t RoundedMs(float seconds) { return int32_t(std::lround(double(seconds) * 1000.0)); }

// The AI, sound and sensor work the engine may run while it waits for the
// graphics hardware.
class WaitingTimeForAIAndSound : public World::UseWaitingTime {
public:
  WaitingTimeForAIAndSound(World &world, float deltaT, float realDeltaT, Entity *cameraEntity, bool simulate)
      : _world(world), _deltaT(deltaT), _realDeltaT(realDeltaT), _cameraEntity(cameraEntity), _simulate(simulate) {}
  void UseTime() override {
    RunAIAndSound();
    RunSensors();
  }
  void RunAIAndSound() {
    if (_simulate) _world.SimulateAI(_deltaT);
    _world.SimulateSound(_deltaT, _realDeltaT, _cameraEntity, _simulate);
  }
  void RunSensors() {
    if (_simulate) _world.UpdateSensors();
  }

private:
  World &_world;
  float _deltaT, _realDeltaT;
  Entity *_cameraEntity;
  bool _simulate;
};

} // namespace

// ---- frame time ----

float World::FrameBudget(bool drawing, bool refreshLocked, float refreshPeriod, float refreshesToNext, float spent) {
  if (!drawing) return 0.05f;
  const float budget = refreshLocked ? refreshesToNext * refreshPeriod - 0.045f : 0.05f - spent;
  return std::max(budget, 0.003f);
}

float World::RefreshBasedFrameTime(float refreshPeriod, int refreshes, int measuredRefreshes) {
  const float nominal = float(refreshes) * refreshPeriod;
  float correction = float(measuredRefreshes) * refreshPeriod - _frameTimeCorrection;
  correction = std::max(correction, -0.99f * nominal);
  _frameTimeCorrection += correction;
  const float limit = _mode == 0 ? 2.0f : 0.2f;
  return nominal + std::min(correction, limit);
}

float World::BackgroundPreloadTime(float remaining) { return InterpolateClamped(remaining, 0.04f, 0.08f, 0, 0.01f); }

// ---- the frame step ----

void World::Simulate(float deltaT, bool &enableSceneDraw, bool &enableHUDDraw) {
  Engine *engine = GEngine;
  NetworkManager &network = NetworkManager::GetInstance();
  GlobalBudget &budget = GGlobalBudget();

  // Frame time and budget.
  const bool drawing = enableSceneDraw || enableHUDDraw;
  const bool refreshLocked = drawing && engine && engine->IsRefreshLocked();
  const float refreshRate = engine ? float(engine->RefreshRate()) : 0.0f;
  const float refreshPeriod = refreshRate > 0 ? 1.0f / refreshRate : 0.0f;
  if (refreshLocked) {
    deltaT = RefreshBasedFrameTime(refreshPeriod, engine->GetRefreshesSinceLastFrame(),
                                   engine->GetMeasuredRefreshCount());
  } else if (drawing && engine && engine->GetFrameDuration() > 0) {
    deltaT = engine->GetFrameDuration();
  }
  budget.ResetCategory(PreloadBudgetCategory, 0);
  budget.NewFrame(FrameBudget(drawing, refreshLocked, refreshPeriod,
                              refreshLocked ? engine->GetRefreshesToNext() : 0.0f, budget.GetFrameTime()));
  const float realDeltaT = deltaT;
  float simDeltaT = std::min(deltaT * _acceleratedTime, MaxSimulatedFrame);
  if (!IsSimulationEnabled()) simDeltaT = 0;

  // 1. The input frame.
  Input &input = GInput();
  input.frameKeyCodes.Clear();
  if (input.deferredMouseButton) {
    input.frameKeyCodes.Add(Input::FrameKeyCode{Input::DeferredMouseButtonCode, 1.0f});
    input.deferredMouseButton = false;
  }
  input.NextFrame();

  // 2. Displays, then the frame number entities cache their answers by.
  _lastSimulationEnabled = IsSimulationEnabled();
  SimulateDisplays(simDeltaT);
  FrameCounterStep();
  ++_frameNumber;

  // 3. Debug and cheat keys.
  SimulateCheats(realDeltaT);

  // 4. The camera entity stays valid to the end of the frame, even if it is
  // deleted meanwhile.
  const Ref<Object> cameraOnLock = _cameraOn;
  Entity *cameraEntity = AsEntity(cameraOnLock.GetRef());
  const bool simulate = IsSimulationEnabled();

  // 5., 6. Network and the in-game interface.
  network.FastUpdate();
  if (_inGameUI) _inGameUI->Simulate(simDeltaT);
  if (!_viewerWorld) network.OnSimulate();

  // 7. Entities.
  if (simulate) SimulateEntities(simDeltaT, cameraEntity);

  // 8. Scripts.
  network.FastUpdate();
  SimulateScripts(simDeltaT, _loadingScreen ? 0.05f : 0.003f);

  // 9. A finished camera effect gives the view back.
  if (_cameraEffect && _cameraEffect->IsTerminated()) {
    _cameraEffect = nullptr;
    _playerSuspended = false;
  }

  // 10. The requested save.
  if (_saveRequested) {
    if (CanSaveGame()) {
      ProcessMoveOutOrDeleteDistributed(_vehicles);
      ProcessMoveOutOrDeleteDistributed(_animals);
      ProcessMoveOutOrDelete(_fastVehicles);
      ProcessMoveOutOrDeleteDistributed(_slowVehicles);
      ProcessMoveOutOrDelete(_verySlowVehicles, &_verySlowVehiclesIndex);
      if (_disableSavingAfterSave) _savingEnabled = false;
      if (engine) engine->BeginSaving();
      (void)SaveGameType(0);
      if (engine) engine->EndSaving();
    }
    _saveRequested = false;
    _disableSavingAfterSave = false;
  }

  // 11. The requested reload of the last save, through the mission display.
  if (_loadRequested) {
    if (Display *mission = FindMissionDisplay()) mission->LoadLastSave();
    _loadRequested = false;
  }

  // 12. The player's input.
  ProcessUserInput(simDeltaT);

  // 13. Night vision.
  const bool nightVision = _cameraEffect ? _camUseNVG : false;
  _nightVision = nightVision;

  // 14. World settings: clocks, weather and the HUD items.
  Glob().uiTime += RoundedMs(realDeltaT);
  if (simulate) Glob().time += RoundedMs(simDeltaT);
  if (simulate && GScene) _ambLife->Simulate(GScene->GetCameraPosition(), simDeltaT);
  SimulateWeather(simDeltaT);
  SimulateHUD(simDeltaT);

  // 16. AI and sound now when the engine does not run them during its waits.
  WaitingTimeForAIAndSound waiting(*this, simDeltaT, realDeltaT, cameraEntity, simulate);
  const bool skipsWaiting = engine && engine->SkipsWaitingTime();
  if (skipsWaiting) waiting.RunAIAndSound();
  if (engine) engine->BeforeDraw();

  // 17. The aperture.
  if (IsSceneDrawEnabled() && _apertureSet > 0) _aperture = _apertureSet;

  // 18. Drawing starts.
  if ((enableSceneDraw || enableHUDDraw) && engine) {
    int32_t ready = engine->InitDraw(IsSceneDrawEnabled());
    if (ready == 0) enableSceneDraw = enableHUDDraw = false;
    if (engine->resetRequest == Engine::ResetRequestDevice) {
      engine->resetRequest = 0;
      engine->Reset(true, true);
      ready = 2;
    }
    if (ready == 2 && !_viewerWorld) {
      PreloadAroundCamera(ResetPreloadLimit);
      if (engine->InitDraw(IsSceneDrawEnabled()) == 0) enableSceneDraw = enableHUDDraw = false;
    }
  }
  const bool drawnFrame = enableSceneDraw || enableHUDDraw;

  // 19. The camera.
  if (engine) engine->SetAperture(nightVision, _aperture, _apertureSet > 0);
  SimulateCamera(simDeltaT);
  const float underwater = SetupCamera(engine, simDeltaT);

  // 20. Scene preparation.
  const bool sceneDrawn = enableSceneDraw && IsSceneDrawEnabled();
  if (sceneDrawn) {
    PrepareDraw(GetCameraOn(), false, FLT_MAX);
    CollectEntitiesInRange(SceneCameraPosition(), MaxViewDistance);
  }
  if (engine) {
    if (!drawnFrame) engine->NoDraw();
    else engine->Clear(Color(0, 0, 0, 1));
  }

  // 21. The scene; the engine fills its waits with the AI and sound work
  // unless it skips them.
  network.FastUpdate();
  UseWaitingTime none;
  const Camera *sceneCamera = GScene ? GScene->GetCamera() : nullptr;
  Draw(enableSceneDraw, cameraEntity, underwater, nightVision, simDeltaT,
       skipsWaiting ? none : static_cast<UseWaitingTime &>(waiting), false, sceneCamera ? sceneCamera->Left() : 0.0f);
  if (sceneDrawn) FinishPrepareDraw();

  // 22. The head-up display.
  network.FastUpdate();
  if (enableHUDDraw) DrawHUD(nightVision);
  network.FastUpdate();

  // 23. The frame ends; a frame that starts the simulation resets the frame
  // history and the input.
  if (engine) {
    if (!drawnFrame) engine->NoFinishDraw();
    else engine->FinishDraw(true, simulate && !_lastSimulationEnabled, RString("drwFn"));
  }
  if (simulate && !_lastSimulationEnabled) {
    if (engine) engine->ResetFrameHistory(StartFrameDurationMs);
    input.ResetState();
    LogDebugLine("* Starting simulation");
  }

  // 24.
  if (engine) engine->NextFrame(drawnFrame);
  network.FastUpdate();

  // 25. The sensors after the frame when the engine skipped its waits.
  if (skipsWaiting) waiting.RunSensors();

  // 26. Exposure maps: the centre updated first rotates frame by frame.
  if (simulate && simDeltaT > 0) {
    AICenter *centers[4];
    int n = 0;
    for (int side = 0; side < 4; ++side)
      if (AICenter *center = GetCenter(side)) centers[n++] = center;
    if (n > 0) {
      if (++_exposureUpdateStart >= n || _exposureUpdateStart < 0) _exposureUpdateStart = 0;
      for (int i = _exposureUpdateStart; i < n; ++i) centers[i]->UpdateExposure();
      for (int i = 0; i < _exposureUpdateStart; ++i) centers[i]->UpdateExposure();
    }
  }

  // 27.
  budget.ResetCategory(PreloadBudgetCategory, 0);

  // 28. Background preload with what is left of the frame.
  if (sceneDrawn && IsBackgroundPreloadEnabled()) {
    const float remaining = refreshLocked ? engine->GetRefreshesToNext() * refreshPeriod : 0.05f;
    PreloadBackground(remaining);
  }

  // 29.
  SimulateHashChecks();
}

// ---- save requests ----

void World::EnableSaving(bool enable, bool save) {
  if (enable || !save) {
    _savingEnabled = enable;
    _disableSavingAfterSave = false;
  } else {
    _saveRequested = true;
    _disableSavingAfterSave = true;
  }
}

bool World::CanSaveGame() const {
  if (!_savingEnabled) return false;
  if (_mode == 0 && !NetworkManager::GetInstance().HasServer()) return false;
  if (_missionHasParameters || _missionName.IsEmpty()) return false;
  if (_mode != 0) {
    const Object *player = GetRealPlayer();
    if (!player || player->IsDestroyed()) return false;
  }
  if (_endMission != 0) return false;
  return _missionSaving != 0;
}

// ---- data hash checks ----

void World::AddHashCheck(int bankIndex, int kind) {
  if (bankIndex < 0) {
    if (_checkHashQueue.Size() > 0 || _checkHash) {
      LogDebugLine("Cannot add all banks when check is in progress");
      return;
    }
    for (int i = 0; i < GFileBanks.Size(); ++i) {
      const int at = std::min(int(GRandGen.NextFloat() * float(_checkHashQueue.Size() + 1)), _checkHashQueue.Size());
      _checkHashQueue.Insert(at, HashCheckEntry{i, kind});
    }
    return;
  }
  for (int i = 0; i < _checkHashQueue.Size(); ++i) {
    if (_checkHashQueue[i].bankIndex != bankIndex) continue;
    if (i == 0) return;
    _checkHashQueue.Delete(i);
    break;
  }
  _checkHashQueue.Insert(std::min(1, _checkHashQueue.Size()), HashCheckEntry{bankIndex, kind});
}

void World::SimulateHashChecks() {
  if (!_checkHash && _checkHashQueue.Size() > 0) {
    const int bank = _checkHashQueue[0].bankIndex;
    if (bank >= 0 && bank < GFileBanks.Size()) {
      _checkHash = std::make_unique<BankHashCheck>(bank);
    } else {
      LogDebugLine("Bank index out of range");
      _checkHashQueue.Delete(0);
    }
  }
  if (!_checkHash || !_checkHash->Process()) return;
  const bool match = _checkHash->Finish();
  _checkHash.reset();
  if (_checkHashQueue.Size() == 0) {
    // Nothing to report the result for.
    FailedAssertion(WorldSource::File, HashQueueLine, HashQueueExpression);
    return;
  }
  const HashCheckEntry entry = _checkHashQueue[0];
  _checkHashQueue.Delete(0);
  const RString name = entry.bankIndex < GFileBanks.Size() ? GFileBanks[entry.bankIndex].GetOpenName() : RString();
  if (match) {
    LogDebugLine("Hash of %s checked.", name.Data() ? name.Data() : "");
  } else if (entry.kind == 0) {
    NetworkManager::GetInstance().HackedData(name);
  } else if (entry.kind == 1) {
    ShowErrorMessage("%s", LocalizeStringByName("STR_MSG_DATA_MODIFIED").Data());
  }
}

// ---- the entity step ----

void World::SimulateEntities(float deltaT, Entity *cameraEntity) {
  // 1. Re-sorts by the observers' distance, at their intervals.
  if (_farImportanceDistributionTime + InvisibleDistributionInterval < Glob().time) DistributeAllInvisible();
  if (_nearImportanceDistributionTime + VisibleDistributionInterval < Glob().time) DistributeAllVisible();
  UpdatePlayerRadioChannels();

  // 2. Every entity begins its frame.
  _vehicles.BeginSteps();
  _animals.BeginSteps();
  _fastVehicles.BeginSteps();
  _slowVehicles.BeginSteps();
  _verySlowVehicles.BeginSteps();

  // 3. Cloudlets, whole frame; the deleted ones go at once, the others keep
  // their order.
  {
    RefArray<Object> kept;
    for (int i = 0; i < _cloudlets.Size(); ++i) {
      const Ref<Object> cloudlet = _cloudlets[i];
      Entity *entity = AsEntity(cloudlet.GetRef());
      if (entity) entity->Simulate(deltaT, 1);
      if (entity && entity->IsDeleted()) continue;
      kept.Add(cloudlet);
    }
    if (kept.Size() != _cloudlets.Size()) {
      _cloudlets.Clear();
      for (int i = 0; i < kept.Size(); ++i) _cloudlets.Add(kept[i]);
    }
  }

  // 4. Fixed substeps, AI first.
  float rest = deltaT;
  while (rest > EntitySubstep + SubstepTolerance) {
    SimulateEntitiesAI(EntitySubstep, nullptr, FLT_MAX);
    SimulateVehicleLists(EntitySubstep, &Entity::SimulateStep, &Entity::SimulateStep, EntitiesDistributed::NLevels);
    SimulateFastList(EntitySubstep, &Entity::SimulateSteps);
    rest -= EntitySubstep;
  }

  // 5. The remainder: exact steps near the camera, adaptive ones further
  // away; the camera entity uses up its pending time.
  SimulateEntitiesAI(rest, cameraEntity, FullAIRadius);
  SimulateVehicleLists(rest, &Entity::SimulateRest, &Entity::SimulateAdaptive, 0);
  if (cameraEntity && cameraEntity->GetPrec() > 0) {
    const SimulationImportance level = cameraEntity->GetPrec();
    const Ref<Entity> keep = cameraEntity;
    cameraEntity->SimulateAIRest(0, level);
    cameraEntity->SimulateRest(0, level);
  }
  SimulateFastList(rest, &Entity::SimulateRestSteps);

  // 6. Every entity ends its frame.
  _vehicles.EndSteps();
  _animals.EndSteps();
  _fastVehicles.EndSteps();
  _slowVehicles.EndSteps();
  _verySlowVehicles.EndSteps();

  // 7. Slow and very slow entities, with the whole frame.
  SimulateSlowLists(deltaT, &Entity::SimulateStep);

  // 8. Attached objects follow their vehicles' new frames.
  for (int i = 0; i < _attachedOnVehicles.Size(); ++i)
    if (_attachedOnVehicles[i]) _attachedOnVehicles[i]->UpdatePosition();
}

void World::SimulateEntitiesAI(float deltaT, Entity *always, float radius) {
  ProcessMoveOutOrDeleteDistributed(_vehicles);
  EntityList &nearList = _vehicles.Level(0);
  const bool selective = radius < FLT_MAX || always;
  const Vector3P camera = SceneCameraPosition();
  const float radius2 = radius * radius;
  for (int i = 0; i < nearList.Size(); ++i) {
    Entity *entity = nearList.EntityAt(i);
    if (!entity) continue;
    // The walks' store of the level: no write, and no change noted in the
    // list, where the entry already holds level 0 for the entity.
    nearList.StoreStepLevel(i, 0);
    if (selective && (entity == always || (entity->GetPosition() - camera).SquareSize() < radius2)) {
      const EntityList::StepHold hold(nearList, entity);
      entity->SimulateAIRest(deltaT, 0);
    } else {
      // Held only for a step that runs.
      entity->SimulateAIStepHeld(deltaT, 0, [&nearList, entity] { return EntityList::StepHold(nearList, entity); });
    }
  }
  for (int level = 1; level < EntitiesDistributed::NLevels; ++level)
    SimulateList(_vehicles.Level(level), deltaT, &Entity::SimulateAIStep, level);
  ProcessMoveOutOrDeleteDistributed(_vehicles);
}

// ---- distribution ----

void World::DistributeVisible(EntitiesDistributed &list) {
  ProcessMoveOutOrDeleteDistributed(list);
  _nearImportanceDistributionTime = Glob().time;
  AutoArray<Vector3P> positions;
  CollectObserverPositions(positions);
  RedistributeList(list, list.Level(0), 0, positions.Data(), positions.Size());
  RedistributeList(list, list.Level(1), 1, positions.Data(), positions.Size());
}

void World::DistributeInvisible(EntitiesDistributed &list) {
  ProcessMoveOutOrDeleteDistributed(list);
  _farImportanceDistributionTime = Glob().time;
  AutoArray<Vector3P> positions;
  CollectObserverPositions(positions);
  RedistributeList(list, list.Level(2), 2, positions.Data(), positions.Size());
  RedistributeList(list, list.Level(3), 3, positions.Data(), positions.Size());
}

void World::DistributeAllVisible() {
  DistributeVisible(_vehicles);
  DistributeVisible(_animals);
  DistributeVisible(_slowVehicles);
}

void World::DistributeAllInvisible() {
  DistributeInvisible(_vehicles);
  DistributeInvisible(_animals);
  DistributeInvisible(_slowVehicles);
}

void World::CollectObserverPositions(AutoArray<Vector3P> &positions) const {
  positions.Clear();
  if (_cameraEffect) {
    positions.Add(_cameraEffect->GetTransform().Position());
    return;
  }
  if (_mode != 0) {
    if (_cameraOn) positions.Add(_cameraOn->GetPosition());
  } else {
    AutoArray<Ref<Entity>> players;
    CollectPlayerVehicles(players);
    for (int i = 0; i < players.Size(); ++i) positions.Add(players[i]->GetPosition());
    const Vector3P camera = _cameraOn ? _cameraOn->GetPosition() : SceneCameraPosition();
    bool near = false;
    for (int i = 0; i < positions.Size() && !near; ++i)
      near = (positions[i] - camera).SquareSize() < ObserverMergeDistance2;
    if (!near) positions.Add(camera);
  }
  if (positions.Size() == 0) positions.Add(SceneCameraPosition());
}

void World::CollectPlayerVehicles(AutoArray<Ref<Entity>> &vehicles) const {
  vehicles.Clear();
  auto take = [&vehicles](Object *object) {
    Entity *entity = AsEntity(object);
    if (entity && entity->IsKindOf(TransportClassToken) && entity->GetRemotePlayer() != 1)
      vehicles.Add(Ref<Entity>(entity));
  };
  _vehicles.ForEach(take);
  for (int i = 0; i < _outVehicles.Size(); ++i) take(_outVehicles[i].GetRef());
}

void World::CollectEntitiesInRange(const Vector3P &position, float range) {
  _entitiesInRange.Clear();
  _vehicles.ForEach([&](Object *object) {
    Entity *entity = AsEntity(object);
    if (entity && entity->IsRelevantInRange(position, range)) _entitiesInRange.Add(SoftLink<Entity>(entity));
  });
}

void World::SetCameraOnObject(Object *object) {
  if (_cameraOn.GetRef() == object) return;
  auto *ui = dynamic_cast<InGameUI *>(_inGameUI.GetRef());
  if (ui) ui->OnCameraChanged(nullptr);
  _cameraOn = object;
  UpdatePlayerRadioChannels();
  if (ui)
    if (auto *full = dynamic_cast<EntityAIFull *>(object)) ui->OnCameraChanged(full);
  DistributeAllVisible();
  DistributeAllInvisible();
}
