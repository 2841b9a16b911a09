// The side centres of the world: one AI centre for each of east, west,
// guerrila, civilian and logic, made, stored and dropped by side.
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/World/world.hpp"

namespace {

// Source position of the check of a side without a centre slot.
constexpr const char *CenterCheckFile = "lib/world";
constexpr int CenterCheckLine = 3290;
constexpr const char *InvalidCenter = "invalid center";

} // namespace

int CenterModeOfGameMode(int gameMode) {
  if (gameMode == 0) return AICenter::ModeNetwork;
  if (gameMode == 2) return AICenter::ModeIntro;
  return AICenter::ModeArcade;
}

AICenter *World::CreateCenter(int side) {
  if (!HasCenterSlot(side)) {
    FailedCheck(CenterCheckFile, CenterCheckLine, InvalidCenter);
    return nullptr;
  }
  Ref<AICenter> center = new AICenter(side, CenterModeOfGameMode(_mode));
  center->InitSkill(_mode == 0);
  _centers[side] = center;
  return center.GetRef();
}

void World::DeleteCenter(int side) {
  if (!HasCenterSlot(side)) {
    FailedCheck(CenterCheckFile, CenterCheckLine, InvalidCenter);
    return;
  }
  _centers[side] = nullptr;
}

void World::AddCenter(AICenter *center) {
  if (!center) return;
  const int side = center->GetSide();
  if (!HasCenterSlot(side)) {
    FailedCheck(CenterCheckFile, CenterCheckLine, InvalidCenter);
    return;
  }
  _centers[side] = center;
}

void World::RemoveCenter(AICenter *center) {
  if (!center) return;
  const int side = center->GetSide();
  if (!HasCenterSlot(side)) {
    FailedCheck(CenterCheckFile, CenterCheckLine, InvalidCenter);
    return;
  }
  _centers[side] = nullptr;
}
