#pragma once
// Materials: how a face is lit and textured. A material holds five colours
// and a specular power, a pixel and a vertex shader, render flags, up to 15
// texture stages fed by up to 8 texture coordinate generators, one extra
// stage, a surface and an optional material for a second pass. Every
// material is shared through the material bank, keyed by its name and its
// material type; a derived type (roads, terrain) converts a copy of the
// plain material. A material loads itself on first need from a ".qzmat"
// file, a class of CfgMaterials ("#name") or a binary record embedded in a
// binary model.
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "Es/Memory/frameStore.hpp"
#include "Es/Memory/freeOnDemand.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Shape/materialEnums.hpp"

class Texture;
class SurfaceInfo;
class SerializeBinStream;
class TLMaterial;
class ParamEntryPtr;
class TexMaterial;
class TexMaterialBank;

// The source position of the material code's messages.
namespace MaterialSource {
constexpr const char *File = "lib/Shape/material";
constexpr int LineSaveStage = 107;
constexpr int LineRenderFlagWords = 517;
constexpr int LineRequestLoad = 1185;
constexpr int LineGrassPixelShader = 2075;
constexpr int LineGrassVertexShader = 2083;
} // namespace MaterialSource

// ---- material types -----------------------------------------------------------------

class TexMaterialTypeNormal;
class TexMaterialTypeRoad;
class TexMaterialTypeModelSpace;
class TexMaterialTypeSimpleTerrain;
class TexMaterialTypeGrassTerrain;

// A material type: the second half of a bank key. A derived type converts a
// freshly copied material for a special use.
class TexMaterialType : public RefCount {
public:
  // Whether this type equals a given type of each kind (false here).
  virtual bool IsSameAs(const TexMaterialTypeGrassTerrain &) const { return false; }
  virtual bool IsSameAs(const TexMaterialTypeNormal &) const { return false; }
  virtual bool IsSameAs(const TexMaterialTypeRoad &) const { return false; }
  virtual bool IsSameAs(const TexMaterialTypeModelSpace &) const { return false; }
  virtual bool IsSameAs(const TexMaterialTypeSimpleTerrain &) const { return false; }
  // Asks other the comparison of this type's kind.
  virtual bool IsSame(const TexMaterialType &other) const = 0;
  // Converts a freshly copied material.
  virtual void Apply(TexMaterial &material) const {}
};

// The plain type: equal to every plain type; converts nothing.
class TexMaterialTypeNormal : public TexMaterialType {
public:
  bool IsSameAs(const TexMaterialTypeNormal &) const override { return true; }
  bool IsSame(const TexMaterialType &other) const override { return other.IsSameAs(*this); }
};

// The one plain type every key defaults to (built on first use).
TexMaterialType *GetTexMaterialTypeNormal();

class TexMaterialTypeDerived : public TexMaterialType {
public:
  explicit TexMaterialTypeDerived(TexMaterialType *base) : _base(base) {}
  TexMaterialType *GetBase() const { return _base; }

protected:
  Ref<TexMaterialType> _base;
};

// Roads: adds the procedural stages the road shaders expect.
class TexMaterialTypeRoad : public TexMaterialTypeDerived {
public:
  explicit TexMaterialTypeRoad(TexMaterialType *base = GetTexMaterialTypeNormal()) : TexMaterialTypeDerived(base) {}
  bool IsSameAs(const TexMaterialTypeRoad &other) const override;
  bool IsSame(const TexMaterialType &other) const override { return other.IsSameAs(*this); }
  void Apply(TexMaterial &material) const override;
};

// Terrain in model space: the vertices of a terrain mesh are stored relative
// to the mesh's origin (_offset, a world position), so generators taking
// world positions take model positions shifted by the offset. Two types are
// equal when they are of the same class, their offsets are equal as floats
// and their bases are equal (lib/Landscape/terrainMaterialTypes.cpp); a simple-terrain
// or grass type never equals a plain model-space one.
class TexMaterialTypeModelSpace : public TexMaterialTypeDerived {
public:
  TexMaterialTypeModelSpace(TexMaterialType *base, const Vector3P &offset);
  bool IsSameAs(const TexMaterialTypeModelSpace &other) const override;
  bool IsSame(const TexMaterialType &other) const override { return other.IsSameAs(*this); }
  void Apply(TexMaterial &material) const override;
  const Vector3P &GetOffset() const { return _offset; }

protected:
  // The offsets equal component by component and the bases equal.
  bool IsSameOffsetAndBase(const TexMaterialTypeModelSpace &other) const;

  Vector3P _offset;
};

// The far terrain: converted like model space and never reloaded.
class TexMaterialTypeSimpleTerrain : public TexMaterialTypeModelSpace {
public:
  TexMaterialTypeSimpleTerrain(TexMaterialType *base, const Vector3P &offset);
  bool IsSameAs(const TexMaterialTypeModelSpace &other) const override;
  bool IsSameAs(const TexMaterialTypeSimpleTerrain &other) const override;
  bool IsSame(const TexMaterialType &other) const override { return other.IsSameAs(*this); }
  void Apply(TexMaterial &material) const override;
};

// Terrain with grass: the simple-terrain conversion, then the grass shaders.
class TexMaterialTypeGrassTerrain : public TexMaterialTypeModelSpace {
public:
  TexMaterialTypeGrassTerrain(TexMaterialType *base, const Vector3P &offset);
  bool IsSameAs(const TexMaterialTypeModelSpace &other) const override;
  bool IsSameAs(const TexMaterialTypeGrassTerrain &other) const override;
  bool IsSame(const TexMaterialType &other) const override { return other.IsSameAs(*this); }
  void Apply(TexMaterial &material) const override;
};

// The bank key: an interned lower-case name and a type.
struct TexMaterialKey {
  RStringB name;
  Ref<TexMaterialType> type;

  TexMaterialKey() : type(GetTexMaterialTypeNormal()) {}
  explicit TexMaterialKey(const RStringB &name, TexMaterialType *type = GetTexMaterialTypeNormal())
      : name(name), type(type ? type : GetTexMaterialTypeNormal()) {}
  bool operator==(const TexMaterialKey &other) const;
};

// ---- stages and generators ----------------------------------------------------------

// One texture stage.
class TexStageInfo : public SerializeClass {
public:
  TexStageInfo();
  ~TexStageInfo() override;
  TexStageInfo(const TexStageInfo &other);
  TexStageInfo &operator=(const TexStageInfo &other);

  // The stage index comes from the archive context (a MaterialArchiveContext).
  bool IsDefaultValue(ParamArchive &ar) const override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  void LoadDefaultValues(ParamArchive &ar) override;
  // No texture, filter Anizotropic, generator index.
  void SetDefaults(int texGen);
  // One stage record of a binary material record of the given version.
  void SerializeBin(SerializeBinStream &f, int32_t version);

  Ref<Texture> _tex;
  int32_t _filter = TFAnizotropic;
  int32_t _texGen = 0;
};

// One texture coordinate generator.
class TexGenInfo : public SerializeClass {
public:
  bool IsDefaultValue(ParamArchive &ar) const override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  void LoadDefaultValues(ParamArchive &ar) override;
  void SerializeBin(SerializeBinStream &f);
  // The generator's scale of texture area; -1 for sources without one.
  float AreaScale() const;

  int32_t _uvSource = UVTex;
  Matrix4P _uvTransform = MIdentity;
};

// What an archive reading a material carries: the index of the stage read.
struct MaterialArchiveContext {
  int stageIndex = 0;
};

// One shader level.
struct TexMaterialLod {
  float _scale = 1.0f;
  int32_t _pixelShaderID = PSNormal;
  int32_t _vertexShaderID = VSBasic;
};

// ---- the material -------------------------------------------------------------------

class TexMaterial : public RequestableObject, public LinkBidirWithFrameStoreT<FrameStoreTraits> {
  friend class TexMaterialBank;
  friend class TexMaterialTypeRoad;
  friend class TexMaterialTypeModelSpace;
  friend class TexMaterialTypeSimpleTerrain;
  friend class TexMaterialTypeGrassTerrain;

public:
  static constexpr int MaxStages = 15;
  static constexpr int MaxTexGens = 8;
  static constexpr int MaxLods = 1;
  // The stamp of materials that are never reloaded from a file.
  static constexpr uint32_t NeverReload = 2147483647u;
  // The size counted for a material in the bank's unused cache.
  static constexpr int32_t CachedSize = 896;
  // Versions of the binary record.
  static constexpr int32_t RecordVersion = 10;

  // A loaded material with defaults.
  TexMaterial();
  // Empty name, loaded from the class.
  explicit TexMaterial(const ParamEntryPtr &cfg);
  // Init with the key.
  explicit TexMaterial(const TexMaterialKey &key);
  // Reads the binary record; when that fails, Init with the key.
  TexMaterial(const TexMaterialKey &key, SerializeBinStream &f);
  // The derived material of base for the key.
  TexMaterial(const TexMaterialKey &key, TexMaterial *base);
  ~TexMaterial() override;
  TexMaterial(const TexMaterial &) = delete;
  TexMaterial &operator=(const TexMaterial &) = delete;

  // Named materials wait in their bank's unused cache; others are deleted.
  void OnUnused() const override;
  virtual int32_t MemoryUsed() const { return 0; }
  // Loads the material when it is not loaded yet.
  void RequestDone(RequestContext *context, int result) override;
  virtual bool IsRequested() const { return false; }
  // The constant colour and the blend value the material's shader reads:
  // set by code (the sky's overcast blend), or answered by a derived
  // material for itself.
  virtual Color GetCustomColor() const { return _customColor; }
  virtual float GetCustomValue() const { return _customValue; }
  void SetCustomColor(const Color &color) { _customColor = color; }
  void SetCustomValue(float value) { _customValue = value; }
  virtual const Matrix4P *GetUVTransform() const { return nullptr; }

  // ---- loading ----
  void Init(const TexMaterialKey &key);
  void RequestLoad();
  void Load();
  void LoadFromConfig(const ParamEntryPtr &cfg);
  void SetDefaults();
  void Reload(bool force);
  void ReloadFromText(const char *text, int length);
  // The text form through a configuration archive.
  [[nodiscard]] LSError Serialize(ParamArchive &ar);
  // The binary record; false when a loaded record has an unsupported version.
  bool SerializeBin(SerializeBinStream &f);
  // Compares a record with this (banked) material and reports a difference.
  void CheckEmbedded(SerializeBinStream &f, const char *recordSource);

  // ---- use ----
  bool PrepareTextures(const float areaFactors[2], float area, float *quality);
  void PrepareMipmaps(const float areaFactors[2], float area);
  void AutoFilters();
  void CombineLighting(TLMaterial &out, const TLMaterial &object);
  uint32_t VertexComponents();
  bool IsThroughShader();
  void TouchTextures();

  // The texture of a stage named by data: lower-cased, passed through the
  // texture-name hook once and loaded; null for an empty name.
  static Ref<Texture> LoadStageTexture(const char *name);

  // ---- accessors (they load the material first when needed) ----
  const RStringB &GetName() const { return _name; }
  TexMaterialType *GetType() const { return _type; }
  TexMaterialKey GetKey() const { return TexMaterialKey(_name, _type); }
  bool IsLoaded() const { return _loaded; }
  uint32_t GetTimeStamp() const { return _timeStamp; }
  const RString &GetSourceName() const { return _sourceName; }
  void SetSourceName(const RString &name) { _sourceName = name; }

  Texture *GetStageTexture(int stage);
  const TexStageInfo &GetStage(int stage);
  const TexStageInfo &GetStageTI();
  const TexGenInfo &GetTexGen(int index);
  int GetStageCount();  // last stage + 1
  int GetLastStage();
  int GetTexGenCount();
  int32_t GetPixelShaderID(int level = 0);
  int32_t GetVertexShaderID(int level = 0);
  int GetLodCount();
  int32_t GetMainLight();
  int32_t GetFogMode();
  uint32_t GetRenderFlags();
  bool GetRenderFlag(int flag);
  void SetRenderFlag(int flag, bool on);
  uint32_t GetTerrainLayerMask();
  bool AreFiltersResolved() const { return _filtersResolved; }
  TexMaterial *GetNextPass();
  SurfaceInfo *GetSurface();
  const Color &GetEmmisive();
  const Color &GetAmbient();
  const Color &GetDiffuse();
  const Color &GetForcedDiffuse();
  const Color &GetSpecular();
  float GetSpecularPower();
  void SetEmmisive(const Color &c) { _emmisive = c; }
  void SetAmbient(const Color &c) { _ambient = c; }
  void SetDiffuse(const Color &c) { _diffuse = c; }
  void SetForcedDiffuse(const Color &c) { _forcedDiffuse = c; }
  // For materials built by code (preloaded ones): the first level's shaders,
  // the light and fog mode.
  void SetShaders(int32_t pixelShader, int32_t vertexShader);
  void SetMainLight(int32_t light) { _mainLight = light; }
  // Whether a reader has already moved the material to software lighting:
  // materials are shared and load at once, so the change is made only once.
  bool IsSoftwareLit() const { return _softwareLit; }
  void SetSoftwareLit() { _softwareLit = true; }
  // Loads the material when needed and makes texture the texture of the
  // stage (0 .. MaxStages - 1; others are ignored).
  void SetStageTexture(int stage, Texture *texture);
  void SetFogMode(int32_t mode) { _fogMode = mode; }
  void SetSpecular(const Color &c) { _specular = c; }
  void SetSpecularPower(float power) { _specularPower = power; }
  // For materials built or combined by code (terrain): whole stages and
  // generators, one stage's texture, the last stage, the generator count and
  // further render flags. Indices outside the arrays are ignored; counts are
  // clamped to them.
  void SetStage(int stage, const TexStageInfo &info);
  void SetTexGen(int index, const TexGenInfo &info);
  void SetLastStage(int stage);
  void SetTexGenCount(int count);
  void AddRenderFlags(uint32_t flags) { _renderFlags |= flags; }

  // ---- custom data ----
  // What another subsystem attaches to a material (the clutter position
  // maps of a terrain material); the material holds one counted reference.
  class CustomData : public RefCount {};
  CustomData *GetCustomData() const { return _customData; }
  void SetCustomData(CustomData *data) { _customData = data; }

protected:
  void Construct();
  void LoadIfNeeded() {
    if (!_loaded) Load();
  }
  // The steps after every load: texture hints, terrain layers, stage check.
  void TextureHints();
  void TerrainLayerConversion();
  void StageCheck();
  void CopyFrom(TexMaterial &base);
  // Parses the file (or the text when given) and reads it; false on failure.
  bool ReadFile(const char *text, int length);

  RStringB _name;
  Ref<TexMaterialType> _type;
  TexMaterialBank *_bank = nullptr; // the bank whose map or cache holds it
  bool _loaded = false;
  uint32_t _timeStamp = 0;
  RString _sourceName;
  int32_t _mainLight = ML_Sun;
  int32_t _fogMode = FM_Fog;
  uint32_t _renderFlags = 0;
  uint32_t _terrainLayerMask = 0;
  Ref<TexMaterial> _nextPass;
  TexMaterialLod _lod[MaxLods];
  int _lodCount = 1;
  TexStageInfo _stage[MaxStages];
  TexGenInfo _texGen[MaxTexGens];
  TexStageInfo _stageTI;
  bool _filtersResolved = true;
  int _lastStage = 0;
  int _texGenCount = 1;
  Color _customColor{1, 1, 1, 1};
  float _customValue = 0.0f;
  Color _emmisive{0, 0, 0, 1};
  Color _ambient{1, 1, 1, 1};
  Color _diffuse{1, 1, 1, 1};
  Color _forcedDiffuse{0, 0, 0, 0};
  Color _specular{0, 0, 0, 1};
  float _specularPower = 0.0f;
  Ref<SurfaceInfo> _surface;
  bool _embeddedReported = false; // a differing embedded record was reported
  Ref<CustomData> _customData;
  bool _softwareLit = false;
};

// A material whose texture coordinates are shifted by its own offset.
class TexMaterialUVChange : public TexMaterial {
public:
  using TexMaterial::TexMaterial;
  void SetUVOffset(float u, float v);
  const Matrix4P *GetUVTransform() const override { return &_uvOffset; }

private:
  Matrix4P _uvOffset = MIdentity;
};

// ---- the bank -----------------------------------------------------------------------

// All materials by key: the map of materials in use, and the unused cache of
// three age lists from which a material asked for again comes back.
class TexMaterialBank : public MemoryFreeOnDemandHelper {
public:
  TexMaterialBank();
  ~TexMaterialBank() override;
  TexMaterialBank(const TexMaterialBank &) = delete;
  TexMaterialBank &operator=(const TexMaterialBank &) = delete;

  Ref<TexMaterial> New(const TexMaterialKey &key);
  Ref<TexMaterial> New(const char *name) { return New(TexMaterialKey(RStringB(name))); }
  Ref<TexMaterial> NewDerived(TexMaterial *base, TexMaterialType *type);
  Ref<TexMaterial> NewFromRecord(const RStringB &name, SerializeBinStream &f, const char *sourceName);
  // Calls function for every material in use until one answers true.
  void ForEach(const std::function<bool(TexMaterial *)> &function);
  // The same over the unused cache, from the newest age list to the oldest;
  // the materials stay where they are.
  void ForEachUnused(const std::function<bool(TexMaterial *)> &function);
  void ReloadAll();
  bool ReloadFromText(const RStringB &name, const char *text, int length);
  bool Contains(const TexMaterial *material) const;
  // Deletes every material of the unused cache.
  void FlushUnused();
  // The material CfgTextureToMaterial names for the texture, or null.
  Ref<TexMaterial> FindForTexture(const Texture *texture);

  int UsedCount() const { return int(_map.size()); }
  int32_t UnusedCount(int age) const { return _unused.CountUpTo(age); }
  // The age list holding the material, or -1.
  int UnusedListOf(const TexMaterial *material) const;

  // Free on demand.
  uint32_t FreeOneItem() override;
  float Priority() const override { return 0.005f; }
  RString GetDebugName() const override { return RString("Materials"); }
  uint32_t MemoryControlled() const override { return uint32_t(_unused.SizeUpTo(2)); }
  uint32_t MemoryControlledRecent() const override { return uint32_t(_unused.SizeUpTo(1)); }
  void AgeRecent() override { _unused.FrameStep(); }

private:
  friend class TexMaterial;
  TexMaterial *FindUsed(const TexMaterialKey &key) const;
  TexMaterial *TakeUnused(const TexMaterialKey &key);
  void AddUsed(TexMaterial *material);
  void RemoveUsed(TexMaterial *material);
  void StoreUnused(TexMaterial *material);

  // Interned name -> materials of that name in use (the material removes
  // itself when its last reference goes).
  std::unordered_multimap<const void *, TexMaterial *> _map;
  FramedMemoryControlledList<TexMaterial> _unused;
  uint32_t _changes = 0;
};

// The global material bank (built on first use).
TexMaterialBank &GTexMaterialBank();
