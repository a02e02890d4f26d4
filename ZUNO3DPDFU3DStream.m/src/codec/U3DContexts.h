#ifndef ZUNO_U3D_CONTEXTS_H
#define ZUNO_U3D_CONTEXTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Context numbers accepted by the compressed reads and writes of U3DBitWriter
// and U3DBitReader:
//   0                         byte context, the value goes uncompressed
//   1 .. kStaticBase          adaptive histogram, one per number and block
//   kStaticBase + n (n >= 1)  n equally likely values 0 .. n-1
//   kUncompressedLimit and up the value goes uncompressed
namespace u3d {

constexpr uint32_t kStaticBase = 0x400;
constexpr uint32_t kUncompressedLimit = 0x43FF;
// Context of the face shading ids of a base mesh.
constexpr uint32_t kShadingIdContext = 1;

// The context of an index into an array of `count` entries.
inline uint32_t IndexContext(uint32_t count) {
  return count >= kUncompressedLimit - kStaticBase ? kUncompressedLimit : kStaticBase + count;
}

inline bool IsDynamicContext(uint32_t context) {
  return context >= 1 && context <= kStaticBase;
}
inline bool IsStaticContext(uint32_t context) {
  return context > kStaticBase && context < kUncompressedLimit;
}

// Adaptive symbol counts of one dynamic context. Symbol 0 is the escape.
// Counts are halved once the total reaches kHalvingLimit, so they stay small
// (every count and running sum fits 16 bits). Beside the counts a binary
// indexed tree keeps their running sums, so Cumulative, Find and Add take
// time logarithmic in the number of symbols seen (contexts of quantised
// values hold thousands). Most contexts code one symbol nearly all the time:
// the likeliest symbol and its running sum are kept at hand for the coder to
// try first, and its additions reach the tree only when the tree is read.
class U3DHistogram {
 public:
  static constexpr uint32_t kHalvingLimit = 0x1FFF;
  static constexpr uint32_t kLargestSymbol = 0xFFFF;

  U3DHistogram();

  uint32_t Total() const { return total_; }
  uint32_t Count(uint32_t symbol) const {
    return symbol < counts_.size() ? counts_[symbol] : 0;
  }
  // Sum of the counts of every symbol below `symbol`.
  uint32_t Cumulative(uint32_t symbol) const;
  // The symbol s with Cumulative(s) <= target < Cumulative(s) + Count(s);
  // target must be below Total(). Sets *cumulative to Cumulative(s).
  uint32_t Find(uint32_t target, uint32_t* cumulative) const;
  // Counts one more `symbol`; symbols above kLargestSymbol are ignored.
  void Add(uint32_t symbol);

  // A symbol of the largest count (its count is at least 1), its count and
  // the sum of the counts below it.
  uint32_t Likeliest() const { return likeliest_; }
  uint32_t LikeliestCount() const { return counts_[likeliest_]; }
  uint32_t LikeliestCumulative() const { return likeliestCumulative_; }
  // Counts `n` more of the likeliest symbol, as n calls of Add would when
  // the total stays below kHalvingLimit until the last of them.
  void AddLikeliest(uint32_t n) {
    counts_[likeliest_] = static_cast<uint16_t>(counts_[likeliest_] + n);
    total_ += n;
    pendingLikeliest_ += n;
  }

 private:
  // Add for any symbol but the likeliest, or one that needs a halving first.
  void AddOther(uint32_t symbol);
  // Makes room for `symbol` (the capacity stays a power of two).
  void Grow(uint32_t symbol);
  void Rebuild();
  // Finds the likeliest symbol again after the counts changed wholesale.
  void ChooseLikeliest();
  // Brings the tree up to date with the likeliest symbol's additions.
  void Settle() const;

  std::vector<uint16_t> counts_;  // capacity entries, zero beyond the symbols seen
  // 1-based: tree_[i] sums counts_ (i - lowbit(i), i], short by
  // pendingLikeliest_ counts of the likeliest symbol where it covers it.
  mutable std::vector<uint16_t> tree_;
  mutable uint32_t pendingLikeliest_ = 0;
  uint32_t total_;
  uint32_t likeliest_ = 0;
  uint32_t likeliestCumulative_ = 0;
};

inline void U3DHistogram::Add(uint32_t symbol) {
  if (symbol == likeliest_ && total_ < kHalvingLimit) {
    ++counts_[symbol];
    ++total_;
    ++pendingLikeliest_;
    return;
  }
  AddOther(symbol);
}

// The dynamic contexts of one block, created on first use and kept side by
// side in one array; a table maps each context number to its histogram.
class U3DContextSet {
 public:
  U3DContextSet() : slots_(kStaticBase + 1, 0) {}
  // `context` is dynamic (1 .. kStaticBase). The reference stays valid until
  // the next Get of a context not used before.
  U3DHistogram& Get(uint32_t context) {
    uint16_t slot = slots_[context];
    if (slot == 0) slot = Create(context);
    return histograms_[slot - 1];
  }

 private:
  uint16_t Create(uint32_t context) {
    histograms_.emplace_back();
    slots_[context] = static_cast<uint16_t>(histograms_.size());
    return slots_[context];
  }

  std::vector<uint16_t> slots_;  // 1 + index into histograms_, 0 when unused
  std::vector<U3DHistogram> histograms_;
};

}  // namespace u3d

#endif
