// The converter's animation branch: a raw animation whose bones the skeleton
// knows is written in the converted form, anything else is copied.
#include <cstdio>

#include "El/QStream/qbank.hpp"
#include "kovelize/converter.hpp"
#include "lib/Shape/modelConfig.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "Es/Platform/paths.hpp"
#include "kovelize/failureReasons.hpp"

AnimationConversion ConverterContent::ConvertAnimation(const char *source, const char *destination,
                                                       const ConvertOptions &options) {
  QIFStreamB in;
  in.AutoOpen(source);
  if (in.Failed() || in.DataSize() == 0) return AnimationConversion::CopyUnchanged;
  // A raw animation takes its skeleton from the model configuration: one
  // that could not be read fails it. Other files need none.
  const ModelConfig config(source);
  if (config.UnreadableFile().GetLength() > 0) {
    if (AnimationRT::ProbeBones(in, nullptr, source) >= 0) {
      fprintf(stderr, UnreadableConfigText, Platform::ToHostPath(config.UnreadableFile().Data()).c_str(),
              ReadFailureReason(config.UnreadableFile().Data()).c_str());
      return AnimationConversion::Unreadable;
    }
    in.SeekG(0);
  }
  ParamEntryPtr cfgSkeletons = config.GetSkeletonsClass();
  const RStringB skeletonName(options._skeleton.Data());
  // Held for the whole conversion, so the skeleton and the animation share it.
  Ref<SkeletonSource> skeletonSource = GetSkeletonSource(skeletonName, cfgSkeletons.GetPointer());
  Ref<Skeleton> skeleton = new Skeleton(skeletonName, cfgSkeletons.GetPointer());
  if (AnimationRT::ProbeBones(in, skeleton, source) <= 0) return AnimationConversion::CopyUnchanged;
  skeleton->SetReportMissingBones(false);
  AnimationRTName name;
  name.name = source;
  name.skeleton = skeleton;
  name.reversed = true;
  name.streamingAllowed = false;
  Ref<AnimationRT> animation = new AnimationRT(name);
  // Every phase is read before anything is written: a file cut short is
  // no animation to convert.
  animation->LockData(true);
  const AnimationConversion result = !animation->IsWhole() ? AnimationConversion::Unreadable
                                     : animation->SaveBinaryFile(skeleton, destination)
                                         ? AnimationConversion::Converted
                                         : AnimationConversion::Failed;
  animation->UnlockData();
  return result;
}
