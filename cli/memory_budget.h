// The memory `tree` lets its sets take at once when no -j is given: half of
// what the system has available when it starts. Each set is started only
// once its estimated cost fits beside those under way; one set always runs,
// however large.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace glyphstrip::cli {

// What a set costs while it is composed, estimated from its cell: the
// sources held decoded (up to one cell each, four of them), one more cell
// for a source decoded whole or a disabled cell made, and the writers'
// buffers.
std::uint64_t SetMemoryEstimate(std::int32_t cell_width, std::int32_t cell_height);

// MemAvailable of /proc/meminfo's text, in bytes; nothing when it has none.
std::optional<std::uint64_t> MemAvailableIn(std::string_view meminfo);
// The room a cgroup leaves, its limit less its usage (memory.max and
// memory.current, or memory.limit_in_bytes and memory.usage_in_bytes);
// nothing for no limit ("max").
std::optional<std::uint64_t> CgroupRoom(std::string_view max, std::string_view current);
// The memory available to this process now: the system's, or less where its
// cgroup (or one above it, of either hierarchy) is limited; nothing when
// none can be read.
std::optional<std::uint64_t> AvailableMemory();

class TMemoryBudget {
 public:
  explicit TMemoryBudget(std::uint64_t limit) : limit_(limit) {}

  // Bytes taken from the budget, given back when it ends.
  class TGrant {
   public:
    TGrant() = default;
    TGrant(TGrant&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) {
      other.budget_ = nullptr;
    }
    TGrant& operator=(TGrant&& other) noexcept;
    ~TGrant();

   private:
    friend class TMemoryBudget;
    TGrant(TMemoryBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
    TMemoryBudget* budget_ = nullptr;
    std::uint64_t bytes_ = 0;
  };

  // Waits until `bytes` fit beside what is taken, or nothing is taken.
  TGrant Take(std::uint64_t bytes);
  std::uint64_t Taken() const;

 private:
  void Give(std::uint64_t bytes);

  const std::uint64_t limit_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::uint64_t taken_ = 0;
};

}  // namespace glyphstrip::cli
