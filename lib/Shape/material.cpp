/*
 * Builds materials from text configuration or binary records, keeps them in a bank, and turns them
 * into lighting values and texture requests. The bank looks a name and type up among the used
 * materials, then in its cache of unused ones, and creates a material on a miss. Loading fills
 * colours, shaders, texture stages and coordinate generators, then marks textures, converts
 * terrain layers and lets a derived type adapt the result. Getters load on demand, so a file
 * material may exist before its contents do. When a banked material loses its last reference it
 * moves from the map to the cache, from which memory can be reclaimed.
 */
#include "lib/Shape/material.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamArchive/classDb.hpp"
#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qbank.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Shape/vertexDeclarations.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Engine/txtBank.hpp"

namespace {

constexpr const char *NoStageSaveMessage = "TexMaterial save not implemented";
constexpr const char *RenderFlagWordsCondition = "size<=_renderFlags.Size()";
constexpr const char *NotLoadedCondition = "!_loaded";
// The flags live in one 32-bit word, so a shift by a flag number is defined for 0 to 31; the flag
// accessors test against this bound before shifting.
constexpr int RenderFlagBits = 32;

// Null is treated as an empty name.
RString LowerCased(const char *name) { return RString(AsciiLowerCopy(name ? name : "").c_str()); }

// Whether the archive's class holds a member of that name.
bool HasMember(ParamArchive &ar, const char *name) {
  // FindEntry hands over an object that must be deleted, hence the unique_ptr around a mere test
  // for existence.
  if (!ar.GetEntry()) return false;
  std::unique_ptr<ClassEntry> entry(ar.GetEntry()->FindEntry(name));
  return entry != nullptr;
}

// The index reaches the stage through the archive's context, because SerializeDef passes the stage
// nothing but the archive. Serialize of the material must therefore set stageIndex before it
// handles each stage. Without a context the index is 0.
int StageIndexOf(ParamArchive &ar) {
  auto *context = static_cast<MaterialArchiveContext *>(ar.GetParams());
  return context ? context->stageIndex : 0;
}

// A colour as an array of four numbers; a missing member gives the default.
LSError SerializeColor(ParamArchive &ar, const char *name, Color &value, const Color &def) {
  if (ar.IsLoading() && !HasMember(ar, name)) {
    value = def;
    return LSOK;
  }
  // The member exists or is being written from here on. An array of any length but four is an
  // error, not a reason to use the default, and value then keeps what it had.
  AutoArray<float> items;
  if (ar.IsSaving()) {
    items.Add(value.r), items.Add(value.g), items.Add(value.b), items.Add(value.a);
    return ar.SerializeArray(name, items, 0);
  }
  PAR_CHECK(ar.SerializeArray(name, items, 0));
  if (items.Size() != 4) {
    ar.OnError(LSStructure, name);
    return LSStructure;
  }
  value = Color(items[0], items[1], items[2], items[3]);
  return LSOK;
}

// Unlike a colour, a vector has no default: loading hands a failed array read to the caller, and a
// count other than three is a structure error. The value changes only once three numbers are
// there.
LSError SerializeVector(ParamArchive &ar, const char *name, Vector3P &value) {
  AutoArray<float> items;
  if (ar.IsSaving()) {
    items.Add(value.X()), items.Add(value.Y()), items.Add(value.Z());
    return ar.SerializeArray(name, items, 0);
  }
  PAR_CHECK(ar.SerializeArray(name, items, 0));
  if (items.Size() != 3) {
    ar.OnError(LSStructure, name);
    return LSStructure;
  }
  value = Vector3P(items[0], items[1], items[2]);
  return LSOK;
}

// A transform as a class with the vectors "aside", "up", "dir" and "pos".
LSError SerializeTransform(ParamArchive &ar, const char *name, Matrix4P &value) {
  if (ar.IsLoading() && !HasMember(ar, name)) {
    value = MIdentity;
    return LSOK;
  }
  ParamArchive sub;
  if (!ar.OpenSubclass(name, sub)) {
    ar.OnError(LSStructure, name);
    return LSStructure;
  }
  // The vectors start from the current value so that saving has something to write; loading
  // replaces them.
  Vector3P aside = value.DirectionAside(), up = value.DirectionUp(), dir = value.Direction(),
           pos = value.Position();
  LSError result = SerializeVector(sub, "aside", aside);
  if (result == LSOK) result = SerializeVector(sub, "up", up);
  if (result == LSOK) result = SerializeVector(sub, "dir", dir);
  if (result == LSOK) result = SerializeVector(sub, "pos", pos);
  // The subclass is closed before the result is looked at, so a failed vector does not leave it
  // open. The matrix is written only after the four vectors have been read, so a failure leaves it
  // as it was.
  ar.CloseSubclass(sub);
  if (result != LSOK) return result;
  if (ar.IsLoading()) {
    value.SetDirectionAside(aside);
    value.SetDirectionUp(up);
    value.SetDirection(dir);
    value.SetPosition(pos);
  }
  return LSOK;
}

// The weights add up to 1, so white gives 1 and a green of 0.5 alone gives 0.2935.
float Luminance(const Color &c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

Color Multiply(const Color &a, const Color &b) { return Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

// Compares exactly, without a tolerance, and includes alpha.
bool SameColor(const Color &a, const Color &b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The budget of consistency checks of CombineLighting for the whole run.
int CombineCheckBudget = 100;

// These shaders carry no layer number of their own; the layers in use are told by
// _terrainLayerMask instead.
bool IsTerrainXShader(int32_t ps) { return ps == PSTerrainX || ps == PSTerrainSimpleX || ps == PSTerrainGrassX; }

} // namespace

// ---- material types -------------------------------------------------------------------

TexMaterialType *GetTexMaterialTypeNormal() {
  // One shared instance, made on first use. The static reference keeps it alive, so callers may
  // hold the returned plain pointer without owning it.
  static const Ref<TexMaterialType> normal(new TexMaterialTypeNormal());
  return normal.GetRef();
}

// Two road types are the same if the types they are built on are the same. A road type without a
// base equals nothing, not even itself.
bool TexMaterialTypeRoad::IsSameAs(const TexMaterialTypeRoad &other) const {
  return _base && other._base && _base->IsSame(*other._base);
}

// Names are compared by address, not by characters, which relies on equal RStringB names sharing
// one buffer. The bank's map is keyed by the same address. Spelling and case therefore matter: two
// spellings of one file are two materials. A key without a type matches nothing.
bool TexMaterialKey::operator==(const TexMaterialKey &other) const {
  return name.Data() == other.name.Data() && type && other.type && type->IsSame(*other.type);
}

// ---- stages and generators ------------------------------------------------------------

TexStageInfo::TexStageInfo() = default;
TexStageInfo::~TexStageInfo() = default;
TexStageInfo::TexStageInfo(const TexStageInfo &other) = default;
TexStageInfo &TexStageInfo::operator=(const TexStageInfo &other) = default;

// Gives an empty stage whose filter is the placeholder that AutoFilters later replaces by a
// concrete one.
void TexStageInfo::SetDefaults(int texGen) {
  _tex.Free();
  _filter = TFAnizotropic;
  _texGen = texGen;
}

bool TexStageInfo::IsDefaultValue(ParamArchive &ar) const {
  int index = StageIndexOf(ar);
  // The default generator depends on the position of the stage: its own index, capped at the last
  // generator. With 8 generators stage 3 defaults to 3 and stage 9 to 7. LoadDefaultValues uses
  // the same formula, and the two must stay in step.
  return !_tex && _filter == TFAnizotropic && _texGen == std::min(index, TexMaterial::MaxTexGens - 1);
}

void TexStageInfo::LoadDefaultValues(ParamArchive &ar) {
  SetDefaults(std::min(StageIndexOf(ar), TexMaterial::MaxTexGens - 1));
}

LSError TexStageInfo::Serialize(ParamArchive &ar) {
  if (ar.IsSaving()) {
    FailedCheck(MaterialSource::File, MaterialSource::LineSaveStage, NoStageSaveMessage);
    return LSOK;
  }
  int index = StageIndexOf(ar);
  const MaterialKeyWords &keys = MaterialKeys();
  PAR_CHECK(ar.SerializeEnum(keys.filter.Data(), _filter, 0, GetEnumNames(TextureFilter()), int32_t(TFAnizotropic)));
  // An unknown filter is replaced quietly, whereas a bad generator index below fails the whole
  // load, because that index is used to address the generator array.
  if (_filter < 0 || _filter >= NTextureFilter) _filter = TFAnizotropic;
  RString texture;
  PAR_CHECK(ar.Serialize(keys.texture.Data(), texture, 0, RString()));
  int32_t texGen = index;
  PAR_CHECK(ar.Serialize(keys.texGen.Data(), texGen, 0, int32_t(index)));
  // The generator index picks one of the material's generators.
  if (texGen < 0 || texGen >= TexMaterial::MaxTexGens) {
    ar.OnError(LSStructure, keys.texGen.Data());
    return LSStructure;
  }
  _texGen = texGen;
  _tex = TexMaterial::LoadStageTexture(texture.Data());
  return LSOK;
}

// The field order is filter, texture name, generator index, with the first present from version 5
// and the last from version 8. The generator index is not checked here; TexMaterial::SerializeBin
// does that, or sets it itself for older records.
void TexStageInfo::SerializeBin(SerializeBinStream &f, int32_t version) {
  if (version >= 5) f.Transfer(_filter);
  else if (f.IsLoading()) _filter = TFAnizotropic;
  RString name;
  // Textures are stored by name. A stage without one writes an empty name, which loads back as no
  // texture.
  if (f.IsSaving() && _tex) name = RString(_tex->GetName().Data());
  f.Transfer(name);
  if (version >= 8) f.Transfer(_texGen);
  if (f.IsLoading()) {
    if (_filter < 0 || _filter >= NTextureFilter) _filter = TFAnizotropic;
    _tex = TexMaterial::LoadStageTexture(name.Data());
  }
}

// The default here is no source with an identity transform. That differs from Serialize, where a
// class that leaves the source out gets UVTex: an absent generator and an incomplete one are not
// the same.
bool TexGenInfo::IsDefaultValue(ParamArchive &) const {
  if (_uvSource != UVNone) return false;
  float sum = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      float d = _uvTransform.Get(r, c) - MIdentity.Get(r, c);
      sum += d * d;
    }
  // The squared differences of the 12 elements are summed, so tiny rounding still counts as
  // identity: one element off by 0.000001 adds 1e-12 and passes, one off by 0.0001 adds 1e-8 and
  // does not.
  return sum <= 1e-10f;
}

void TexGenInfo::LoadDefaultValues(ParamArchive &) {
  _uvSource = UVNone;
  _uvTransform = MIdentity;
}

LSError TexGenInfo::Serialize(ParamArchive &ar) {
  const MaterialKeyWords &keys = MaterialKeys();
  int32_t source = _uvSource;
  PAR_CHECK(ar.SerializeEnum(keys.uvSource.Data(), source, 0, GetEnumNames(UVSource()), int32_t(UVTex)));
  if (ar.IsLoading() && (source < 0 || source >= NUVSource)) {
    ar.OnError(LSStructure, keys.uvSource.Data());
    return LSStructure;
  }
  _uvSource = source;
  PAR_CHECK(SerializeTransform(ar, keys.uvTransform.Data(), _uvTransform));
  return LSOK;
}

void TexGenInfo::SerializeBin(SerializeBinStream &f) {
  f.Transfer(_uvSource);
  // The matrix travels column by column: element (row 1, column 2) is values[7]. Saving and
  // loading share this layout, so changing it would break existing records.
  float values[12];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) values[c * 3 + r] = _uvTransform.Get(r, c);
  for (float &v : values) f.Transfer(v);
  if (f.IsLoading())
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 3; ++r) _uvTransform.Set(r, c) = values[c * 3 + r];
}

// Tells by how much the transform multiplies a texture area, which PrepareTextures and
// PrepareMipmaps use to choose the detail. A source without a meaningful scale gives -1.
float TexGenInfo::AreaScale() const {
  switch (_uvSource) {
  case UVTex:
  case UVTexWaterAnim:
  case UVTex1:
  case UVTexShoreAnim: {
    // For mesh coordinates just the two-dimensional part counts. Scaling u by 2 and v by 3 gives
    // |2 * 3 - 0| = 6. The absolute value keeps mirrored coordinates positive.
    const Vector3P &aside = _uvTransform.DirectionAside(), &up = _uvTransform.DirectionUp();
    return std::fabs(aside.X() * up.Y() - aside.Y() * up.X());
  }
  case UVPos:
  case UVWorldPos:
    // The determinant is a volume scale, and the power 2/3 turns it into an area scale. A uniform
    // scale by 2 has determinant 8, and 8^(2/3) = 4.
    return std::pow(std::fabs(_uvTransform.Orientation().Determinant()), 2.0f / 3.0f);
  default:
    return -1.0f;
  }
}

// ---- the material -------------------------------------------------------------------

void TexMaterial::Construct() {
  _type = GetTexMaterialTypeNormal();
  for (int i = 0; i < MaxStages; ++i) _stage[i].SetDefaults(std::min(i, MaxTexGens - 1));
  _stage[0]._texGen = 0;
  _stageTI.SetDefaults(0);
}

TexMaterial::TexMaterial() {
  Construct();
  _loaded = true;
}

TexMaterial::TexMaterial(const ParamEntryPtr &cfg) {
  Construct();
  LoadFromConfig(cfg);
}

TexMaterial::TexMaterial(const TexMaterialKey &key) {
  Construct();
  Init(key);
}

TexMaterial::TexMaterial(const TexMaterialKey &key, SerializeBinStream &f) {
  // Name and type are set before the record is read, since the messages of SerializeBin print the
  // name.
  Construct();
  _name = key.name;
  _type = key.type;
  _sourceName = RString(_name.Data());
  if (SerializeBin(f)) return;
  // A damaged record leaves a material with defaults; the caller sees the
  // stream's error. Only a record of another version falls back to the file.
  if (f.GetError() != LSOK) return;
  Init(key);
}

TexMaterial::TexMaterial(const TexMaterialKey &key, TexMaterial *base) {
  Construct();
  _name = key.name;
  _type = key.type;
  _sourceName = RString(_name.Data());
  // The copy must come first: Apply converts contents that are already there. It is skipped when
  // the base has the same type, as the copied contents were converted for that type already and
  // must not be converted twice.
  if (base) CopyFrom(*base);
  else _loaded = true;
  if (base && !key.type->IsSame(*base->_type)) key.type->Apply(*this);
}

TexMaterial::~TexMaterial() = default;

// Copies the contents but not the identity: name, type, source name and bank stay those of this
// material. The base is loaded first, as otherwise its bare defaults would be copied and this
// material marked as loaded. The next pass is dropped, not shared. A new content field must be
// added here too, or derived materials will lack it.
void TexMaterial::CopyFrom(TexMaterial &base) {
  base.LoadIfNeeded();
  _loaded = true;
  _timeStamp = base._timeStamp;
  _nextPass.Free();
  for (int i = 0; i < MaxLods; ++i) _lod[i] = base._lod[i];
  _lodCount = base._lodCount;
  _mainLight = base._mainLight;
  _fogMode = base._fogMode;
  _renderFlags = base._renderFlags;
  for (int i = 0; i < MaxStages; ++i) _stage[i] = base._stage[i];
  _lastStage = base._lastStage;
  _stageTI = base._stageTI;
  _filtersResolved = base._filtersResolved;
  for (int i = 0; i < MaxTexGens; ++i) _texGen[i] = base._texGen[i];
  _texGenCount = base._texGenCount;
  _emmisive = base._emmisive;
  _ambient = base._ambient;
  _diffuse = base._diffuse;
  _forcedDiffuse = base._forcedDiffuse;
  _specular = base._specular;
  _specularPower = base._specularPower;
  _surface = base._surface;
  _terrainLayerMask = base._terrainLayerMask;
}

// Decides what happens to a material without references. One that belongs to a bank and has a name
// not starting with '$' leaves the map and waits in the cache, where New can revive it. Any other
// is deleted, so nothing may touch the object after this call.
void TexMaterial::OnUnused() const {
  TexMaterial *self = const_cast<TexMaterial *>(this);
  TexMaterialBank *bank = _bank;
  if (bank && _name.GetLength() > 0 && _name.Data()[0] != '$') {
    bank->RemoveUsed(self);
    self->ClearLLinks();
    bank->StoreUnused(self);
    return;
  }
  if (bank) bank->RemoveUsed(self);
  delete this;
}

void TexMaterial::RequestDone(RequestContext *, int) {
  // A direct load may have come before the file's arrival. Load sets _loaded, so the late notice
  // changes nothing.
  if (!_loaded) Load();
}

// Common way from a texture name to a texture for text files and binary records. The name is
// lowered, then passed through the program's TextureName hook, which can replace it or refuse it
// by returning an empty name.
Ref<Texture> TexMaterial::LoadStageTexture(const char *name) {
  if (!name || !*name) return Ref<Texture>();
  RString lower = LowerCased(name);
  RString loadName = GetDataNameFunctions().TextureName(lower.Data());
  if (loadName.GetLength() == 0) return Ref<Texture>();
  return GlobLoadTexture(loadName.Data());
}

// Splits names into two kinds. A leading '#' means a class of CfgMaterials, so "#wood" reads the
// class "wood" at once; other names are files, whose contents arrive later through RequestDone.
// Upper case is reported because the bank treats differently spelled names as different materials.
void TexMaterial::Init(const TexMaterialKey &key) {
  const char *name = key.name.Data() ? key.name.Data() : "";
  if (AsciiLowerCopy(name) != name) LogReportLine("Bad case in material name %s", name);
  _name = key.name;
  _type = key.type;
  _sourceName = RString(name);
  if (name[0] != '#') {
    _loaded = false;
    RequestLoad();
    return;
  }
  _loaded = true;
  // Time stamp 0 means that no file stands behind the contents; Reload leaves such materials
  // alone.
  _timeStamp = 0;
  ParamEntryPtr materials = Pars().FindEntry("CfgMaterials");
  ParamEntryPtr cls;
  if (materials && materials->IsClass()) cls = materials->FindEntry(name + 1);
  if (cls && cls->IsClass()) {
    LoadFromConfig(cls);
    return;
  }
  LogReportLine("Material %s not found in CfgMaterials", name);
  SetDefaults();
}

// Starts the load of a file material and must not be called on a loaded one. If the file cannot be
// opened, the material settles on defaults and counts as loaded, so the getters do not try again.
void TexMaterial::RequestLoad() {
  if (_loaded) {
    FailedAssertion(MaterialSource::File, MaterialSource::LineRequestLoad, NotLoadedCondition);
    return;
  }
  const char *name = _name.Data() ? _name.Data() : "";
  // A refused name has been reported by the program: the material stays empty.
  bool accepted = GetDataNameFunctions().AcceptFileName(name);
  QIFStreamB in;
  if (accepted) in.AutoOpen(name);
  if (!accepted || in.Failed() || !QIFStreamB::FileExist(name)) {
    if (accepted) {
      ShowErrorMessageLevel(1, "Cannot load material file %s.", name);
      LogReportLine("Cannot load material file %s", name);
    }
    SetDefaults();
    _loaded = true;
    _timeStamp = 0;
    return;
  }
  // The file server tells the material when the whole file is there.
  in.RequestRange(this, nullptr, 100, 0, in.DataSize());
}

// Parses the given text, or the material's own file when text is null, and fills the material from
// it. False means that nothing was parsed or the result was empty, and the material is then
// untouched. True means that contents were found; if those are invalid, LoadFromConfig has already
// put in the defaults.
bool TexMaterial::ReadFile(const char *text, int length) {
  const char *name = _name.Data() ? _name.Data() : "";
  ParamFile file;
  bool parsed;
  if (text) {
    parsed = file.ParseText(text, size_t(length < 0 ? 0 : length), name) == LSOK;
  } else {
    parsed = GetDataNameFunctions().AcceptFileName(name) && QIFStreamB::FileExist(name) &&
             ParamFileParseBinOrTxt(file, name);
  }
  if (!parsed || file.GetEntryCount() == 0) return false;
  // The entry refers to the local file object, so the material must take what it needs during this
  // call and keep no reference to the entry.
  LoadFromConfig(ParamEntryPtr(&file, &file));
  return true;
}

void TexMaterial::Load() {
  // Set before reading, because steps of the load call LoadIfNeeded on this same material, as
  // TexMaterialTypeRoad::Apply does.
  _loaded = true;
  const char *name = _name.Data() ? _name.Data() : "";
  // The stamp is taken before the read. If the file changes in between, the remembered stamp is
  // older than the file's and the next Reload picks the change up.
  uint32_t stamp = QIFStreamB::TimeStamp(name);
  if (ReadFile(nullptr, 0)) {
    // Must precede Apply: the terrain types overwrite the stamp with NeverReload, and the opposite
    // order would undo that.
    _timeStamp = stamp;
    if (_type) _type->Apply(*this);
    return;
  }
  _timeStamp = 0;
  LogReportLine("Material %s load failed", name);
  SetDefaults();
}

void TexMaterial::LoadFromConfig(const ParamEntryPtr &cfg) {
  _loaded = true;
  MaterialArchiveContext context;
  ParamArchiveLoadEntry ar(cfg, &context);
  LSError result = ar.IsLoaded() ? Serialize(ar) : LSStructure;
  // Serialize may stop halfway with some fields already set, so an error replaces the half-read
  // material with defaults.
  if (result != LSOK) {
    LogReportLine("Error while loading material %s", _name.Data() ? _name.Data() : "");
    SetDefaults();
  }
}

// Gives a plain white material with the basic shaders. The stage textures, render flags and
// surface are not touched; _lastStage 0 merely takes the stages above the first out of the loops
// that prepare textures. Code that needs the rest cleared must do it itself, as the failure path
// of SerializeBin does.
void TexMaterial::SetDefaults() {
  _lastStage = 0;
  _stage[0]._texGen = 0;
  _filtersResolved = true;
  _texGenCount = 1;
  _texGen[0]._uvSource = UVTex;
  _texGen[0]._uvTransform = MIdentity;
  _emmisive = Color(0, 0, 0, 1);
  _ambient = Color(1, 1, 1, 1);
  _diffuse = Color(1, 1, 1, 1);
  _forcedDiffuse = Color(0, 0, 0, 0);
  _specular = Color(0, 0, 0, 1);
  _specularPower = 0;
  _lod[0]._pixelShaderID = PSNormal;
  _lod[0]._vertexShaderID = VSBasic;
  _lodCount = 1;
  _mainLight = ML_Sun;
  _fogMode = FM_Fog;
  _terrainLayerMask = 0;
}

// Reads the file again if it is newer than the contents, or in any case with force. With a
// remembered stamp of 100, a file of stamp 100 is skipped and one of 101 is read. Class materials
// and those with stamp 0 are left alone.
void TexMaterial::Reload(bool force) {
  const char *name = _name.Data();
  if (!name || !*name || name[0] == '#') return;
  LoadIfNeeded();
  if (_timeStamp == 0) return;
  uint32_t stamp = QIFStreamB::TimeStamp(name);
  if (!force && stamp <= _timeStamp) return;
  if (ReadFile(nullptr, 0)) {
    LogDebugLine("Material %s reloaded", name);
    _timeStamp = stamp;
  } else {
    // The old contents and the old stamp stay when the file cannot be parsed, so the next call
    // tries again.
    LogReportLine("Material %s reload failed", name);
  }
}

// Takes new contents from memory. The time stamp is left as it was, because the text says nothing
// about the age of the file.
void TexMaterial::ReloadFromText(const char *text, int length) {
  const char *name = _name.Data() ? _name.Data() : "";
  if (name[0] == '#' || !text) return;
  LoadIfNeeded();
  if (ReadFile(text, length)) LogDebugLine("Material %s reloaded", name);
  else LogReportLine("Material %s reload failed", name);
}

// Reads or writes the material as a configuration class. The order matters when loading:
// generators and stages come first, then the values counted from them, then the next pass and the
// texture and terrain steps, which need the finished stages. The first error ends the call, and
// LoadFromConfig then restores defaults.
LSError TexMaterial::Serialize(ParamArchive &ar) {
  const MaterialKeyWords &keys = MaterialKeys();
  auto *context = static_cast<MaterialArchiveContext *>(ar.GetParams());
  MaterialArchiveContext localContext;
  // Gives the writes to stageIndex below a target when the archive carries no context.
  if (!context) context = &localContext;
  context->stageIndex = 0;

  PAR_CHECK(SerializeColor(ar, keys.emmisive.Data(), _emmisive, Color(0, 0, 0, 1)));
  PAR_CHECK(SerializeColor(ar, keys.ambient.Data(), _ambient, Color(1, 1, 1, 1)));
  PAR_CHECK(SerializeColor(ar, keys.diffuse.Data(), _diffuse, Color(1, 1, 1, 1)));
  PAR_CHECK(SerializeColor(ar, keys.forcedDiffuse.Data(), _forcedDiffuse, Color(0, 0, 0, 0)));
  PAR_CHECK(SerializeColor(ar, keys.specular.Data(), _specular, Color(0, 0, 0, 1)));
  PAR_CHECK(ar.Serialize(keys.specularPower.Data(), _specularPower, 0, 0.0f));

  // A word outside a vocabulary would index the shader and light tables.
  auto checkRange = [&ar](const RStringB &key, int32_t value, int32_t count) {
    // Saving is not checked; the test guards what comes from a file.
    if (ar.IsSaving() || (value >= 0 && value < count)) return LSOK;
    ar.OnError(LSStructure, key.Data());
    return LSStructure;
  };
  PAR_CHECK(ar.SerializeEnum(keys.pixelShaderID.Data(), _lod[0]._pixelShaderID, 0, GetEnumNames(PixelShaderID()),
                             int32_t(PSNormal)));
  PAR_CHECK(checkRange(keys.pixelShaderID, _lod[0]._pixelShaderID, NPixelShaderID));
  PAR_CHECK(ar.SerializeEnum(keys.vertexShaderID.Data(), _lod[0]._vertexShaderID, 0,
                             GetEnumNames(VertexShaderID()), int32_t(VSBasic)));
  PAR_CHECK(checkRange(keys.vertexShaderID, _lod[0]._vertexShaderID, NVertexShaderID));
  if (ar.IsLoading()) {
    // A text material describes one level of detail. The layer mask is cleared here and worked out
    // again by TerrainLayerConversion at the end of the load.
    _lodCount = 1;
    _terrainLayerMask = 0;
  }
  PAR_CHECK(ar.SerializeEnum(keys.mainLight.Data(), _mainLight, 0, GetEnumNames(EMainLight()), int32_t(ML_Sun)));
  PAR_CHECK(checkRange(keys.mainLight, _mainLight, NMainLight));
  PAR_CHECK(ar.SerializeEnum(keys.fogMode.Data(), _fogMode, 0, GetEnumNames(EFogMode()), int32_t(FM_Fog)));
  PAR_CHECK(checkRange(keys.fogMode, _fogMode, NFogMode));

  // Render flags: an array of flag names.
  AutoArray<RString> flags;
  if (ar.IsSaving()) {
    for (int bit = 0; bit < NRenderFlag; ++bit)
      if (_renderFlags & (1u << bit)) flags.Add(RString(GetEnumName(GetEnumNames(RenderFlag()), bit).Data()));
    if (flags.Size() > 0) PAR_CHECK(ar.SerializeArray(keys.renderFlags.Data(), flags, 0));
  } else if (HasMember(ar, keys.renderFlags.Data())) {
    PAR_CHECK(ar.SerializeArray(keys.renderFlags.Data(), flags, 0));
    for (int i = 0; i < flags.Size(); ++i) {
      int32_t bit = GetEnumValue(GetEnumNames(RenderFlag()), flags[i].Data());
      if (bit < 0 || bit >= NRenderFlag) {
        LogReportLine("ReportStack: %s", ar.GetEntry()->GetContext(keys.renderFlags.Data()).Data());
        LogReportLine("Unknown flag %s", flags[i].Data());
        // An unknown flag name is reported and skipped; unlike an unknown shader, it does not fail
        // the load. The number of a name is a bit position: flags 0 and 3 together give the word
        // 9.
        continue;
      }
      _renderFlags |= 1u << bit;
    }
  }

  // Generators and stages: separate classes, or (older files) one class
  // holding a generator and a stage together.
  if (ar.IsSaving() || HasMember(ar, keys.texGenClass[0].Data())) {
    for (int i = 0; i < MaxTexGens; ++i) PAR_CHECK(ar.SerializeDef(keys.texGenClass[i].Data(), _texGen[i], 0));
    for (int i = 0; i < MaxStages; ++i) {
      // Must be set before the stage is handled, as both its default generator and its default
      // test read the index from the context.
      context->stageIndex = i;
      PAR_CHECK(ar.SerializeDef(keys.stage[i].Data(), _stage[i], 0));
    }
  } else {
    for (int i = 0; i < MaxTexGens; ++i) {
      context->stageIndex = i;
      // In the older layout the same class is read twice, once for its generator members and once
      // for its stage members. This works just for as many stages as there are generators; the
      // stages beyond get defaults.
      PAR_CHECK(ar.SerializeDef(keys.stage[i].Data(), _texGen[i], 0));
      PAR_CHECK(ar.SerializeDef(keys.stage[i].Data(), _stage[i], 0));
    }
    for (int i = MaxTexGens; i < MaxStages; ++i) _stage[i].SetDefaults(std::min(i, MaxTexGens - 1));
  }
  // The TI stage read further down takes its default from this index too, so it falls back to
  // generator 0.
  context->stageIndex = 0;

  if (ar.IsLoading()) {
    _lastStage = 0;
    // The last stage is the highest one with a texture, and gaps below it are kept: textures in
    // stages 0, 1 and 3 give 3. Stage 0 counts even without a texture.
    for (int i = MaxStages - 1; i >= 1; --i)
      if (_stage[i]._tex) {
        _lastStage = i;
        break;
      }
    int maxTexGen = 0;
    // The count covers the generators that the used stages point at: indices 0, 1, 1 and 2 give a
    // count of 3.
    for (int i = 0; i <= _lastStage; ++i) maxTexGen = std::max(maxTexGen, int(_stage[i]._texGen));
    _texGenCount = 1 + maxTexGen;
    // The filters can be settled only when the texture types are asked for, so this is left to the
    // first PrepareTextures.
    _filtersResolved = false;
    StageCheck();
  }

  RString nextPass;
  if (ar.IsSaving() && _nextPass) nextPass = RString(_nextPass->GetName().Data());
  PAR_CHECK(ar.Serialize(keys.nextPass.Data(), nextPass, 0, RString()));
  if (ar.IsLoading()) {
    // Materials load while they are made, before the bank knows them: a
    // next pass that leads back to a material still loading on this thread
    // would be made again without end, so the chain ends there.
    static thread_local std::vector<RStringB> loadingChain;
    RStringB next(nextPass.GetLength() > 0 ? LowerCased(nextPass.Data()).Data() : "");
    bool cycle = next == _name || std::find(loadingChain.begin(), loadingChain.end(), next) != loadingChain.end();
    if (nextPass.GetLength() > 0 && !cycle) {
      // The name stays on the list for as long as New runs. If A names B and B names A, B finds A
      // on the list while loading inside this call and ends up without a next pass.
      loadingChain.push_back(_name);
      _nextPass = GTexMaterialBank().New(TexMaterialKey(next));
      loadingChain.pop_back();
    } else {
      _nextPass.Free();
    }
    TextureHints();
    TerrainLayerConversion();
  }

  PAR_CHECK(ar.SerializeDef(keys.stageTI.Data(), _stageTI, 0));

  RString surfaceName;
  if (ar.IsSaving() && _surface) surfaceName = _surface->_name;
  PAR_CHECK(ar.Serialize(keys.surfaceInfo.Data(), surfaceName, 0, RString()));
  if (ar.IsLoading()) {
    _surface.Free();
    if (surfaceName.GetLength() > 0) {
      // Without an engine or a texture bank, as in a tool, the surface stays null and the load
      // still succeeds.
      AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
      if (bank) _surface = bank->GetSurfaceInfo(surfaceName.Data());
    }
  }
  return LSOK;
}

// ---- post-load steps ----------------------------------------------------------------

void TexMaterial::StageCheck() {
  int32_t ps = _lod[0]._pixelShaderID;
  const char *name = _name.Data() ? _name.Data() : "";
  const char *shader = GetEnumName(GetEnumNames(PixelShaderID()), ps).Data();
  if (!shader) shader = "";
  switch (ps) {
  case PSNormalMap:
  case PSNormalMapThrough:
  case PSNormalMapGrass:
  case PSNormalMapDiffuse:
  case PSDetail:
  case PSNormalMapMacroAS:
  case PSNormalMapDiffuseMacroAS:
  case PSNormalMapDetailSpecularMap:
  case PSNormalMapMacroASSpecularMap:
  case PSNormalMapDetailMacroASSpecularMap:
  case PSNormalMapSpecularThrough:
  case PSNormalMapThroughSimple:
  case PSNormalMapSpecularThroughSimple:
  case PSTree:
  case PSTreePRT:
  case PSTreeSimple:
    if (!_stage[1]._tex) LogReportLine("Error in material %s - stage 1 texture not specified for %s", name, shader);
    break;
  default:
    break;
  }
  if (ps == PSNormalMapDiffuse && !_stage[2]._tex)
    LogReportLine("Error in material %s - stage 2 texture not specified for %s", name, shader);
  if (ps == PSNormalMap && !_stage[3]._tex)
    LogReportLine("Error in material %s - stage 3 texture not specified for %s", name, shader);
}

// Passes on to the textures what their use in this material implies. It needs both the stages and
// the generators, so it runs after they are loaded.
void TexMaterial::TextureHints() {
  int32_t ps = _lod[0]._pixelShaderID;
  bool superOrSkin = ps == PSSuper || ps == PSSkin;
  for (int i = 0; i < MaxStages; ++i) {
    Texture *tex = _stage[i]._tex;
    if (superOrSkin && i == 7) {
      // Stage 7 of these two shaders is handled apart, whatever its generator says, and skips the
      // tests below.
      if (tex) {
        tex->Prepare();
        tex->SetClamp(2);
      }
      continue;
    }
    if (!tex) continue;
    int texGen = _stage[i]._texGen;
    if (texGen < 0 || texGen >= MaxTexGens || _texGen[texGen]._uvSource != UVNone) continue;
    // A texture whose generator has no source is marked as used without coordinates. For the super
    // and skin shaders this holds from stage 6 on; in stages 1 to 5 a missing source is reported
    // as a mistake in the data.
    if (!superOrSkin || i >= 6) tex->SetNoCoordinates(1);
    else if (i >= 1 && i <= 5)
      LogReportLine("Bad uvSource None in %s stage %d (PSSuper, tex %s)", _name.Data() ? _name.Data() : "", i,
                    tex->GetName().Data() ? tex->GetName().Data() : "");
  }
  if (ps == PSMulti)
    for (int i : {4, 9, 10})
      if (_stage[i]._tex) _stage[i]._tex->SetClamp(3);
}

// Rewrites the numbered terrain shaders into the one general form. The number is a set of four
// layer bits, counted from 1, and the source holds three stages for each layer present, starting
// at stage 3. The result has a fixed pair of stages for each of the four layers: 3 and 4, 5 and 6,
// 7 and 8, 9 and 10. Absent layers get empty stages, and the bits become _terrainLayerMask.
void TexMaterial::TerrainLayerConversion() {
  int32_t ps = _lod[0]._pixelShaderID;
  int layers = 0;
  if (IsTerrainNShader(ps)) layers = ps - PSTerrain1 + 1;
  else if (IsTerrainSimpleNShader(ps)) layers = ps - PSTerrainSimple1 + 1;
  else if (IsTerrainGrassNShader(ps)) layers = ps - PSTerrainGrass1 + 1;
  if (layers > 0) {
    // A copy is needed because targets overlap stages not yet read. With layer bits 5 (layers 0
    // and 2), layer 0 takes source stages 3 and 4, layer 1 clears stages 5 and 6, and layer 2 then
    // reads source stages 6 and 7 into 7 and 8.
    TexStageInfo source[MaxStages];
    for (int i = 0; i <= _lastStage; ++i) source[i] = _stage[i];
    int next = 3; // the first stage of the next triple of the source
    for (int k = 0; k < 4; ++k) {
      TexStageInfo &a = _stage[3 + 2 * k], &b = _stage[4 + 2 * k];
      if (layers & (1 << k)) {
        a = next < MaxStages ? source[next] : TexStageInfo();
        b = next + 1 < MaxStages ? source[next + 1] : TexStageInfo();
        // Steps over the third stage of the triple, which has no place in the new layout.
        next += 3;
      } else {
        a.SetDefaults(0);
        b.SetDefaults(0);
      }
    }
    _lastStage = MaxStages - 1;
    _terrainLayerMask = uint32_t(layers);
    for (int l = 0; l < _lodCount; ++l) {
      int32_t &lps = _lod[l]._pixelShaderID;
      if (IsTerrainNShader(lps)) lps = PSTerrainX;
      else if (IsTerrainSimpleNShader(lps)) lps = PSTerrainSimpleX;
      else if (IsTerrainGrassNShader(lps)) lps = PSTerrainGrassX;
    }
    return;
  }
  if (IsTerrainXShader(ps)) {
    uint32_t mask = 0;
    // A material already in the general form gets its mask from its textures: a layer is present
    // if the second stage of its pair has one. With _lastStage 10 there are (10 - 2) / 2 = 4
    // pairs, and textures in stages 4 and 8 give the mask 5. A small _lastStage makes the count
    // zero or negative and the loop does not run.
    int count = (_lastStage - 2) / 2;
    for (int k = 0; k < count; ++k)
      if (4 + 2 * k < MaxStages && _stage[4 + 2 * k]._tex) mask |= 1u << k;
    _terrainLayerMask = mask;
  }
}

// Replaces the placeholder filter by a concrete one, chosen by shader and texture type. Terrain
// shaders get fixed filters that override those from the file; for other shaders a filter chosen
// in the file is kept.
void TexMaterial::AutoFilters() {
  int32_t ps = _lod[0]._pixelShaderID;
  if (IsTerrainShader(ps)) {
    _stage[0]._filter = TFAnizotropic8;
    _stage[1]._filter = TFAnizotropic4;
    _stage[2]._filter = TFAnizotropic4;
    for (int i = 3; i <= _lastStage; i += 2) {
      _stage[i]._filter = TFAnizotropic4;
      if (i + 1 < MaxStages) _stage[i + 1]._filter = TFAnizotropic4;
    }
    _filtersResolved = true;
    return;
  }
  int bias = 0;
  switch (ps) {
  case PSNormalMapThrough:
  case PSNormalMapSpecularThrough:
  case PSGrass:
  case PSNormalMapThroughSimple:
  case PSNormalMapSpecularThroughSimple:
  case PSTree:
  case PSTreePRT:
  case PSTreeSimple:
    bias = -1;
    break;
  case PSRoad:
    bias = 2;
    break;
  case PSRoad2Pass:
    bias = -2;
    break;
  default:
    break;
  }
  for (int i = 0; i <= _lastStage; ++i) {
    TexStageInfo &stage = _stage[i];
    // TFAnizotropic stands for "not chosen". Stage 0 is settled even without a texture and then
    // counts as a colour texture.
    if (stage._filter != TFAnizotropic || (!stage._tex && i != 0)) continue;
    int type = TexTypeColor;
    if (stage._tex) {
      type = stage._tex->GetTextureType();
      (void)stage._tex->GetSourceClass();
    }
    int base;
    switch (type) {
    case TexTypeColor:
    case TexTypeMask:
      base = 5;
      break;
    case TexTypeDetail:
    case TexTypeNormalMap:
    case TexTypeMC:
    case TexTypeAS:
    case TexTypeSM:
    case TexTypeDTSMDI:
      base = 4;
      break;
    default:
      stage._filter = TFTrilinear;
      continue;
    }
    // The sum is itself used as a filter number. A colour texture has 5: the tree shaders lower it
    // to 4, the second road pass to 3, which falls back to trilinear, and the road shader raises
    // it to 7 before the cap. A normal map starts at 4, so a bias of -1 already makes it
    // trilinear.
    int v = std::min(base + bias, int(TFAnizotropic16));
    stage._filter = v < 4 ? TFTrilinear : v;
  }
  _filtersResolved = true;
}

namespace {
// The stages a pixel shader marks with the usage flag.
uint32_t StageUsageMask(int32_t ps) {
  switch (ps) {
  case PSSuper:
  case PSCalmWater:
    return 1u << 7;
  case PSMulti:
    return (1u << 1) | (1u << 2) | (1u << 3);
  default:
    return 0;
  }
}
} // namespace

// Asks for the texture detail needed to draw a surface of the given area and tells whether the
// textures are ready. Unlike PrepareMipmaps it does not start a load: a material not loaded yet
// reports quality 0 and false. The quality pointer may be null.
bool TexMaterial::PrepareTextures(const float areaFactors[2], float area, float *quality) {
  if (!_loaded) {
    if (quality) *quality = 0;
    return false;
  }
  bool ready = true;
  uint32_t usage = StageUsageMask(_lod[0]._pixelShaderID);
  for (int i = 0; i <= _lastStage; ++i) {
    Texture *tex = _stage[i]._tex;
    if (!tex) continue;
    int texGen = _stage[i]._texGen;
    const TexGenInfo *gen = texGen >= 0 && texGen < MaxTexGens ? &_texGen[texGen] : nullptr;
    int32_t source = gen ? gen->_uvSource : UVNone;
    uint8_t bit = uint8_t((usage >> i) & 1u);
    switch (source) {
    case UVPos:
    case UVWorldPos:
      // The result is joined with &= and not &&, so the remaining textures are still requested
      // after one is not ready. Coordinates made from positions do not depend on the mesh's own
      // mapping, so its area factor is replaced by 1.
      ready &= tex->PrepareForArea(gen->AreaScale() * area, 1.0f, bit, quality);
      break;
    case UVTex:
    case UVTexWaterAnim:
    case UVTex1:
    case UVTexShoreAnim:
      ready &= tex->PrepareForArea(gen->AreaScale() * area, source == UVTex1 ? areaFactors[1] : areaFactors[0], bit,
                                   quality);
      break;
    default:
      // Without usable coordinates there is no area to judge by, so the whole texture is wanted.
      if (!tex->IsLoadable() || !tex->RequestWholeTexture()) {
        if (quality) *quality = 0;
        ready = false;
      }
      break;
    }
  }
  // Done once for each load, whether or not the textures were ready.
  if (!_filtersResolved) AutoFilters();
  return ready;
}

// Makes the same choice by generator source as PrepareTextures, but loads the material if needed
// and reports nothing back. The bank's quality factor scales the area factors; without a bank it
// is 1.
void TexMaterial::PrepareMipmaps(const float areaFactors[2], float area) {
  LoadIfNeeded();
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  float quality = bank ? bank->GetQualityFactor() : 1.0f;
  uint32_t usage = StageUsageMask(_lod[0]._pixelShaderID);
  for (int i = 0; i <= _lastStage; ++i) {
    Texture *tex = _stage[i]._tex;
    if (!tex) continue;
    int texGen = _stage[i]._texGen;
    const TexGenInfo *gen = texGen >= 0 && texGen < MaxTexGens ? &_texGen[texGen] : nullptr;
    int32_t source = gen ? gen->_uvSource : UVNone;
    uint8_t bit = uint8_t((usage >> i) & 1u);
    switch (source) {
    case UVPos:
    case UVWorldPos:
      tex->PrepareMipmapLevel(gen->AreaScale() * area, quality, bit);
      break;
    case UVTex:
    case UVTexWaterAnim:
    case UVTex1:
    case UVTexShoreAnim:
      tex->PrepareMipmapLevel(gen->AreaScale() * area,
                              (source == UVTex1 ? areaFactors[1] : areaFactors[0]) * quality, bit);
      break;
    default:
      (void)tex->RequestWholeTexture();
      break;
    }
  }
}

// Joins the material with the object's own lighting values. Normally emissive, forced diffuse and
// specular colours are added and ambient and diffuse multiplied. A material that glows takes the
// other path and ignores the object's values entirely.
void TexMaterial::CombineLighting(TLMaterial &out, const TLMaterial &object) {
  LoadIfNeeded();
  auto combine = [this, &object](TLMaterial &result) {
    result.emissive = Color(object.emissive.r + _emmisive.r, object.emissive.g + _emmisive.g,
                            object.emissive.b + _emmisive.b, _emmisive.a);
    result.ambient = Multiply(_ambient, object.ambient);
    result.diffuse = Multiply(_diffuse, object.diffuse);
    result.forcedDiffuse = Color(object.forcedDiffuse.r + _forcedDiffuse.r, object.forcedDiffuse.g + _forcedDiffuse.g,
                                 object.forcedDiffuse.b + _forcedDiffuse.b, _forcedDiffuse.a);
    result.specular = Color(object.specular.r + _specular.r, object.specular.g + _specular.g,
                            object.specular.b + _specular.b, _specular.a);
    // The power is cut to a whole number before it is added: 10 plus a material power of 7.9 gives
    // 17.
    result.specularPower = object.specularPower + int32_t(_specularPower);
    result.specFlags = object.specFlags;
  };
  // Written as a negated comparison so that a luminance that is not a number also takes the
  // combining path.
  if (!(Luminance(_emmisive) > 1e-8f)) {
    combine(out);
    return;
  }
  out.emissive = _emmisive;
  out.ambient = _ambient;
  out.diffuse = _diffuse;
  out.forcedDiffuse = _forcedDiffuse;
  out.specular = _specular;
  out.specularPower = int32_t(_specularPower);
  out.specFlags = 0;
  // Compares the short path with the full combination and reports a difference. The budget falls
  // only with a report, so at most 100 warnings are written in a run while matching materials go
  // on being checked.
  if (CombineCheckBudget > 0) {
    TLMaterial direct;
    combine(direct);
    if (!direct.IsEqual(out)) {
      LogReportLine("Warning: Combination of material %s with TLMaterial differs from the direct version",
                    _name.Data() ? _name.Data() : "");
      --CombineCheckBudget;
    }
  }
}

// Tells which vertex data a mesh must supply: what the vertex shader reads, plus the second
// coordinate set if a counted generator uses it.
uint32_t TexMaterial::VertexComponents() {
  LoadIfNeeded();
  uint32_t components = VertexShaderComponents(_lod[0]._vertexShaderID);
  for (int i = 0; i < _texGenCount && i < MaxTexGens; ++i)
    if (_texGen[i]._uvSource == UVTex1) components |= VertexComponentTex1;
  return components;
}

bool TexMaterial::IsThroughShader() {
  LoadIfNeeded();
  switch (_lod[0]._pixelShaderID) {
  case PSNormalDXTA:
  case PSNormalMapThrough:
  case PSNormalMapSpecularThrough:
  case PSNormalMapThroughSimple:
  case PSNormalMapSpecularThroughSimple:
  case PSTree:
  case PSTreePRT:
  case PSTreeSimple:
    return true;
  default:
    return false;
  }
}

void TexMaterial::TouchTextures() {
  // Touching does not load the material. The loop goes over the whole stage array, including
  // stages past _lastStage.
  if (!_loaded) return;
  for (TexStageInfo &stage : _stage)
    if (stage._tex) stage._tex->Touch();
  if (_stageTI._tex) _stageTI._tex->Touch();
}

// ---- accessors ----------------------------------------------------------------------

Texture *TexMaterial::GetStageTexture(int stage) {
  LoadIfNeeded();
  return stage >= 0 && stage < MaxStages ? _stage[stage]._tex.GetRef() : nullptr;
}
const TexStageInfo &TexMaterial::GetStage(int stage) {
  LoadIfNeeded();
  // A stage out of range gives the nearest valid one, since a reference must refer to something;
  // GetStageTexture can return null instead.
  return _stage[std::clamp(stage, 0, MaxStages - 1)];
}
const TexStageInfo &TexMaterial::GetStageTI() {
  LoadIfNeeded();
  return _stageTI;
}
const TexGenInfo &TexMaterial::GetTexGen(int index) {
  LoadIfNeeded();
  return _texGen[std::clamp(index, 0, MaxTexGens - 1)];
}
int TexMaterial::GetStageCount() {
  LoadIfNeeded();
  return _lastStage + 1;
}
int TexMaterial::GetLastStage() {
  LoadIfNeeded();
  return _lastStage;
}
int TexMaterial::GetTexGenCount() {
  LoadIfNeeded();
  return _texGenCount;
}
int32_t TexMaterial::GetPixelShaderID(int level) {
  LoadIfNeeded();
  // The level is held within the array, not within _lodCount; GetLodCount tells which levels are
  // filled.
  return _lod[std::clamp(level, 0, MaxLods - 1)]._pixelShaderID;
}
int32_t TexMaterial::GetVertexShaderID(int level) {
  LoadIfNeeded();
  return _lod[std::clamp(level, 0, MaxLods - 1)]._vertexShaderID;
}
int TexMaterial::GetLodCount() {
  LoadIfNeeded();
  return _lodCount;
}
int32_t TexMaterial::GetMainLight() {
  LoadIfNeeded();
  return _mainLight;
}
int32_t TexMaterial::GetFogMode() {
  LoadIfNeeded();
  return _fogMode;
}
uint32_t TexMaterial::GetRenderFlags() {
  LoadIfNeeded();
  return _renderFlags;
}
bool TexMaterial::GetRenderFlag(int flag) {
  LoadIfNeeded();
  return flag >= 0 && flag < RenderFlagBits && (_renderFlags & (1u << flag)) != 0;
}
void TexMaterial::SetStageTexture(int stage, Texture *texture) {
  // Loads first, because a load that came later would overwrite the new texture.
  LoadIfNeeded();
  if (stage >= 0 && stage < MaxStages) _stage[stage]._tex = texture;
}
void TexMaterial::SetRenderFlag(int flag, bool on) {
  if (flag < 0 || flag >= RenderFlagBits) return;
  if (on) _renderFlags |= 1u << flag;
  else _renderFlags &= ~(1u << flag);
}
// This setter and the stage and generator setters after it do not load. Use them on a material
// that is already loaded, or the load will overwrite what was set.
void TexMaterial::SetStage(int stage, const TexStageInfo &info) {
  if (stage >= 0 && stage < MaxStages) _stage[stage] = info;
}
void TexMaterial::SetTexGen(int index, const TexGenInfo &info) {
  if (index >= 0 && index < MaxTexGens) _texGen[index] = info;
}
void TexMaterial::SetLastStage(int stage) { _lastStage = std::clamp(stage, 0, MaxStages - 1); }
void TexMaterial::SetTexGenCount(int count) { _texGenCount = std::clamp(count, 1, MaxTexGens); }
uint32_t TexMaterial::GetTerrainLayerMask() {
  LoadIfNeeded();
  return _terrainLayerMask;
}
TexMaterial *TexMaterial::GetNextPass() {
  LoadIfNeeded();
  return _nextPass;
}
SurfaceInfo *TexMaterial::GetSurface() {
  LoadIfNeeded();
  return _surface;
}
const Color &TexMaterial::GetEmmisive() {
  LoadIfNeeded();
  return _emmisive;
}
const Color &TexMaterial::GetAmbient() {
  LoadIfNeeded();
  return _ambient;
}
const Color &TexMaterial::GetDiffuse() {
  LoadIfNeeded();
  return _diffuse;
}
const Color &TexMaterial::GetForcedDiffuse() {
  LoadIfNeeded();
  return _forcedDiffuse;
}
const Color &TexMaterial::GetSpecular() {
  LoadIfNeeded();
  return _specular;
}
float TexMaterial::GetSpecularPower() {
  LoadIfNeeded();
  return _specularPower;
}
// Changes the first level of detail alone and does not check the numbers, which must lie within
// the shader enumerations.
void TexMaterial::SetShaders(int32_t pixelShader, int32_t vertexShader) {
  _lod[0]._pixelShaderID = pixelShader;
  _lod[0]._vertexShaderID = vertexShader;
}

void TexMaterialUVChange::SetUVOffset(float u, float v) {
  _uvOffset = MIdentity;
  _uvOffset.SetDirection(Vector3P(u, v, 0));
  _uvOffset.SetPosition(Vector3P(u, v, 0));
}

// ---- the binary record --------------------------------------------------------------

namespace {
// Whether the record ran past its data.
bool RanOut(SerializeBinStream &f) {
  QIStream *in = f.GetLoadStream();
  return in && (in->Failed() || in->AtEnd());
}
} // namespace

// Writes the material in the current record version or reads one of several older versions. False
// without a stream error means a version that cannot be read, and the constructor then turns to
// the file; false with an error means a damaged record. The next pass is not part of the record.
bool TexMaterial::SerializeBin(SerializeBinStream &f) {
  if (f.IsSaving()) {
    LoadIfNeeded();
    int32_t version = RecordVersion;
    f.Transfer(version);
    f.Transfer(_emmisive);
    f.Transfer(_ambient);
    f.Transfer(_diffuse);
    f.Transfer(_forcedDiffuse);
    f.Transfer(_specular);
    // The specular colour takes two places in the record. The reader takes both as well, so
    // neither transfer can go without shifting the fields after it.
    f.Transfer(_specular);
    f.Transfer(_specularPower);
    f.Transfer(_lod[0]._pixelShaderID);
    f.Transfer(_lod[0]._vertexShaderID);
    f.Transfer(_mainLight);
    f.Transfer(_fogMode);
    RString surfaceName;
    if (_surface) surfaceName = _surface->_name;
    f.Transfer(surfaceName);
    // The flags are preceded by a count of words, which lets the reader pass over words it has no
    // place for.
    int32_t words = 1;
    f.Transfer(words);
    f.Transfer(_renderFlags);
    int32_t stages = _lastStage + 1, texGens = _texGenCount;
    f.Transfer(stages);
    f.Transfer(texGens);
    for (int i = 0; i < stages; ++i) _stage[i].SerializeBin(f, version);
    for (int i = 0; i < texGens; ++i) _texGen[i].SerializeBin(f);
    _stageTI.SerializeBin(f, version);
    return true;
  }

  const char *name = _name.Data() ? _name.Data() : "";
  int32_t version = 0;
  f.Transfer(version);
  if (RanOut(f)) {
    f.SetError(LSUnsupportedFormat);
    return false;
  }
  if (version > RecordVersion || version == 8) {
    LogReportLine("Cannot load material %s - bad version %d (%d expected)", name, version, RecordVersion);
    return false;
  }
  // Every count and index is checked before it indexes anything; a damaged
  // record leaves the defaults and stream error 4.
  auto fail = [this, &f]() {
    f.SetError(LSUnsupportedFormat);
    for (int i = 0; i < MaxStages; ++i) _stage[i].SetDefaults(std::min(i, MaxTexGens - 1));
    _stage[0]._texGen = 0;
    _stageTI.SetDefaults(0);
    for (TexGenInfo &gen : _texGen) {
      gen._uvSource = UVTex;
      gen._uvTransform = MIdentity;
    }
    _renderFlags = 0;
    _surface.Free();
    SetDefaults();
    _loaded = true;
    _timeStamp = NeverReload;
    return false;
  };
  f.Transfer(_emmisive);
  f.Transfer(_ambient);
  f.Transfer(_diffuse);
  f.Transfer(_forcedDiffuse);
  f.Transfer(_specular);
  f.Transfer(_specular);
  f.Transfer(_specularPower);
  f.Transfer(_lod[0]._pixelShaderID);
  f.Transfer(_lod[0]._vertexShaderID);
  f.Transfer(_mainLight);
  f.Transfer(_fogMode);
  _lodCount = 1;
  _terrainLayerMask = 0;
  if (RanOut(f) || _lod[0]._pixelShaderID < 0 || _lod[0]._pixelShaderID >= NPixelShaderID ||
      _lod[0]._vertexShaderID < 0 || _lod[0]._vertexShaderID >= NVertexShaderID || _mainLight < 0 ||
      _mainLight >= NMainLight || _fogMode < 0 || _fogMode >= NFogMode)
    return fail();
  if (version == 3) {
    uint8_t ignored = 0;
    f.Transfer(ignored);
  }
  _surface.Free();
  if (version >= 6) {
    RString surfaceName;
    f.Transfer(surfaceName);
    if (surfaceName.GetLength() > 0) {
      AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
      if (bank) _surface = bank->GetSurfaceInfo(surfaceName.Data());
    }
  }
  if (version >= 4 && version != 3) {
    int32_t words = 0;
    f.Transfer(words);
    // The product is formed in 64 bits: a count of 1073741824 times 4 is 4294967296, which would
    // wrap to 0 in 32 bits and pass. The test also stops a wrong count from driving a long loop.
    if (RanOut(f) || words < 0 || uint64_t(words) * 4u > f.LoadBytesLeft()) return fail();
    if (words > RenderFlagBits)
      FailedAssertion(MaterialSource::File, MaterialSource::LineRenderFlagWords, RenderFlagWordsCondition);
    // One word has a place in the material; the rest are passed over.
    for (int32_t i = 0; i < words; ++i) {
      uint32_t word = 0;
      f.Transfer(word);
      if (i == 0) _renderFlags = word;
    }
  }
  // Records before version 7 store no counts and have four of each. Before version 8 there is one
  // generator for each stage, so the generator limit checked below also bounds the stage count.
  int32_t stages = 4, texGens = 4;
  if (version >= 7) f.Transfer(stages);
  if (version >= 8) f.Transfer(texGens);
  else texGens = stages;
  if (RanOut(f) || stages < 0 || stages > MaxStages || texGens < 0 || texGens > MaxTexGens) return fail();
  // The oldest records leave out stage 0 and its generator, which therefore get defaults here and
  // are skipped by the loops below.
  const int first = version <= 1 ? 1 : 0;
  if (version <= 1) {
    _stage[0].SetDefaults(0);
    _texGen[0]._uvSource = UVTex;
    _texGen[0]._uvTransform = MIdentity;
  }
  // Unused stages point at their own generator, at most the last one: an
  // index past the 8 generators would be written into the next record.
  for (int i = stages; i < MaxStages; ++i) _stage[i].SetDefaults(std::min(i, MaxTexGens - 1));
  for (int i = texGens; i < MaxTexGens; ++i) {
    _texGen[i]._uvSource = UVTex;
    _texGen[i]._uvTransform = MIdentity;
  }
  auto genOk = [](const TexGenInfo &gen) { return gen._uvSource >= 0 && gen._uvSource < NUVSource; };
  // Newer records hold the stages and then the generators. Older ones alternate generator and
  // stage, and store no index, so stage i is tied to generator i after it is read. Each item is
  // checked as soon as it is read.
  if (version >= 8) {
    for (int i = first; i < stages; ++i) {
      _stage[i].SerializeBin(f, version);
      if (RanOut(f) || _stage[i]._texGen < 0 || _stage[i]._texGen >= MaxTexGens) return fail();
    }
    for (int i = first; i < texGens; ++i) {
      _texGen[i].SerializeBin(f);
      if (RanOut(f) || !genOk(_texGen[i])) return fail();
    }
  } else {
    for (int i = first; i < stages; ++i) {
      _texGen[i].SerializeBin(f);
      _stage[i].SerializeBin(f, version);
      _stage[i]._texGen = i;
      if (RanOut(f) || !genOk(_texGen[i])) return fail();
    }
  }
  if (version >= 10) {
    _stageTI.SerializeBin(f, version);
    if (RanOut(f) || _stageTI._texGen < 0 || _stageTI._texGen >= MaxTexGens) return fail();
  }
  // Records with a fixed number of stages may hold empty ones at the end, so the last stage is
  // found by its texture. Later records state it through their count.
  if (version <= 6) {
    _lastStage = 0;
    for (int i = MaxStages - 1; i >= 1; --i)
      if (_stage[i]._tex) {
        _lastStage = i;
        break;
      }
  } else {
    _lastStage = stages > 0 ? stages - 1 : 0;
  }
  _texGenCount = texGens;
  _filtersResolved = false;
  _loaded = true;
  TextureHints();
  TerrainLayerConversion();
  StageCheck();
  // The contents come from the record and not from the file of that name, so there is no file
  // stamp to compare with.
  _timeStamp = NeverReload;
  return true;
}

// Called when a record names a material that is already known. The record is read into a temporary
// material, compared, and a difference is reported once for each material; the known material
// keeps its contents.
void TexMaterial::CheckEmbedded(SerializeBinStream &f, const char *recordSource) {
  Ref<TexMaterial> record(new TexMaterial());
  record->_name = _name;
  record->_type = _type;
  // The read must stay first in this condition. It moves the stream past the record, and testing
  // _embeddedReported before it would leave the caller's stream standing at the start of the
  // record.
  if (!record->SerializeBin(f) || !_loaded || _embeddedReported) return;
  bool differs = _mainLight != record->_mainLight || _fogMode != record->_fogMode ||
                 _renderFlags != record->_renderFlags || _lastStage != record->_lastStage ||
                 _stageTI._tex != record->_stageTI._tex || !SameColor(_emmisive, record->_emmisive) ||
                 !SameColor(_ambient, record->_ambient) || !SameColor(_diffuse, record->_diffuse) ||
                 !SameColor(_forcedDiffuse, record->_forcedDiffuse) || !SameColor(_specular, record->_specular) ||
                 _specularPower != record->_specularPower || _surface != record->_surface;
  // Textures are compared by pointer. Both materials have the same _lastStage when this loop does
  // any work, since a difference there has already set the result.
  for (int i = 0; i <= _lastStage && !differs; ++i) differs = _stage[i]._tex != record->_stage[i]._tex;
  if (!differs) return;
  _embeddedReported = true;
  const char *source = recordSource ? recordSource : "";
  LogReportLine("Warning: Embedded material %s differs - repack data", _name.Data() ? _name.Data() : "");
  LogReportLine("  source used: %s", _sourceName.Data() ? _sourceName.Data() : "");
  LogReportLine("  source ignored: %s", source);
  // With a remembered stamp of 100 and a source stamp of 120 the material in use is named as the
  // older one.
  bool bankedOlder = _timeStamp < QIFStreamB::TimeStamp(source);
  LogReportLine("  hint: %s is older", bankedOlder ? (_sourceName.Data() ? _sourceName.Data() : "") : source);
}

// ---- conversions of the derived types ---------------------------------------------------

void TexMaterialTypeRoad::Apply(TexMaterial &m) const {
  m.LoadIfNeeded();
  int32_t ps = m._lod[0]._pixelShaderID;
  auto plainGen = [&m](int index) {
    m._texGen[index]._uvSource = UVTex;
    m._texGen[index]._uvTransform = MIdentity;
  };
  auto normalMapStages = [&]() {
    m._stage[2]._tex = GlobLoadTexture("#(argb,1,1,1)color(0.5,0.5,0.5,1)");
    m._stage[2]._filter = TFTrilinear;
    m._stage[2]._texGen = 2;
    plainGen(2);
    m._stage[3]._tex = GlobLoadTexture("#(argb,1,1,1)color(1,1,1,1)");
    m._stage[3]._texGen = 3;
    plainGen(3);
    m._lastStage = 3;
    m._texGenCount = 4;
  };
  switch (ps) {
  case PSNormal:
    // Read as a normal map in the usual way, 2 * c - 1, this colour is (0, 0, 1): a flat surface.
    m._stage[1]._tex = GlobLoadTexture("#(argb,1,1,1)color(0.5,0.5,1,1)");
    m._stage[1]._filter = TFTrilinear;
    m._stage[1]._texGen = 1;
    plainGen(1);
    normalMapStages();
    break;
  case PSNormalMap:
    normalMapStages();
    break;
  case PSNormalMapSpecularMap:
    // The specular map moves from stage 2 to stage 3 together with its generator. This has to
    // happen before stage 2 is overwritten with the neutral texture.
    m._stage[3] = m._stage[2];
    m._stage[3]._texGen = 3;
    m._texGen[3] = m._texGen[2];
    m._stage[2]._tex = GlobLoadTexture("#(argb,1,1,1)color(0.5,0.5,0.5,1)");
    m._stage[2]._filter = TFTrilinear;
    m._stage[2]._texGen = 2;
    plainGen(2);
    m._lastStage = 3;
    m._texGenCount = 4;
    break;
  case PSNormalMapDetailSpecularMap:
    break;
  case PSAlphaShadow:
  case PSAlphaNoShadow:
    m._lod[0]._pixelShaderID = PSRoad2Pass;
    m._lod[0]._vertexShaderID = VSTerrain;
    // Leaves before the common ending, which would replace the second-pass shader by the plain
    // road shader.
    return;
  default:
    LogReportLine("Warning: Pixel shader %s not supported for roads.",
                  GetEnumName(GetEnumNames(PixelShaderID()), ps).Data() ? GetEnumName(GetEnumNames(PixelShaderID()), ps).Data() : "");
    break;
  }
  m._lod[0]._pixelShaderID = PSRoad;
  m._lod[0]._vertexShaderID = VSTerrain;
}

void TexMaterialTypeModelSpace::Apply(TexMaterial &m) const {
  // The offset's translation is applied first: a model position then gives
  // what the world position gave before.
  Matrix4P modelToSpace;
  // With an offset of 100 along x and a generator that scales by 0.5, the product is 0.5 * x + 50:
  // model position 2 gives 51, as world position 102 did. The converted generators no longer have
  // the world source, so applying this again would change nothing.
  modelToSpace.SetTranslation(_offset);
  for (int i = 0; i < m._texGenCount && i < TexMaterial::MaxTexGens; ++i) {
    TexGenInfo &gen = m._texGen[i];
    if (gen._uvSource != UVWorldPos) continue;
    Matrix4P product;
    product.SetMultiply(gen._uvTransform, modelToSpace);
    gen._uvTransform = product;
    gen._uvSource = UVPos;
  }
}

void TexMaterialTypeSimpleTerrain::Apply(TexMaterial &m) const {
  TexMaterialTypeModelSpace::Apply(m);
  // Reload reads the file without calling Apply, which would bring the world-space generators
  // back; the stamp marks the contents as not to be refreshed.
  m._timeStamp = TexMaterial::NeverReload;
}

void TexMaterialTypeGrassTerrain::Apply(TexMaterial &m) const {
  TexMaterialTypeModelSpace::Apply(m);
  m._timeStamp = TexMaterial::NeverReload;
  for (int l = 0; l < m._lodCount; ++l) {
    int32_t &ps = m._lod[l]._pixelShaderID;
    // Adding the difference of the first members keeps the layer number: the fifth terrain shader
    // becomes the fifth grass shader. The numbered groups must therefore keep the same order in
    // the enumeration.
    if (IsTerrainNShader(ps)) ps += PSTerrainGrass1 - PSTerrain1;
    else if (IsTerrainSimpleNShader(ps)) ps += PSTerrainGrass1 - PSTerrainSimple1;
    else if (ps == PSTerrainX || ps == PSTerrainSimpleX) ps = PSTerrainGrassX;
    else
      FailedCheck(MaterialSource::File, MaterialSource::LineGrassPixelShader,
                  "Unknown terrain pixel shader during conversion to grass");
    int32_t &vs = m._lod[l]._vertexShaderID;
    if (vs == VSTerrain) vs = VSTerrainGrass;
    else
      FailedCheck(MaterialSource::File, MaterialSource::LineGrassVertexShader,
                  "Unknown terrain vertex shader during conversion to grass");
  }
}

// ---- the bank -------------------------------------------------------------------------

TexMaterialBank::TexMaterialBank() { RegisterFreeOnDemandMemory(this); }

TexMaterialBank::~TexMaterialBank() {
  // The cache is emptied while the bank is still whole, as deleting a material can release its
  // next pass, which then reports to the bank.
  FlushUnused();
  // Materials still referenced outlive the bank: they are deleted when
  // released instead of reporting to it.
  for (auto &entry : _map) entry.second->_bank = nullptr;
  _map.clear();
}

// Several types can share one name, so the entries under the name's address are searched for the
// matching type. No reference is taken; the caller must make one.
TexMaterial *TexMaterialBank::FindUsed(const TexMaterialKey &key) const {
  auto range = _map.equal_range(key.name.Data());
  for (auto it = range.first; it != range.second; ++it)
    if (it->second->_type->IsSame(*key.type)) return it->second;
  return nullptr;
}

// Takes a matching material out of the cache. It is then in neither the cache nor the map and has
// no reference, so the caller must pass it to AddUsed and hold it.
TexMaterial *TexMaterialBank::TakeUnused(const TexMaterialKey &key) {
  for (int age = 0; age < FramedMemoryControlledList<TexMaterial>::Ages; ++age) {
    const TListBidir<TexMaterial, 1> &list = _unused.List(age);
    for (TexMaterial *m = list.First(); m; m = list.Next(m)) {
      if (m->_name.Data() == key.name.Data() && m->_type->IsSame(*key.type)) {
        _unused.Remove(m);
        return m;
      }
    }
  }
  return nullptr;
}

void TexMaterialBank::AddUsed(TexMaterial *material) {
  material->_bank = this;
  _map.emplace(material->_name.Data(), material);
  // The counter tells ForEach that the map has changed under it; code that adds or removes entries
  // must raise it.
  ++_changes;
}

void TexMaterialBank::RemoveUsed(TexMaterial *material) {
  auto range = _map.equal_range(material->_name.Data());
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == material) {
      _map.erase(it);
      ++_changes;
      return;
    }
}

// A fixed size is booked for a material whatever it holds, and FreeOneItem reports that booked
// size when it is freed.
void TexMaterialBank::StoreUnused(TexMaterial *material) { _unused.Add(material, TexMaterial::CachedSize); }

// Gives the material for a key: the used one, a revived one from the cache, or a new one. Two
// calls with equal keys share one object while it is banked.
Ref<TexMaterial> TexMaterialBank::New(const TexMaterialKey &key) {
  if (TexMaterial *used = FindUsed(key)) return Ref<TexMaterial>(used);
  if (TexMaterial *unused = TakeUnused(key)) {
    AddUsed(unused);
    Ref<TexMaterial> result(unused);
    // A material can reach the cache before its file arrived, so its load is requested again.
    if (!unused->_loaded) unused->RequestLoad();
    return result;
  }
  // The plain material is made from the name alone, and another type is then built as a converted
  // copy of it. That copy needs the contents, so the base is loaded at once. The base itself is
  // not entered in the bank in that case and goes away with its reference.
  Ref<TexMaterial> base(new TexMaterial(TexMaterialKey(key.name)));
  Ref<TexMaterial> result = base;
  if (!key.type->IsSame(*GetTexMaterialTypeNormal())) result = new TexMaterial(key, base.GetRef());
  // Transient names never enter the bank.
  if (key.name.GetLength() > 0 && key.name.Data()[0] != '$') AddUsed(result);
  return result;
}

// Like New for a derived type, but copies the material given by the caller instead of reading the
// name anew. A null base gives an empty reference.
Ref<TexMaterial> TexMaterialBank::NewDerived(TexMaterial *base, TexMaterialType *type) {
  if (!base) return Ref<TexMaterial>();
  TexMaterialKey key(base->_name, type);
  if (TexMaterial *used = FindUsed(key)) return Ref<TexMaterial>(used);
  if (TexMaterial *unused = TakeUnused(key)) {
    AddUsed(unused);
    return Ref<TexMaterial>(unused);
  }
  Ref<TexMaterial> result(new TexMaterial(key, base));
  if (key.name.GetLength() > 0) AddUsed(result);
  return result;
}

// Uses the known material if the name is already in the bank, else makes one from the record. In
// both cases the stream is read, since the record must be passed over even when it is not used.
Ref<TexMaterial> TexMaterialBank::NewFromRecord(const RStringB &name, SerializeBinStream &f, const char *sourceName) {
  TexMaterialKey key(name);
  TexMaterial *known = FindUsed(key);
  if (!known) {
    if (TexMaterial *unused = TakeUnused(key)) {
      AddUsed(unused);
      known = unused;
    }
  }
  if (known) {
    // The reference comes before the check, because a material just taken from the cache has none.
    Ref<TexMaterial> result(known);
    known->CheckEmbedded(f, sourceName);
    return result;
  }
  Ref<TexMaterial> result(new TexMaterial(key, f));
  // A damaged record gives a material with defaults that stays out of the bank, so later requests
  // for the name do not find it. The caller must look at the stream's error.
  if (f.GetError() != LSOK) return result;
  result->_sourceName = RString(sourceName ? sourceName : "");
  if (name.GetLength() > 0 && name.Data()[0] != '$') AddUsed(result);
  return result;
}

// Calls the function for the used materials until it returns true. If a call changes the map, the
// iterator can no longer be relied on and the walk starts again from the beginning, so the
// function may see a material more than once and must bear that.
void TexMaterialBank::ForEach(const std::function<bool(TexMaterial *)> &function) {
  for (;;) {
    uint32_t changes = _changes;
    bool restarted = false;
    for (auto it = _map.begin(); it != _map.end(); ++it) {
      bool stop;
      {
        // Released before the map is looked at again: the release may take
        // the material out of the map.
        Ref<TexMaterial> hold(it->second);
        stop = function(hold);
      }
      if (stop) return;
      if (_changes != changes) {
        restarted = true;
        break;
      }
    }
    if (!restarted) return;
  }
}

void TexMaterialBank::ForEachUnused(const std::function<bool(TexMaterial *)> &function) {
  // Taken as a list first: the calls may load a material, never list it
  // anew, and no reference is taken, which would move it out of the cache.
  std::vector<TexMaterial *> unused;
  for (int age = 0; age < FramedMemoryControlledList<TexMaterial>::Ages; ++age)
    for (TexMaterial *m = _unused.List(age).First(); m; m = _unused.List(age).Next(m)) unused.push_back(m);
  // An earlier call may have removed a later entry from the cache, so each pointer is looked up
  // again before use. The lookup compares addresses and does not read the material.
  for (TexMaterial *m : unused)
    if (UnusedListOf(m) >= 0 && function(m)) return;
}

void TexMaterialBank::ReloadAll() {
  // A material visited again after a restart has its new stamp by then, so the repeated Reload
  // finds nothing to do.
  ForEach([](TexMaterial *m) {
    m->Reload(false);
    return false;
  });
}

// True means that a used material of plain type was found, not that the text was valid. Materials
// in the cache are not looked up.
bool TexMaterialBank::ReloadFromText(const RStringB &name, const char *text, int length) {
  TexMaterial *material = FindUsed(TexMaterialKey(name));
  if (!material) return false;
  material->ReloadFromText(text, length);
  return true;
}

// Compares addresses only, so it can be asked about a pointer whose object may be gone. It walks
// the whole map and cache.
bool TexMaterialBank::Contains(const TexMaterial *material) const {
  for (auto &entry : _map)
    if (entry.second == material) return true;
  return UnusedListOf(material) >= 0;
}

// Returns the age list that holds the material, or -1 if it is not cached.
int TexMaterialBank::UnusedListOf(const TexMaterial *material) const {
  for (int age = 0; age < FramedMemoryControlledList<TexMaterial>::Ages; ++age)
    for (TexMaterial *m = _unused.List(age).First(); m; m = _unused.List(age).Next(m))
      if (m == material) return age;
  return -1;
}

void TexMaterialBank::FlushUnused() {
  // Deleting a material can release its next pass, which may then enter the cache in turn; the
  // loop therefore runs until nothing is left instead of walking a fixed list.
  while (TexMaterial *material = _unused.TakeOldest()) {
    material->_bank = nullptr;
    delete material;
  }
}

// Deletes the oldest cached material to give memory back and returns its booked size. 0 tells the
// caller that there is nothing more to free here.
uint32_t TexMaterialBank::FreeOneItem() {
  int32_t size = 0;
  TexMaterial *material = _unused.TakeOldest(&size);
  if (!material) return 0;
  material->_bank = nullptr;
  delete material;
  return uint32_t(size);
}

// Finds the material assigned to a texture by the configuration. Each class of
// CfgTextureToMaterial lists texture names in "textures" and one name in "material"; the first
// class with a match wins. No match, or a missing CfgMaterials, gives an empty reference.
Ref<TexMaterial> TexMaterialBank::FindForTexture(const Texture *texture) {
  if (!texture) return Ref<TexMaterial>();
  ParamEntryPtr materials = Pars().FindEntry("CfgMaterials");
  if (!materials || !materials->IsClass()) return Ref<TexMaterial>();
  ParamEntryPtr list = Pars().FindEntry("CfgTextureToMaterial");
  if (!list || !list->IsClass()) return Ref<TexMaterial>();
  const char *textureName = texture->GetName().Data() ? texture->GetName().Data() : "";
  for (int i = 0; i < list->GetEntryCount(); ++i) {
    ParamEntryPtr cls = list->GetEntry(i);
    if (!cls || !cls->IsClass()) continue;
    ParamEntryPtr textures = cls->FindEntry("textures");
    if (!textures || !textures->IsArray()) continue;
    for (int j = 0; j < textures->GetSize(); ++j) {
      RStringB entry = (*textures)[j].GetValueInterned();
      if (stricmp(entry.Data() ? entry.Data() : "", textureName) != 0) continue;
      ParamEntryPtr material = cls->FindEntry("material");
      // A matching class without a material ends the search, so later classes are not tried.
      if (!material) return Ref<TexMaterial>();
      return New(TexMaterialKey(RStringB(material->GetValue().Data())));
    }
  }
  return Ref<TexMaterial>();
}

TexMaterialBank &GTexMaterialBank() {
  // Built on first use, so code that runs during start-up can ask for it without depending on the
  // order of static objects.
  static TexMaterialBank bank;
  return bank;
}
