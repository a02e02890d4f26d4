#include "ZUNO3DPDFPieceDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "ZUNOMemoryManager.h"
#include "ZUNOUsableProcessors.h"

namespace zuno3dpdf {

namespace {

constexpr int kWindowBits = 15;
constexpr uInt kWindow = 1u << kWindowBits;
constexpr int kMemoryLevel = 8;
// A sync flush adds an empty stored block (at most 5 bytes) to what zlib's
// bound allows for a finished stream; the rest is margin.
constexpr uint64_t kPieceSlack = 16;
// Compressed pieces waiting for their turn, beyond one per thread: enough to
// keep every thread busy while the sink writes, few enough to keep memory low.
constexpr unsigned kSpareSlots = 2;

uint32_t PieceCount(uint32_t size) { return size == 0 ? 1 : (size - 1) / kDeflatePiece + 1; }

uint32_t PieceBegin(uint32_t index) { return index * kDeflatePiece; }

uint32_t PieceLength(uint32_t size, uint32_t index) {
  return std::min<uint32_t>(kDeflatePiece, size - PieceBegin(index));
}

size_t SlotCapacity(uint32_t size) {
  return static_cast<size_t>(compressBound(std::min<uint32_t>(size, kDeflatePiece)) + kPieceSlack);
}

// The two bytes zlib opens a stream with for a 32 KiB window, no dictionary.
void StreamHeader(int level, unsigned char* header) {
  if (level == Z_DEFAULT_COMPRESSION) level = 6;
  const unsigned speed = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned value = ((Z_DEFLATED + ((kWindowBits - 8) << 4)) << 8) | (speed << 6);
  value += 31 - value % 31;
  header[0] = static_cast<unsigned char>(value >> 8);
  header[1] = static_cast<unsigned char>(value & 0xFF);
}

// A raw deflate stream, reused from piece to piece.
class PieceCompressor {
 public:
  PieceCompressor() { memset(&stream_, 0, sizeof(stream_)); }
  ~PieceCompressor() {
    if (started_) deflateEnd(&stream_);
  }
  PieceCompressor(const PieceCompressor&) = delete;
  PieceCompressor& operator=(const PieceCompressor&) = delete;

  bool Start(int level) {
    started_ = deflateInit2(&stream_, level, Z_DEFLATED, -kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    return started_;
  }

  // Compresses piece `index` of the model into `out` (`capacity` bytes);
  // false when zlib did not get through it.
  // `check` is the Adler-32 of the piece's model bytes.
  bool Compress(const unsigned char* data, uint32_t size, uint32_t index, unsigned char* out, size_t capacity,
                size_t& length, uLong& check) {
    if (deflateReset(&stream_) != Z_OK) return false;
    const uint32_t begin = PieceBegin(index);
    const uint32_t count = PieceLength(size, index);
    if (begin > 0) {
      const uInt primer = std::min<uInt>(begin, kWindow);
      if (deflateSetDictionary(&stream_, data + begin - primer, primer) != Z_OK) return false;
    }
    const bool last = begin + count == size;
    stream_.next_in = const_cast<Bytef*>(data + begin);
    stream_.avail_in = count;
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(capacity);
    const int status = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
    // Room to spare after a sync flush means the flush is complete.
    const bool done = last ? status == Z_STREAM_END : status == Z_OK && stream_.avail_out > 0;
    if (!done || stream_.avail_in != 0) return false;
    length = capacity - stream_.avail_out;
    check = adler32(adler32(0L, Z_NULL, 0), data + begin, count);
    return true;
  }

 private:
  z_stream stream_;
  bool started_ = false;
};

// A compressed piece waiting for the sink.
struct Slot {
  ZUNOScopedBlock bytes;
  size_t length = 0;
  uLong check = 0;
  bool ready = false;
};

// The pieces of one stream, compressed by worker threads while the calling
// thread hands them to the sink in order. Piece i goes to slot i % slots, and
// is taken only once piece i - slots has been handed on.
class PieceQueue {
 public:
  PieceQueue(const unsigned char* data, uint32_t size, int level, std::vector<Slot>& slots)
      : data_(data), size_(size), level_(level), pieces_(PieceCount(size)), slots_(slots) {}

  void Work() {
    PieceCompressor compressor;
    const bool started = compressor.Start(level_);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      taken_.wait(lock, [this] { return failed_ || next_ >= pieces_ || next_ < handed_ + slots_.size(); });
      if (failed_ || next_ >= pieces_) return;
      const uint32_t index = next_++;
      Slot& slot = slots_[index % slots_.size()];
      lock.unlock();
      size_t length = 0;
      uLong check = 0;
      const bool ok = started && compressor.Compress(data_, size_, index, slot.bytes.As<unsigned char>(),
                                                     SlotCapacity(size_), length, check);
      lock.lock();
      slot.length = length;
      slot.check = check;
      slot.ready = ok;
      if (!ok) failed_ = true;
      done_.notify_all();
    }
  }

  // Hands piece `index` to `sink` once it is compressed, adding its bytes to
  // the stream's `check`; false on any failure.
  bool HandOn(uint32_t index, const DeflateSink& sink, uLong& check) {
    Slot& slot = slots_[index % slots_.size()];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [&] { return failed_ || slot.ready; });
      if (failed_) return false;
    }
    check = adler32_combine(check, slot.check, PieceLength(size_, index));
    const bool ok = sink(slot.bytes.As<unsigned char>(), slot.length);
    std::lock_guard<std::mutex> lock(mutex_);
    slot.ready = false;
    handed_ = index + 1;
    if (!ok) failed_ = true;
    taken_.notify_all();
    return ok;
  }

  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
    taken_.notify_all();
  }

 private:
  const unsigned char* data_;
  const uint32_t size_;
  const int level_;
  const uint32_t pieces_;
  std::vector<Slot>& slots_;
  std::mutex mutex_;
  std::condition_variable taken_, done_;
  uint32_t next_ = 0, handed_ = 0;
  bool failed_ = false;
};

// Starts up to `count` threads running `queue`; fewer when the system has no
// more to give. Joins them all when it goes.
class Workers {
 public:
  Workers(PieceQueue& queue, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      try {
        threads_.emplace_back([&queue] { queue.Work(); });
      } catch (...) {
        break;
      }
    }
  }
  ~Workers() {
    for (std::thread& thread : threads_) thread.join();
  }
  size_t Count() const { return threads_.size(); }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace

uint64_t PieceDeflateBound(uint32_t size) {
  return compressBound(size) + static_cast<uint64_t>(PieceCount(size)) * kPieceSlack;
}

ZUNOResult DeflateInPieces(const unsigned char* data, uint32_t size, int level, unsigned threads,
                           const DeflateSink& sink) {
  // The level is tried before a byte goes out.
  PieceCompressor own;
  if (!own.Start(level)) return ZUNO_FAILURE;
  const uint32_t pieces = PieceCount(size);
  if (threads == 0) threads = ZUNOUsableProcessors();
  threads = std::min<uint32_t>(threads, pieces);

  const size_t slotCount = threads > 1 ? threads + kSpareSlots : 1;
  std::vector<Slot> slots(std::min<size_t>(slotCount, pieces));
  for (Slot& slot : slots) {
    slot.bytes = ZUNOScopedBlock(SlotCapacity(size));
    if (slot.bytes.Get() == nullptr) return ZUNO_FAILURE;
  }

  unsigned char header[2];
  StreamHeader(level, header);
  if (!sink(header, sizeof(header))) return ZUNO_FAILURE;

  uLong check = adler32(0L, Z_NULL, 0);
  bool ok = true;
  bool handedOn = false;
  if (threads > 1) {
    PieceQueue queue(data, size, level, slots);
    Workers workers(queue, threads);
    // With no thread to be had, the calling thread does it all below.
    if (workers.Count() > 0) {
      for (uint32_t index = 0; index < pieces && ok; ++index) ok = queue.HandOn(index, sink, check);
      queue.Stop();
      handedOn = true;
    }
  }
  if (!handedOn) {
    Slot& slot = slots[0];
    for (uint32_t index = 0; index < pieces && ok; ++index) {
      ok = own.Compress(data, size, index, slot.bytes.As<unsigned char>(), SlotCapacity(size), slot.length,
                        slot.check) &&
           sink(slot.bytes.As<unsigned char>(), slot.length);
      if (ok) check = adler32_combine(check, slot.check, PieceLength(size, index));
    }
  }
  if (!ok) return ZUNO_FAILURE;
  const unsigned char trailer[4] = {static_cast<unsigned char>(check >> 24), static_cast<unsigned char>(check >> 16),
                                    static_cast<unsigned char>(check >> 8), static_cast<unsigned char>(check)};
  if (!sink(trailer, sizeof(trailer))) return ZUNO_FAILURE;
  return ZUNO_SUCCESS;
}

}  // namespace zuno3dpdf
