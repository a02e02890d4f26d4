#ifndef ZUNO_U3D_FACE_ROW_TABLE_H
#define ZUNO_U3D_FACE_ROW_TABLE_H

#include <cstdint>
#include <utility>
#include <vector>

namespace u3d {

// Per position, a list of face numbers. Each position has a row of one
// cache line, which holds its faces while they are few (nearly always); a
// row that outgrows it moves to a list of its own. No allocation per
// position, and one memory line per look-up. The order within a list is the
// owner's business: the table only stores.
class U3DFaceRowTable {
 public:
  static constexpr uint32_t kInline = 15;
  struct alignas(64) Row {
    uint32_t size = 0;  // kSpilled set: items[0] is the list in spilled_
    uint32_t items[kInline];
  };

  std::vector<Row>& Rows() { return rows_; }
  const std::vector<Row>& Rows() const { return rows_; }
  void Clear() {
    rows_.clear();
    spilled_.clear();
  }

  static bool Spilled(const Row& row) { return (row.size & kSpilled) != 0; }
  std::vector<uint32_t>& List(const Row& row) { return spilled_[row.items[0]]; }
  const std::vector<uint32_t>& List(const Row& row) const { return spilled_[row.items[0]]; }

  const uint32_t* Data(uint32_t p) const {
    const Row& row = rows_[p];
    return Spilled(row) ? List(row).data() : row.items;
  }
  uint32_t Size(uint32_t p) const {
    const Row& row = rows_[p];
    return Spilled(row) ? static_cast<uint32_t>(List(row).size()) : row.size;
  }

  // The row's faces move to `list`, a list of their own, from now on.
  void Spill(Row& row, std::vector<uint32_t> list) {
    row.items[0] = static_cast<uint32_t>(spilled_.size());
    row.size = kSpilled;
    spilled_.push_back(std::move(list));
  }

  // Empties the row, and gives back the memory of its own list.
  void Empty(uint32_t p) {
    Row& row = rows_[p];
    if (Spilled(row)) std::vector<uint32_t>().swap(List(row));
    row.size = 0;
  }

 private:
  static constexpr uint32_t kSpilled = 0x80000000u;
  std::vector<Row> rows_;
  std::vector<std::vector<uint32_t>> spilled_;
};

}  // namespace u3d

#endif
