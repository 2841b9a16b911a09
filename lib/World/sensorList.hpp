#pragma once
// The world's sensor matrix: how well each AI person (a sensor, one row)
// sees each entity that can be a target (one column). Every row with a
// sensor holds one cell per column with the last measured visibility, when
// it was measured, when the target was last seen, and where both stood then.
// The landscape's line-of-sight test runs only when enough changed since the
// last measurement or a caller wants fresher data; a time-sliced update walks
// the cells in a cycle inside the visibility category of the frame budget.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Objects/object.hpp"

class EntityAI;
class Person;

using SensorRowID = int32_t;
using SensorColID = int32_t;

// Where one party of a cell stood at its last evaluation: the position and
// four values an entity kind may use for other state that affects how well
// it is seen (a person keeps its two posture values in the first two).
struct SensorPos {
  Vector3P pos{0, 0, 0};
  float optional[4] = {0, 0, 0, 0};
  // How much changed since the stored record: the distance moved and the
  // absolute change of each optional value (a person's posture).
  float ChangeFrom(const SensorPos &stored) const;
};

// One pair of the matrix. A plain record: the update walks many of them.
struct SensorCell {
  // lastVisible of a target never seen, and time of a cell never evaluated.
  static constexpr int16_t NeverVisible = -32767;
  static constexpr int16_t MaxVisible = 32767;
  static constexpr int32_t NeverTime = -2147483647;
  // A cell not seen for longer than this is not saved.
  static constexpr int32_t ObsoleteMs = 120000;
  // The archive version from which a missing "lastVisible" means never.
  static constexpr int32_t NeverDefaultVersion = 12;

  uint8_t vis8 = 0;
  int16_t lastVisible = NeverVisible;
  int32_t time = NeverTime;
  SensorPos rowPos;
  SensorPos colPos;

  // ms / 1000 toward zero, clamped to -32767..32767.
  void SetLastVisible(int32_t ms);
  // v x 255 truncated, clamped to 0..255 (not a number gives 0).
  void SetVisibility(float v);
  float GetVisibility() const { return vis8 * (1.0f / 255.0f); }
  // When the target was last seen (ms): never for a never-seen cell; now
  // for a cell never evaluated or whose target was seen at its last
  // evaluation; else the stored second.
  int32_t LastVisibleTime() const;
  // Not seen for more than 120 s.
  bool IsObsolete() const;
  // "%.2f (%.1fs, lv %.1fs, %.1fs)": visibility, age of the evaluation, of
  // the stored last-seen second and of LastVisibleTime.
  RString GetDebugText() const;
  // One "Vis" item: "lastVisible", "vis8", "time", "rowPos", "colPos" and
  // their optional values. Loaded fields are clamped to their widths.
  [[nodiscard]] LSError Serialize(ParamArchive &ar);
  // The cell a missing item loads as: invisible, never seen (32767 in
  // archives older than version 12), evaluated now, positions zero.
  static SensorCell Missing(int32_t version);
};

// What the update's common path (nothing moved enough, no test) reads of a
// cell is kept beside the cells of a row, in arrays of one lane per cell
// (padded to whole groups of SensorHotLanes), so a pass need not touch each
// 64-byte cell and can decide four cells at once: when the cell was
// evaluated, and the generations of the row's and of the column's position
// record that its rowPos and colPos are exact copies of (0: not known to be
// a copy), the row's in the low and the column's in the high 16 bits.
constexpr int SensorHotLanes = 4;

// A target column; free while its link is null. The link holds an AI
// entity only (a loaded one of another class reads null).
struct SensorCol {
  SoftLink<Object> _vehicle;
  EntityAI *GetTarget() const;
  [[nodiscard]] LSError Serialize(ParamArchive &ar);
  // The target's record as last gathered, and its generation (0: none yet);
  // a new record takes the next generation.
  SensorPos _hotRecord;
  uint16_t _hotGen = 0;
};

// A sensor row; free while its link is null. The link holds a person only;
// the cells are indexed by column.
struct SensorRow {
  SoftLink<Object> _vehicle;
  AutoArray<SensorCell> _info;
  Person *GetSensor() const;
  // The cells' hot summaries (evaluation times and generations), one lane
  // per cell while not stale, the lanes past the cells unknown; stale after
  // any change of the cells that did not update them, until the next update
  // walk starts them anew. The sensor's record as last gathered and its
  // generation, as for a column.
  AutoArray<int32_t> _hotTime;
  AutoArray<uint32_t> _hotGens;
  // Of the same lanes, the squared distance of the cell's two stored
  // positions as an evaluation works it out; it holds while the
  // generations do.
  AutoArray<float> _hotDistance2;
  SensorPos _hotRecord;
  uint16_t _hotGen = 0;
  bool _hotStale = true;
};

class SensorList : public SerializeClass {
public:
  // The visibility category of the global frame budget.
  static constexpr int BudgetCategory = 5;
  // A pair whose cost exceeds this is settled without a test.
  static constexpr float NoTestCost = 100000.0f;
  // The cost of a pair that never needs a test.
  static constexpr float NeverCost = 1e10f;
  // A visibility above this counts as seen.
  static constexpr float SeenLimit = 0.02f;

  SensorList() = default;
  ~SensorList() override;
  SensorList(const SensorList &) = delete;
  SensorList &operator=(const SensorList &) = delete;

  // The person's row: a freed one first, else a new one; -1 (and a log
  // line) for a dead or destroyed person.
  SensorRowID AddSensor(Person *person);
  // The entity's column: a freed one first (its cells reset in every row
  // with a sensor), else a new one.
  SensorColID AddTarget(EntityAI *entity);
  void RemoveSensor(Person *person);
  void RemoveTarget(EntityAI *entity);
  void ClearRow(int row);
  void ClearCol(int col);
  // The sensor's visibility of the target (0..1), measured again when the
  // cell is older than maxAge seconds or never evaluated; the largest float
  // never forces.
  float GetVisibility(Person *sensor, EntityAI *target, float maxAge);
  // When the sensor last saw the target (ms); now when either has no id in
  // range.
  int32_t GetLastVisibleTime(const Person *sensor, const EntityAI *target) const;
  // Evaluates one cell; 1 when a line-of-sight test ran.
  int UpdateCell(int row, int col, bool force);
  // Range, sensor, brain and cargo checks, then UpdateCell without force.
  int UpdateCellChecked(int row, int col);
  int UpdateRow(int row);
  int UpdateCol(int col);
  int UpdateAll();
  // How often every cell was updated at once (UpdateAll).
  int GetFullUpdates() const { return _fullUpdates; }
  // One frame's share of the cyclic walk over every cell.
  void Update();
  // Frees the columns of targets that left the landscape and the rows of
  // destroyed sensors without a brain.
  void Cleanup();
  int FindRow(const Object *object) const;
  int FindCol(const Object *object) const;
  RString GetCellDebugText(const Person *sensor, const EntityAI *target) const;
  void Clear();
  // "Cols", "Rows", "lastUpdateCellRow", "lastUpdateCellCol". Every loaded
  // row holds one cell per column.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // The cost of a test of the pair and the visibility that settles it
  // without one.
  static float VisibilityUpdateCost(EntityAI *sensor, EntityAI *target, float &direct);

  int GetRowCount() const { return _rows.Size(); }
  int GetColCount() const { return _cols.Size(); }
  const SensorRow &GetRow(int row) const { return _rows[row]; }
  const SensorCol &GetCol(int col) const { return _cols[col]; }
  // A cell to change: its row's hot summaries are started anew by the next
  // update walk.
  SensorCell &Cell(int row, int col) {
    _rows[row]._hotStale = true;
    return _rows[row]._info[col];
  }
  SensorRowID GetCursorRow() const { return _lastUpdateCellRow; }
  SensorColID GetCursorCol() const { return _lastUpdateCellCol; }
  void SetCursor(SensorRowID row, SensorColID col) {
    _lastUpdateCellRow = row;
    _lastUpdateCellCol = col;
  }

  // What Update asks of the budget for "time left"; the global budget's
  // remaining time of the open scope unless a test installed its own.
  using TimeLeftFunction = float (*)(void *context);
  static void SetTimeLeftHook(TimeLeftFunction function, void *context);

private:
  int _fullUpdates = 0;
  struct SensorFacts;
  struct TargetFacts;
  // The sensing entity of a row with a sensor that has a commander brain;
  // false for any other row.
  bool SensorFor(int row, SensorFacts &facts) const;
  static float Cost(const SensorFacts &s, const TargetFacts &t, float distance2, float &direct);
  // Cost in two steps: the part that does not depend on the distance
  // (whole when it is the answer; closeEnemy for the near discount;
  // sensorArmed when it asked whether the sensor is armed), then the
  // distance's factors.
  struct BaseCostFacts {
    bool whole = false, closeEnemy = false, sensorArmed = false;
  };
  static float BaseCost(const SensorFacts &s, const TargetFacts &t, float &direct, BaseCostFacts &facts);
  static float DistanceCost(float cost, bool closeEnemy, float distance2);
  // One cell's evaluation from the facts of both sides; 1 when a
  // line-of-sight test ran.
  static int Evaluate(SensorCell &cell, const SensorFacts &s, const TargetFacts &t, bool force, int32_t now);
  // What the update keeps of each column during one call, and the same in
  // lanes for the decision of a whole row.
  struct WalkColumn;
  struct WalkLanes;
  // Sets all bits of quiet[c] for each cell c < known of the row that
  // Evaluate without force would leave as it is, judged from the row's hot
  // summaries and the column lanes, and clears the others (lanes up to the
  // next whole group are written); a cell not marked is evaluated, which is
  // always right. Only for a row whose sensor is as its record: its change
  // from the record is 0. True when every cell c < known was marked.
  static bool MarkQuiet(const WalkLanes &lanes, const SensorRow &entry, uint32_t rowGen, int32_t now, int known,
                        int32_t *quiet);
  // The brain and cargo rules of the update of a row; false when the row
  // was cleared.
  bool RowReady(int row);
  // The row's and column's records as gathered now: a record that differs
  // from the stored one takes the next generation.
  void SyncRowRecord(int row, const SensorPos &record);
  void SyncColRecord(int col, const SensorPos &record);
  // A column as the update meets it: whether it holds a link, its target's
  // facts (gathered once a call), the record's generation and the target's
  // change from that record.
  void MeetColumn(int col, int8_t &linked, int8_t &gathered, uint16_t &gen, float &change, TargetFacts &facts);
  // Starts a stale row's hot summaries anew (all unknown) and sizes them to
  // the row's cells.
  static void PrepareHot(SensorRow &row);
  // The cell's hot summary after the cell was evaluated.
  void RefreshHot(int row, int col);

  AutoArray<SensorCol> _cols;
  AutoArray<SensorRow> _rows;
  SensorRowID _lastUpdateCellRow = 0;
  SensorColID _lastUpdateCellCol = 0;
};
