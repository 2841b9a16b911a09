#pragma once
// What the cloudlets of one configuration class share: the colour table
// that gives a cloudlet its colour over its life (CloudletTTable) and the
// cloudlet type made from the class (CloudletType). The bank of cloudlet
// types keeps weak links only: a type lives while an emitter or a cloudlet
// holds it. Also the mapping of cloudlet shape names through
// "CfgCloudletShapes".
#include "El/Math/color.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"

// A colour table: rows {maxT, colour} in the order read. The lookup expects
// maxT ascending and enforces no order.
class CloudletTTable : public RefCount {
public:
  struct Row {
    float maxT = 0;
    Color color{1, 1, 1, 1};
  };

  // Appends a row.
  void Add(float maxT, const Color &color) { _rows.Add(Row{maxT, color}); }
  // White for an empty table; the first colour up to the first maxT, the
  // last past the last one, and between two rows the linear blend. Inline:
  // every cloudlet asks once a step, and a call returning the colour in two
  // registers costs more than the blend.
  Color GetColor(float time) const {
    const int n = _rows.Size();
    if (n == 0) return Color(1, 1, 1, 1);
    const Row *rows = _rows.Data();
    if (time <= rows[0].maxT) return rows[0].color;
    for (int i = 1; i < n; ++i) {
      if (time > rows[i].maxT) continue;
      const Row &from = rows[i - 1], &to = rows[i];
      const float factor = (time - from.maxT) / (to.maxT - from.maxT);
      return from.color * (1.0f - factor) + to.color * factor;
    }
    return rows[n - 1].color;
  }
  int Size() const { return _rows.Size(); }
  const Row &Get(int i) const { return _rows[i]; }

private:
  AutoArray<Row> _rows;
};

// The type of the cloudlets of a configuration class: the class it was
// made from (with a counted handle of the file that owns it) and its colour
// table.
class CloudletType : public RemoveLLinks {
public:
  // Reads the class's "Table": one row per entry (each a class with "maxT"
  // and a four-item "color"); without a class the table stays empty.
  CloudletType(const ParamClassPtr &file, const ParamClass *cls);
  ~CloudletType() override;

  CloudletTTable *GetTable() const { return _table; }
  // The file and class the type was made from.
  void GetSource(ParamClassPtr &file, const ParamClass *&cls) const {
    file = _file;
    cls = _class;
  }
  const ParamClass *GetClass() const { return _class; }

private:
  ParamClassPtr _file;
  const ParamClass *_class;
  Ref<CloudletTTable> _table;
};

// The shared cloudlet types, found by their configuration class.
class CloudletTypeBank {
public:
  // The type of the class (the same while someone holds it), made when
  // there is none; a new type takes the first slot whose link reads null.
  // A null class gives the type of an empty table.
  Ref<CloudletType> New(const ParamClassPtr &file, const ParamClass *cls);
  int Size() const { return _types.Size(); }
  // The type of a slot; null once the type has gone.
  CloudletType *Get(int i) const { return _types[i].GetLink(); }

private:
  AutoArray<LLink<CloudletType>> _types;
};
CloudletTypeBank &CloudletTypes();

// The model name a cloudlet shape name stands for: the value of the entry
// of that name in "CfgCloudletShapes", else the name unchanged.
RString CloudletShapeName(const char *name);
