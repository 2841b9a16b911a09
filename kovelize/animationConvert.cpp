// The converter's animation branch: a raw animation whose bones the skeleton
// knows is written in the converted form, anything else is copied.
#include "El/QStream/qbank.hpp"
#include "kovelize/converter.hpp"
#include "lib/Shape/modelConfig.hpp"
#include "lib/Animation/rtAnimation.hpp"

AnimationConversion ConverterContent::ConvertAnimation(const char *source, const char *destination,
                                                       const ConvertOptions &options) {
  QIFStreamB in;
  in.AutoOpen(source);
  if (in.Failed() || in.DataSize() == 0) return AnimationConversion::CopyUnchanged;
  const ModelConfig config(source);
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
  return animation->SaveBinaryFile(skeleton, destination) ? AnimationConversion::Converted
                                                          : AnimationConversion::Failed;
}
