#pragma once
// Level streaming: the level references of a binary model that leave their
// level records in the file until a main-thread lock needs them, and the
// load source through which a loaded level reads its geometry and faces
// again after the shape bank dropped them.
#include <atomic>
#include <cstdint>

#include "El/QStream/fileBuffer.hpp"
#include "lib/Shape/shape.hpp"

using IShapeLoadSource = ShapeLoadSource;

// What a streamed level answers without being loaded.
struct LevelSummary {
  int32_t faces = 0;
  PackedColor color{0};
  uint32_t special = 0;
  uint32_t orHints = 0;
  bool hasSubSkeleton = false;
};

// A level reference counted by locks: the first main-thread lock takes the
// level from the shape bank (loading it when needed), the last unlock hands
// it to the bank's list of releasable levels. Locks taken inside the
// engine's command-buffer scope never load; they only count.
class ShapeRefManaged : public ShapeRef, public LinkBidirWithFrameStoreT<FrameStoreTraits> {
public:
  ShapeRefManaged() = default;
  ~ShapeRefManaged() override;

  void Lock() override;
  void Unlock() override;
  bool IsLocked() const override;
  ShapeRefManaged *GetManagedInterface() override { return this; }

  void RequestManagedLoad();
  void ReleaseManagedLoad();
  virtual void Load() = 0;
  virtual void Unload() = 0;
  // The memory of the loaded level the bank counts while it is listed.
  virtual int32_t LoadedMemoryUsed() const = 0;

  int MainLockCount() const { return _locked; }
  // In the shape bank's list of unused levels.
  bool IsListed() const { return IsStored(); }

protected:
  int _locked = 0;
  std::atomic<int> _lockedCB{0};
};

// A level of a binary model file that stays on disk until it is needed.
class ShapeRefLoadable : public ShapeRefManaged {
public:
  // range: the level record's bytes; summary read from the file's directory.
  ShapeRefLoadable(IFileBuffer *range, LODShape *model, int level, const LevelSummary &summary, int32_t version,
                   bool lzo);
  ~ShapeRefLoadable() override;

  int NFaces() const override { return _summary.faces; }
  uint32_t Special() const override { return _summary.special; }
  uint32_t GetOrHints() const override { return _summary.orHints; }
  PackedColor &GetColor(PackedColor &color) const override {
    color = _summary.color;
    return color;
  }
  bool HasBones() const override { return _summary.hasSubSkeleton; }
  bool IsLoaded() const override { return _shape != nullptr; }
  // Asks the file for the record and lets the load handlers see the
  // proxies; with immediate the level is loaded and listed as releasable.
  bool Request(bool immediate) override;
  void Load() override;
  void Unload() override;
  int32_t LoadedMemoryUsed() const override;

private:
  Ref<IFileBuffer> _range;
  int32_t _version;
  bool _lzo;
  LODShape *_model; // not counted: the model owns this reference
  int _level;
  LevelSummary _summary;
};

// Reads a loaded level's geometry block and faces from two ranges of the
// model file.
class ShapeLoadSourceQFStreamB : public ShapeLoadSource {
public:
  ShapeLoadSourceQFStreamB(IFileBuffer *geometry, IFileBuffer *faces, const LODShape *model, int32_t version, bool lzo)
      : _geometry(geometry), _faces(faces), _model(model), _version(version), _lzo(lzo) {}
  bool LoadGeometry(Shape &shape) override;
  bool Request(Shape &shape) override;
  RString GetName() const override;
  Skeleton *GetSkeleton() const override;

private:
  Ref<IFileBuffer> _geometry;
  Ref<IFileBuffer> _faces;
  const LODShape *_model;
  int32_t _version;
  bool _lzo;
};
