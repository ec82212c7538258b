#include "cli/memory_budget.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace glyphstrip::cli {
namespace {

// Beside the cells: a band of rows, the file writer's and the PNG
// compressor's buffers.
constexpr std::uint64_t kWriterBytes = std::uint64_t{16} << 20;

std::optional<std::uint64_t> Number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

std::optional<std::string> FileText(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint64_t Saturated(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

std::uint64_t SetMemoryEstimate(std::int32_t cell_width, std::int32_t cell_height) {
  const std::uint64_t cell = std::uint64_t(cell_width > 0 ? cell_width : 0) *
                             std::uint64_t(cell_height > 0 ? cell_height : 0) * 4;
  return Saturated(cell * 5, kWriterBytes);
}

std::optional<std::uint64_t> MemAvailableIn(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  for (std::size_t at = 0; at < meminfo.size();) {
    std::size_t end = meminfo.find('\n', at);
    if (end == std::string_view::npos) end = meminfo.size();
    std::string_view line = meminfo.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    const auto kib = Number(line);
    if (!kib || *kib > std::numeric_limits<std::uint64_t>::max() / 1024) return std::nullopt;
    return *kib * 1024;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> CgroupRoom(std::string_view max, std::string_view current) {
  const auto limit = Number(max);
  if (!limit) return std::nullopt;  // "max", or unreadable
  const std::uint64_t used = Number(current).value_or(0);
  return used < *limit ? *limit - used : 0;
}

namespace {

// The least room the cgroups leave from `path` up to the hierarchy's root,
// mounted at `mount`; one not found there (another namespace's path) is
// passed over for the ones above it.
std::optional<std::uint64_t> RoomUpFrom(const std::string& mount, std::string path,
                                        const char* limit_file, const char* usage_file) {
  std::optional<std::uint64_t> least;
  for (;;) {
    const std::string folder = mount + path;
    const auto limit = FileText(folder + "/" + limit_file);
    const auto usage = FileText(folder + "/" + usage_file);
    if (limit && usage) {
      if (const auto room = CgroupRoom(*limit, *usage)) {
        least = least ? std::min(*least, *room) : *room;
      }
    }
    if (path.empty() || path == "/") return least;
    path.erase(path.rfind('/'));
  }
}

}  // namespace

std::optional<std::uint64_t> AvailableMemory() {
  std::optional<std::uint64_t> available;
  if (const auto meminfo = FileText("/proc/meminfo")) available = MemAvailableIn(*meminfo);
  const auto least = [&](const std::optional<std::uint64_t>& room) {
    if (room) available = available ? std::min(*available, *room) : *room;
  };
  // "0::/path" for the unified hierarchy, "N:memory:/path" for the
  // memory controller's own.
  const auto cgroups = FileText("/proc/self/cgroup");
  if (!cgroups) return available;
  std::string_view lines = *cgroups;
  while (!lines.empty()) {
    const std::size_t end = std::min(lines.find('\n'), lines.size());
    const std::string_view line = lines.substr(0, end);
    lines.remove_prefix(std::min(end + 1, lines.size()));
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string path(line.substr(second + 1));
    if (controllers.empty()) {
      least(RoomUpFrom("/sys/fs/cgroup", path, "memory.max", "memory.current"));
    } else if (controllers == "memory") {
      least(RoomUpFrom("/sys/fs/cgroup/memory", path, "memory.limit_in_bytes",
                       "memory.usage_in_bytes"));
    }
  }
  return available;
}

TMemoryBudget::TGrant& TMemoryBudget::TGrant::operator=(TGrant&& other) noexcept {
  if (this != &other) {
    if (budget_ != nullptr) budget_->Give(bytes_);
    budget_ = other.budget_;
    bytes_ = other.bytes_;
    other.budget_ = nullptr;
  }
  return *this;
}

TMemoryBudget::TGrant::~TGrant() {
  if (budget_ != nullptr) budget_->Give(bytes_);
}

TMemoryBudget::TGrant TMemoryBudget::Take(std::uint64_t bytes) {
  std::unique_lock lock(mutex_);
  // An estimate is at most a few times the 1 GiB an image may take: sums
  // stay far from overflowing.
  freed_.wait(lock, [&] { return taken_ == 0 || taken_ + bytes <= limit_; });
  taken_ += bytes;
  return TGrant(this, bytes);
}

std::uint64_t TMemoryBudget::Taken() const {
  const std::lock_guard lock(mutex_);
  return taken_;
}

void TMemoryBudget::Give(std::uint64_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    taken_ -= bytes;
  }
  freed_.notify_all();
}

}  // namespace glyphstrip::cli
