// The map display's radio channel command.
#include "Es/Strings/crt.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/world.hpp"

namespace {
int GDisplayWeaponsUpdates = 0;
std::vector<ReportedTargetMark> GReportedTargetMarks;
} // namespace

void MarkReportedTarget(Object *object, const EntityAIType *type, int32_t x, int32_t z) {
  GReportedTargetMarks.push_back(ReportedTargetMark{SoftLink<Object>(object), type, x, z});
}
const std::vector<ReportedTargetMark> &GetReportedTargetMarks() { return GReportedTargetMarks; }
void ClearReportedTargetMarks() { GReportedTargetMarks.clear(); }

void UpdateWeaponsInDisplays() { ++GDisplayWeaponsUpdates; }
int GetWeaponsDisplayUpdates() { return GDisplayWeaponsUpdates; }

void DisplayMap::RadioCommand(int32_t channel) {
  if (!GWorld) return;
  Object *player = GWorld->GetRealPlayer();
  if (!player || player->IsDestroyed()) return;
  if (const EntityAI *person = CastToEntityAI(player); person && person->IsDestroyedAI()) return;
  // Activations may change the list (a statement that deletes a trigger):
  // the triggers are taken first.
  AutoArray<SoftLink<Object>> sensors = GWorld->SensorsMap();
  for (int i = 0; i < sensors.Size(); ++i) {
    Detector *detector = AsDetector(sensors[i].GetLink());
    if (!detector || detector->GetActivationBy() != channel) continue;
    const RString &text = detector->GetText();
    if (stricmp(text.Data() ? text.Data() : "", "null") == 0) continue;
    if (detector->IsActive() && !detector->IsRepeating()) continue;
    detector->ActivateByRadio();
    NetworkManager::GetInstance().DetectorActivation(detector, true);
  }
}
