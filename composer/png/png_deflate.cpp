#include "composer/png/png_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

#include "composer/base/byte_order.h"
#include "composer/base/out_of_memory.h"
#include "composer/base/thread_budget.h"
#include "composer/png/png_filter.h"

namespace glyphstrip {
namespace {

// Raw bytes a piece covers, in whole rows: 8 pieces for a 1024² strip. Pieces
// of 1 MiB made the 4096² strip's pieces join, and be compressed again, more
// often: 15.3 s of processor time against 13.3 s.
constexpr std::size_t kPieceRawBytes = std::size_t{2} << 20;
constexpr std::size_t kWindowBytes = 32768;
constexpr int kWholeLevel = 6;
constexpr int kPieceLevel = 7;
// Pillow's settings: the filtered strategy and the larger symbol buffer.
constexpr int kMemLevel = 9;
constexpr std::size_t kOutputBytes = std::size_t{256} << 10;
// The 4096² bench strip took 3.1 s with 8 helpers, 2.6 s with 12, and no
// less with 14, on 15 cores.
constexpr int kMaxHelpers = 12;

class TDeflater {
 public:
  explicit TDeflater(int level) {
    if (deflateInit2(&z_, level, Z_DEFLATED, -15, kMemLevel, Z_FILTERED) != Z_OK)
      RaiseOutOfMemory();
  }
  ~TDeflater() { deflateEnd(&z_); }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;
  z_stream& Stream() { return z_; }

 private:
  z_stream z_{};
};

// Raw rows read at once for the filter.
constexpr std::size_t kRawBlockBytes = std::size_t{256} << 10;

// Per-thread buffers: the raw rows read, the row above them, the filtered
// rows and the compressed output; and the thread's reader of the rows.
struct TScratch {
  std::vector<std::uint8_t> raw;
  std::vector<std::uint8_t> prior;
  std::vector<std::uint8_t> filtered;
  std::vector<std::uint8_t> output;
  std::unique_ptr<TPngRowReader> reader;
};

struct TImageRows {
  std::int32_t height;
  std::size_t row_bytes;
  const TPngRowSource& source;

  std::size_t FilteredRowBytes() const { return row_bytes + 1; }
  std::int32_t RowsPerPiece() const {
    return static_cast<std::int32_t>(std::max<std::size_t>(1, kPieceRawBytes / FilteredRowBytes()));
  }
  std::int32_t RowsPerFilterBlock() const {
    return static_cast<std::int32_t>(std::max<std::size_t>(1, kRawBlockBytes / FilteredRowBytes()));
  }
};

// The filtered rows [from, to) into scratch.filtered, replacing what it held.
void FilterRows(const TImageRows& image, std::int32_t from, std::int32_t to, TScratch& s) {
  if (!s.reader) s.reader = image.source();
  const std::size_t row_bytes = image.row_bytes;
  s.prior.assign(row_bytes, 0);
  if (from > 0) s.reader->Read(from - 1, 1, s.prior.data());
  s.filtered.resize(static_cast<std::size_t>(to - from) * image.FilteredRowBytes());
  std::uint8_t* out = s.filtered.data();
  const auto block =
      static_cast<std::int32_t>(std::max<std::size_t>(1, kRawBlockBytes / row_bytes));
  for (std::int32_t y = from; y < to; y += block) {
    const std::int32_t count = std::min(block, to - y);
    s.raw.resize(static_cast<std::size_t>(count) * row_bytes);
    s.reader->Read(y, count, s.raw.data());
    const std::uint8_t* prior = s.prior.data();
    for (std::int32_t k = 0; k < count; ++k, out += image.FilteredRowBytes()) {
      const std::uint8_t* row = s.raw.data() + static_cast<std::size_t>(k) * row_bytes;
      FilterRgbaRow(row, prior, row_bytes, out);
      prior = row;
    }
    std::copy_n(prior, row_bytes, s.prior.data());
  }
}

// Rows [first, last) as deflate data that continues the stream after row
// first − 1: the 32 KiB before are its dictionary, and it ends with a sync
// flush, or with the final block when `final`. Returns the Adler-32 of the
// filtered rows.
uLong CompressRows(const TImageRows& image, std::int32_t first, std::int32_t last, int level,
                   bool final, TScratch& s, const TPngStreamSink& emit) {
  TDeflater deflater(level);
  z_stream& z = deflater.Stream();
  if (first > 0) {
    const auto dictionary_rows = static_cast<std::int32_t>(std::min<std::size_t>(
        static_cast<std::size_t>(first),
        (kWindowBytes + image.FilteredRowBytes() - 1) / image.FilteredRowBytes()));
    FilterRows(image, first - dictionary_rows, first, s);
    const std::size_t n = std::min(kWindowBytes, s.filtered.size());
    deflateSetDictionary(&z, s.filtered.data() + s.filtered.size() - n, static_cast<uInt>(n));
  }
  s.output.resize(kOutputBytes);
  uLong adler = adler32(0, nullptr, 0);
  // A piece's rows go to deflate a block at a time, so that a thread holds
  // a block of them, not the piece: the stream does not depend on how its
  // input is handed over.
  const std::int32_t block = image.RowsPerFilterBlock();
  for (std::int32_t y = first; y < last; y += block) {
    const std::int32_t to = std::min(last, y + block);
    FilterRows(image, y, to, s);
    adler = adler32(adler, s.filtered.data(), static_cast<uInt>(s.filtered.size()));
    z.next_in = s.filtered.data();
    z.avail_in = static_cast<uInt>(s.filtered.size());
    const int flush = to < last ? Z_NO_FLUSH : (final ? Z_FINISH : Z_SYNC_FLUSH);
    int status = Z_OK;
    do {
      z.next_out = s.output.data();
      z.avail_out = static_cast<uInt>(s.output.size());
      status = deflate(&z, flush);
      if (status == Z_STREAM_ERROR) RaiseOutOfMemory();
      const std::size_t produced = s.output.size() - z.avail_out;
      if (produced > 0) emit(std::span(s.output.data(), produced));
    } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }
  return adler;
}

// Compressed rows waiting for their turn in the stream.
struct TPiece {
  std::vector<std::uint8_t> bytes;
  uLong adler = 0;
  std::size_t raw_bytes = 0;
  std::exception_ptr failure;
};

// Rows [first, last) compressed into memory.
struct TRowsJob {
  std::int32_t first = 0;
  std::int32_t last = 0;
  int level = kPieceLevel;
  bool final = false;
  std::atomic<bool> done{false};
  TPiece piece;

  void Run(const TImageRows& image, TScratch& s) {
    try {
      piece.bytes.reserve(std::size_t{64} << 10);
      piece.adler = CompressRows(
          image, first, last, level, final, s, [this](std::span<const std::uint8_t> bytes) {
            piece.bytes.insert(piece.bytes.end(), bytes.begin(), bytes.end());
          });
      piece.raw_bytes = static_cast<std::size_t>(last - first) * image.FilteredRowBytes();
    } catch (...) {
      piece.failure = std::current_exception();
    }
  }
};
using TJob = std::shared_ptr<TRowsJob>;

// The writer's part found the split stopped: another part failed, and its
// failure is the one the split raises.
struct TStopped {};

// The jobs between the part that writes the stream (part 0 of the split)
// and the parts that compress (the helpers): the helpers compress the
// pieces ahead, in order, at most a window of them waiting, and the runs
// handed to them before any further piece. With no helper, every job runs
// on the writer's part when it is asked for.
class TJobs {
 public:
  TJobs(const TImageRows& image, std::int32_t pieces, int helpers)
      : image_(image),
        pieces_(pieces),
        helpers_(helpers),
        window_(helpers + 2),
        ahead_(static_cast<std::size_t>(pieces)) {}

  std::int32_t Window() const { return helpers_ > 0 ? window_ : 1; }

  // Piece k compressed as it would stand alone; k counts up from 0.
  TJob TakePiece(std::int32_t k, const std::stop_token& stop) {
    if (helpers_ == 0) return RunNow(PieceJob(k));
    std::unique_lock lock(mutex_);
    if (!changed_.wait(lock, stop,
                       [&] { return ahead_[static_cast<std::size_t>(k)] != nullptr; })) {
      throw TStopped{};
    }
    TJob job = std::move(ahead_[static_cast<std::size_t>(k)]);
    taken_ = k + 1;
    lock.unlock();
    changed_.notify_all();
    return job;
  }

  TJob Submit(TJob job) {
    if (helpers_ == 0) return RunNow(std::move(job));
    {
      std::lock_guard lock(mutex_);
      runs_.push_back(job);
    }
    changed_.notify_all();
    return job;
  }

  void Wait(const TJob& job, const std::stop_token& stop) {
    if (helpers_ == 0) return;
    std::unique_lock lock(mutex_);
    if (!changed_.wait(lock, stop, [&] { return job->done.load(); })) throw TStopped{};
  }

  // The writer is done, or gave up: the helpers end.
  void Finish() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
  }

  // A helper's part: compresses until Finish, or until the split stops.
  void Work(const std::stop_token& stop) {
    TScratch scratch;
    for (;;) {
      TJob job;
      std::int32_t k = -1;
      {
        std::unique_lock lock(mutex_);
        const bool woken = changed_.wait(lock, stop, [&] {
          return finished_ || !runs_.empty() || (next_ < pieces_ && next_ < taken_ + window_);
        });
        if (!woken || finished_) return;
        if (!runs_.empty()) {
          job = std::move(runs_.front());
          runs_.pop_front();
        } else {
          k = next_++;
          job = PieceJob(k);
        }
      }
      job->Run(image_, scratch);
      {
        std::lock_guard lock(mutex_);
        job->done = true;
        if (k >= 0) ahead_[static_cast<std::size_t>(k)] = job;
      }
      changed_.notify_all();
    }
  }

 private:
  TJob PieceJob(std::int32_t k) const {
    auto job = std::make_shared<TRowsJob>();
    const std::int32_t rows = image_.RowsPerPiece();
    job->first = k * rows;
    job->last = std::min(image_.height, job->first + rows);
    job->final = k + 1 == pieces_;
    return job;
  }

  TJob RunNow(TJob job) {
    job->Run(image_, scratch_);
    job->done = true;
    return job;
  }

  const TImageRows& image_;
  const std::int32_t pieces_;
  const int helpers_;
  const std::int32_t window_;
  TScratch scratch_;  // the writer's, when there is no helper
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::vector<TJob> ahead_;
  std::deque<TJob> runs_;
  std::int32_t next_ = 0;
  std::int32_t taken_ = 0;
  bool finished_ = false;
};

// The pieces in order into the stream, each joined to the run before it
// until the run compresses to kMinPieceBytes; returns the Adler-32 of all
// the filtered rows.
uLong WritePieces(const TImageRows& image, std::int32_t pieces, TJobs& jobs,
                  const TPngStreamSink& sink, const std::stop_token& stop) {
  const std::int32_t per_piece = image.RowsPerPiece();
  uLong adler = adler32(0, nullptr, 0);
  // What goes into the stream next, in order; each is written once done.
  std::deque<TJob> pending;
  const auto write_front = [&] {
    const TJob job = std::move(pending.front());
    pending.pop_front();
    jobs.Wait(job, stop);
    if (job->piece.failure) std::rethrow_exception(job->piece.failure);
    sink(job->piece.bytes);
    adler = adler32_combine(adler, job->piece.adler, static_cast<z_off_t>(job->piece.raw_bytes));
  };
  std::int32_t run_first = 0;
  std::size_t run_bytes = 0;
  for (std::int32_t k = 0; k < pieces; ++k) {
    TJob piece = jobs.TakePiece(k, stop);
    if (piece->piece.failure) std::rethrow_exception(piece->piece.failure);
    run_bytes += piece->piece.bytes.size();
    const bool last = k + 1 == pieces;
    if (run_bytes < kMinPieceBytes && !last) continue;
    if (run_first == k) {
      pending.push_back(std::move(piece));
    } else {
      // The run is compressed again as one piece; as the whole image, at
      // the level that gives Pillow's stream.
      auto run = std::make_shared<TRowsJob>();
      run->first = run_first * per_piece;
      run->last = std::min(image.height, (k + 1) * per_piece);
      run->level = run_first == 0 && last ? kWholeLevel : kPieceLevel;
      run->final = last;
      pending.push_back(jobs.Submit(std::move(run)));
    }
    run_first = k + 1;
    run_bytes = 0;
    while (!pending.empty() &&
           (pending.front()->done || static_cast<std::int32_t>(pending.size()) > jobs.Window())) {
      write_front();
    }
  }
  while (!pending.empty()) write_front();
  return adler;
}

}  // namespace

void DeflatePngRows(std::int32_t height, std::size_t row_bytes, const TPngRowSource& rows,
                    const TPngStreamSink& sink) {
  const TImageRows image{height, row_bytes, rows};
  // The header zlib writes for level 6: the level is only informative.
  static constexpr std::uint8_t kZlibHeader[] = {0x78, 0x9C};
  sink(kZlibHeader);
  const std::int32_t per_piece = image.RowsPerPiece();
  const std::int32_t pieces = (height + per_piece - 1) / per_piece;
  uLong adler = adler32(0, nullptr, 0);
  if (pieces <= 1) {
    TScratch scratch;
    adler = CompressRows(image, 0, height, kWholeLevel, true, scratch, sink);
  } else {
    // The helpers that compress, as many as the budget gives; the writer's
    // part (this thread) only waits for them and writes, so the share's
    // threads are all helpers.
    const TWorkShare share(std::min(kMaxHelpers, pieces));
    const int helpers = share.Parts();
    TJobs jobs(image, pieces, helpers);
    RunParts(1 + helpers, [&](int part, const std::stop_token& stop) {
      if (part > 0) {
        jobs.Work(stop);
        return;
      }
      try {
        adler = WritePieces(image, pieces, jobs, sink, stop);
      } catch (const TStopped&) {
        // A helper failed: the split raises its failure.
      } catch (...) {
        jobs.Finish();
        throw;
      }
      jobs.Finish();
    });
  }
  std::uint8_t trailer[4];
  PutBig32(trailer, static_cast<std::uint32_t>(adler));
  sink(trailer);
}

}  // namespace glyphstrip
