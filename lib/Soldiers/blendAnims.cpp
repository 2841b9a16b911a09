// Bone weight lists: reading them against a skeleton, mixing two of them,
// and the moves type's bank of shared lists.
#include "lib/Soldiers/blendAnims.hpp"

#include <algorithm>
#include <string>

#include "Es/Framework/appFrame.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Soldiers/movesType.hpp"

// Reads pairs of bone name and weight into lists sorted by bone index, keeps one list for each
// configuration entry within a moves type, and mixes one list into another by a factor.
// BlendAnimFor returns the live list already made for an entry or constructs a new one, and the
// constructor resolves the names against the type's skeleton. AddWeighted relies on the ascending
// order the constructor leaves: it pairs two lists in a single forward walk and never looks back.
void BlendAnimSelections::AddWeighted(const BlendAnimSelections &other, float factor) {
  // Room for every append first: the entries stay in place during the walk.
  const int most = Size() + other.Size();
  if (MaxSize() < most) Realloc(most);
  BlendAnimInfo *list = Data();
  const BlendAnimInfo *add = other.Data();
  const int m = other.Size();
  int i = 0, j = 0;
  while (i < m && j < Size()) {
    if (add[i].bone == list[j].bone) {
      list[j].weight += factor * add[i].weight;
      ++i;
      ++j;
    } else if (add[i].bone < list[j].bone) {
      Add(BlendAnimInfo{add[i].bone, factor * add[i].weight});
      ++i;
    } else {
      ++j;
    }
  }
  for (; i < m; ++i) Add(BlendAnimInfo{add[i].bone, factor * add[i].weight});
}

BlendAnimType::BlendAnimType(MotionType *type, const ParamEntryPtr &entry) : _type(type), _class(entry) {
  const int count = entry && entry->IsArray() ? entry->GetSize() : 0;
  _weights.Clear();
  _weights.Realloc(count / 2);
  const Skeleton *skeleton = type ? type->GetSkeleton() : nullptr;
  // The bound takes whole pairs only: with 5 items the loop reads those at 0 and 2, and the fifth
  // is ignored.
  for (int i = 0; i + 2 <= count; i += 2) {
    const RString name = RString((*entry)[i].GetValueInterned().Data());
    std::string lower(name.Data() ? name.Data() : "");
    for (char &c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Without a skeleton each name resolves to -1 and is reported like an unknown bone.
    const int bone = skeleton ? skeleton->FindBoneExact(RStringB(lower.c_str())) : -1;
    if (bone < 0) {
      const RString context = entry.GetClass() ? entry.GetClass()->GetContext(entry->GetName().Data()) : entry->GetContext();
      LogReportLine("Error: Bad bone name %s in %s", name.Data() ? name.Data() : "", context.Data() ? context.Data() : "");
      _weights.Add(BlendAnimInfo{-1, 0});
    } else {
      _weights.Add(BlendAnimInfo{bone, (*entry)[i + 1].GetFloat()});
    }
  }
  _weights.Realloc(_weights.Size());
  std::sort(_weights.begin(), _weights.end(),
            [](const BlendAnimInfo &a, const BlendAnimInfo &b) { return a.bone < b.bone; });
}

BlendAnimType::~BlendAnimType() {
  _class = ParamEntryPtr();
  _weights.Clear();
}

Ref<BlendAnimType> MotionType::BlendAnimFor(const ParamEntryPtr &entry) {
  if (!entry) return Ref<BlendAnimType>();
  // Entries match by pointer, not by name or content, so two arrays with equal items get a list
  // each.
  for (const TLink<BlendAnimType> &link : _blendAnims)
    if (BlendAnimType *known = link.GetLink(); known && known->GetClass().GetPointer() == entry.GetPointer())
      return Ref<BlendAnimType>(known);
  Ref<BlendAnimType> made = new BlendAnimType(this, entry);
  // A slot whose link is null is filled again before the bank grows.
  for (TLink<BlendAnimType> &link : _blendAnims)
    if (link.IsNull()) {
      link = made.GetRef();
      return made;
    }
  _blendAnims.push_back(TLink<BlendAnimType>(made.GetRef()));
  return made;
}
