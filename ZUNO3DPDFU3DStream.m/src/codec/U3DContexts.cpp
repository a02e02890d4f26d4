#include "U3DContexts.h"

namespace u3d {

namespace {

constexpr uint32_t kInitialCapacity = 16;

}  // namespace

U3DHistogram::U3DHistogram() : counts_(kInitialCapacity, 0), tree_(kInitialCapacity + 1, 0), total_(0) {
  counts_[0] = 1;  // the escape
  total_ = 1;
  Rebuild();
}

void U3DHistogram::Rebuild() {
  const size_t n = counts_.size();
  tree_.assign(n + 1, 0);
  pendingLikeliest_ = 0;
  for (size_t i = 1; i <= n; ++i) {
    tree_[i] = static_cast<uint16_t>(tree_[i] + counts_[i - 1]);
    const size_t up = i + (i & (~i + 1));
    if (up <= n) tree_[up] = static_cast<uint16_t>(tree_[up] + tree_[i]);
  }
}

void U3DHistogram::Grow(uint32_t symbol) {
  size_t capacity = counts_.size();
  while (capacity <= symbol) capacity *= 2;
  counts_.resize(capacity, 0);
  Rebuild();
}

void U3DHistogram::ChooseLikeliest() {
  uint32_t best = 0;
  for (uint32_t s = 1; s < counts_.size(); ++s) {
    if (counts_[s] > counts_[best]) best = s;
  }
  likeliest_ = best;
  likeliestCumulative_ = Cumulative(best);
}

void U3DHistogram::Settle() const {
  if (pendingLikeliest_ == 0) return;
  const size_t n = counts_.size();
  for (size_t i = size_t(likeliest_) + 1; i <= n; i += i & (~i + 1)) {
    tree_[i] = static_cast<uint16_t>(tree_[i] + pendingLikeliest_);
  }
  pendingLikeliest_ = 0;
}

uint32_t U3DHistogram::Cumulative(uint32_t symbol) const {
  Settle();
  size_t i = symbol < counts_.size() ? symbol : counts_.size();
  uint32_t sum = 0;
  for (; i > 0; i &= i - 1) sum += tree_[i];
  return sum;
}

uint32_t U3DHistogram::Find(uint32_t target, uint32_t* cumulative) const {
  Settle();
  // The largest count of leading symbols whose sum stays <= target: that is
  // the symbol target falls in (symbols of count 0 are stepped over).
  // Most values coded are the escape or the smallest value: those two
  // answer from the first tree entries (tree_[1] and tree_[2] sum the
  // counts of symbols 0 and 0..1) without walking the tree.
  if (target < tree_[1]) {
    *cumulative = 0;
    return 0;
  }
  if (target < tree_[2]) {
    *cumulative = tree_[1];
    return 1;
  }
  const size_t n = counts_.size();
  // tree_[n] is the total, above any target: the walk starts below it.
  size_t position = 0;
  uint32_t sum = 0;
  for (size_t step = n >> 1; step > 0; step >>= 1) {  // n is a power of two
    const uint32_t next = sum + tree_[position + step];
    const bool take = next <= target;
    position += take ? step : 0;
    sum = take ? next : sum;
  }
  if (target >= total_) {
    // Unreachable while target < Total(); answer the last symbol to stay in bounds.
    position = n - 1;
    sum = Cumulative(static_cast<uint32_t>(position));
  }
  *cumulative = sum;
  return static_cast<uint32_t>(position);
}

void U3DHistogram::AddOther(uint32_t symbol) {
  if (symbol > kLargestSymbol) return;
  if (total_ >= kHalvingLimit) {
    total_ = 0;
    for (uint16_t& count : counts_) {
      count = static_cast<uint16_t>(count >> 1);
      total_ += count;
    }
    counts_[0] = static_cast<uint16_t>(counts_[0] + 1);
    ++total_;
    Rebuild();
    ChooseLikeliest();
  }
  if (symbol >= counts_.size()) Grow(symbol);
  const uint32_t count = ++counts_[symbol];
  ++total_;
  if (symbol == likeliest_) {
    ++pendingLikeliest_;
    return;
  }
  const size_t n = counts_.size();
  for (size_t i = size_t(symbol) + 1; i <= n; i += i & (~i + 1)) ++tree_[i];
  if (count > counts_[likeliest_]) {
    Settle();
    likeliest_ = symbol;
    likeliestCumulative_ = Cumulative(symbol);
  } else if (symbol < likeliest_) {
    ++likeliestCumulative_;
  }
}

}  // namespace u3d
