// Heads and faces: the head type's selections, bones and twitch ranges,
// and choosing and applying the face and glasses textures.
#include "lib/Soldiers/head.hpp"

#include <cstring>
#include <string>

#include "El/Common/gameDirs.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// Fills a head type from the configuration, chooses the face and glasses textures of one head, and
// applies them to a model level. InitShape has to run before InitLevel, because binding a section
// reads back the selection names stored in it. SetFace and SetGlasses change only the texture
// references held by the head. Nothing reaches the model until Animate hands those references to
// the head type's sections, so the type itself carries no choice made for one person.
const char *HeadText(const RString &text) { return text.Data() ? text.Data() : ""; }

// A member read that reports a missing key through the configuration.
RString HeadKey(const ParamEntryPtr &cls, const char *name) { return (cls >> name)->GetValue(); }

// The configuration keys of the face bones, in HeadBone order.
constexpr const char *BoneKeys[NHeadBones] = {"selectionLBrow",  "selectionMBrow",  "selectionRBrow",
                                              "selectionLMouth", "selectionMMouth", "selectionRMouth",
                                              "selectionEyelid", "selectionLip"};
// The arrays of the twitch ranges, in mimic bone order.
constexpr const char *MicroMimicKeys[NMimicBones] = {"lBrow", "mBrow", "rBrow", "lMouth", "mMouth", "rMouth"};

void InitSection(AnimationSection &section, const LODShape *model, int level) {
  const RStringB *names = section.GetSelectionNames();
  section.InitLevel(model, level, names[0].Data() ? names[0].Data() : "", names[1].Data() ? names[1].Data() : "");
}

// The texture of that name when its file gives a picture. The bank makes a
// texture for any name; one whose file is missing or holds no picture has
// no size.
Ref<Texture> LoadHeadTexture(const char *name) {
  Ref<Texture> texture = GlobLoadTexture(name);
  // The empty reference sends callers into their failure branch, so a texture without a picture
  // never replaces the one in use.
  if (texture && texture->Width(0) <= 0) return Ref<Texture>();
  return texture;
}

// Only the letters A to Z change; other bytes, such as accented letters, pass through as they are.
std::string Lowered(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

} // namespace

// ---- the head type -----------------------------------------------------------------------

void HeadType::InitShape(const ParamEntryPtr &cls) {
  _personality.SetSelection(HeadText(HeadKey(cls, "selectionPersonality")), "");
  _glasses.SetSelection(HeadText(HeadKey(cls, "selectionGlasses")), "");
  // The index ties each key to its HeadBone value, and AnimateBones picks matrices by the same
  // index, so the key table and the enum must change together.
  for (int i = 0; i < NHeadBones; ++i) _bones[i].SetSelection(HeadText(HeadKey(cls, BoneKeys[i])), "");
}

void HeadType::Load(const ParamEntryPtr &cls) {
  _boneHead = HeadKey(cls, "boneHead");
  const RString microMimics = HeadKey(cls, "microMimics");
  // The class's value is itself the name of a class under CfgMimics, so several man types can name
  // the same set of ranges.
  ParamEntryPtr mimics = Pars() >> "CfgMimics" >> HeadText(microMimics);
  for (int i = 0; i < NMimicBones; ++i) {
    ParamEntryPtr array = mimics >> MicroMimicKeys[i];
    // Items the array lacks (or a value that is no array) read 0.
    const int size = array && array->IsArray() ? array->GetSize() : 0;
    // An array of three items fills the amplitudes and leaves both times 0. Simulate then gets a
    // movement time of 0 and puts the bone straight on each newly drawn offset instead of gliding
    // to it.
    float values[5] = {};
    for (int j = 0; j < 5 && j < size; ++j) values[j] = (*array)[j].GetFloat();
    _microMimics[i] = MicroMimicParams{values[0], values[1], values[2], values[3], values[4]};
  }
}

void HeadType::InitLevel(const LODShape *model, int level) {
  InitSection(_personality, model, level);
  InitSection(_glasses, model, level);
  // AnimateBones later asks these same objects for their bone at the level and skips those that
  // give a negative index.
  for (Animation &bone : _bones) bone.BindBone(model, level);
}

void HeadType::DeinitLevel(const LODShape *model, int level) {
  _personality.DeinitLevel(model, level);
  _glasses.DeinitLevel(model, level);
}

// ---- one head --------------------------------------------------------------------------------

Head::Head(const HeadType &type, const LODShape *model, const char *faceType) {
  // Both sets must be zero before SetMimic runs below. It computes the new source from the old
  // target and source, and it writes only the x and y of the target, so z keeps the zero set here.
  for (int i = 0; i < NMimicBones; ++i) {
    _mimicTarget[i] = VZero;
    _mimicSource[i] = VZero;
  }
  // There is no earlier texture to keep at this point, so a face that cannot be loaded leaves the
  // reference null.
  SetFace(type, faceType, model, "Default", "");
  SetGlasses(type, model, "None");
  // The blend starts at 0 and Simulate raises it by 2 per second, so the face takes half a second
  // to reach this state.
  SetMimic("Default");
  _lipData.reset();
  _talking = false;
}

Head::~Head() = default;

void Head::SetFace(const HeadType &type, const char *faceType, const LODShape *model, const char *face,
                   const char *player) {
  const char *typeName = faceType ? faceType : "";
  ParamEntryPtr faces = Pars().FindEntry("CfgFaces");
  // A missing step yields a null entry that is carried on to the single check below, so each level
  // of the lookup needs no report of its own.
  ParamEntryPtr ofType = faces && faces->IsClass() ? faces->FindEntry(typeName) : ParamEntryPtr();
  ParamEntryPtr cls = ofType && ofType->IsClass() ? ofType->FindEntry(face ? face : "") : ParamEntryPtr();
  if (!cls || !cls->IsClass()) {
    LogReportLine("SetFace error: class CfgFaces.%s.%s not found", typeName, face ? face : "");
    // The fallback stays within the same face type: for type "A" and face "B" it tries
    // CfgFaces.A.B, then CfgFaces.A.Default.
    cls = ofType && ofType->IsClass() ? ofType->FindEntry("Default") : ParamEntryPtr();
    if (!cls || !cls->IsClass()) {
      LogReportLine("SetFace error: class CfgFaces.%s.Default not found", typeName);
      return;
    }
  }
  const RString name = NormalizeTextureName(HeadKey(cls, "texture"));
  if (Ref<Texture> texture = LoadHeadTexture(HeadText(name))) {
    _faceTexture = texture;
  } else {
    LogReportLine("SetFace error: texture %s not found", HeadText(name));
  }
  // The name tested is that of the class found, not the one asked for, so a request for "custom"
  // that fell back to "Default" loads no player picture. The class's own texture is set first and
  // remains when the player has none that loads.
  if (stricmp(HeadText(RString(cls->GetName().Data() ? cls->GetName().Data() : "")), "custom") == 0)
    SetCustomFace(player ? player : "");
}

void Head::SetCustomFace(const char *player) {
  std::string folder;
  // An empty name selects the current user's own folder; any other name selects a folder under
  // "players".
  if (*player) {
    // The player name may come from another machine: encoded, it holds no
    // separator or dot, so the folder stays inside "players".
    char settings[1024] = {};
    if (GetLocalSettingsDir(settings, sizeof settings)) folder = settings;
    folder += "\\players\\";
    folder += HeadText(EncodeFileName(RString(player)));
    folder += "\\";
  } else {
    folder = HeadText(GetCurrentUserDir());
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder += "\\";
  }
  folder = Lowered(folder);
  // The order is the preference: face.jpg is looked at only when face.paa does not exist.
  for (const char *file : {"face.paa", "face.jpg"}) {
    const std::string path = folder + file;
    if (!QIFStreamB::FileExist(path.c_str())) continue;
    if (Ref<Texture> texture = LoadHeadTexture(path.c_str())) {
      _faceTexture = texture;
    } else {
      LogReportLine("SetFace error: cannot load custom face texture %s", path.c_str());
    }
    // The first file that exists settles the search, even if it failed to load, so an unreadable
    // face.paa is reported and face.jpg is not tried.
    return;
  }
  LogReportLine("SetFace error: custom face texture not found in %s", folder.c_str());
}

// An unknown class or an empty texture name takes the glasses off without a message, while a named
// texture that fails to load shows a warning and keeps the present pair.
void Head::SetGlasses(const HeadType &type, const LODShape *model, const char *glasses) {
  ParamEntryPtr all = Pars().FindEntry("CfgGlasses");
  ParamEntryPtr cls = all && all->IsClass() ? all->FindEntry(glasses ? glasses : "") : ParamEntryPtr();
  if (!cls || !cls->IsClass()) {
    _glassesTexture = nullptr;
    return;
  }
  const RString name = NormalizeTextureName(HeadKey(cls, "texture"));
  // The test comes before loading so that a class meaning no glasses does not end in the warning
  // below.
  if (name.GetLength() == 0) {
    _glassesTexture = nullptr;
    return;
  }
  if (Ref<Texture> texture = LoadHeadTexture(HeadText(name))) {
    _glassesTexture = texture;
  } else {
    ShowWarningMessage("Cannot find texture: %s", HeadText(name));
  }
}

void Head::Animate(const HeadType &type, AnimationContext &context, const LODShape *model, int level, bool, bool,
                   bool hideGlasses) {
  // The lock is a local object, so it covers the texture and visibility changes up to the end of
  // the method.
  ShapeUsedLock lock(model, level);
  type._personality.SetTexture(context, model, level, _faceTexture);
  if (_glassesTexture && !hideGlasses) {
    // The section may have been hidden by an earlier call, so it is shown again before it gets its
    // texture.
    type._glasses.Unhide(context, model, level);
    type._glasses.SetTexture(context, model, level, _glassesTexture);
  } else {
    type._glasses.Hide(context, model, level);
  }
}
