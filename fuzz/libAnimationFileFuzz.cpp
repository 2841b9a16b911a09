// The skeletal animation readers over arbitrary bytes: the raw form, the
// converted form (any magic that is not raw) and the on-demand load of the
// remaining phases, forced by a data lock. The first byte picks the reversed
// flag; the rest is the file, written where the animation reads it from.
#include <cstdint>
#include <cstring>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/knownFolders.hpp"
#include "lib/Animation/rtAnimation.hpp"

namespace {

constexpr const char *Skeletons =
    "class CfgSkeletons { class Man { skeletonInherit = \"\"; isDiscrete = 0;"
    " skeletonBones[] = {\"pelvis\", \"\", \"spine\", \"pelvis\", \"head\", \"spine\", \"arm\", \"spine\"}; }; };";

Skeleton *FuzzSkeleton() {
  static ParamFile cfg;
  static Ref<Skeleton> skeleton;
  if (skeleton.IsNull()) {
    static_cast<void>(cfg.ParseText(Skeletons, strlen(Skeletons), "model.cfg"));
    skeleton = new Skeleton("Man", (cfg >> "CfgSkeletons").GetPointer());
    skeleton->SetReportMissingBones(false);
  }
  return skeleton;
}

// The input file lives in the temporary folder, never in the working folder.
const std::string &InputName() {
  static const std::string name = [] {
    std::string folder;
    if (!Platform::GetTemporaryFolder(folder)) folder = "/tmp";
    return folder + "/animation-fuzz-input.rtm";
  }();
  return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const char *name = InputName().c_str();
  {
    QOFStream out;
    out.SetDirect(true);
    out.Open(name);
    out.Write(data + 1, static_cast<uint32_t>(size - 1));
    out.Close();
  }
  AnimationRTName record;
  record.name = name;
  record.skeleton = FuzzSkeleton();
  record.reversed = (data[0] & 1) != 0;
  record.streamingAllowed = (data[0] & 2) != 0;
  Ref<AnimationRT> animation = new AnimationRT(record);
  animation->LockData(true);
  for (int i = 0; i < animation->GetLoadedPhaseCount(); ++i)
    for (const BoneTransformCompressed &t : animation->GetPhase(i)) static_cast<void>(t.Decode());
  animation->UnlockData();
  return 0;
}
