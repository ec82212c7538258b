// One harness for the whole road of a press: any bytes are loaded as a
// bitmap, composed with a second image into a strip and saved. The input is
// image A, image B, then a trailer: four bytes giving where A ends and one
// mode byte, so that every run is reproducible from its file alone. Some
// modes instead tour the alpha modes of A, read A from a file and from
// memory and compare (the file optionally followed by a hole of 96 MiB, as
// a sparse file claiming far more than it holds), or compose from files and
// from loaded bitmaps and compare. Inputs holding a PNG image take the PNG
// mode instead (fuzz/png_sources_mode.h), and those holding an SVG document
// the SVG mode (fuzz/svg_sources_mode.h). Under a sanitizer every load,
// composition and save is also held to the memory rule
// (fuzz/memory_bound.h): the heap it adds stays within the strip's bytes,
// the largest source's decoded bytes and 64 MiB.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "composer/base/byte_reader.h"
#include "composer/base/errors.h"
#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/bmp/bmp_read_header.h"
#include "composer/bmp/bmp_reader.h"
#include "composer/bmp/bmp_writer.h"
#include "composer/compose/compose_glyph_strip.h"
#include "composer/compose/composition.h"
#include "composer/image/image_data.h"
#include "composer/image/pixel_ops.h"
#include "fuzz/memory_bound.h"
#include "fuzz/png_sources_mode.h"
#include "fuzz/strip_checks.h"
#include "fuzz/svg_sources_mode.h"
#include "testing/fnv1a.h"
#include "testing/reference_compose.h"

namespace glyphstrip {
namespace {

using TBytes = std::span<const std::uint8_t>;
using Bytes = std::vector<std::uint8_t>;

using fuzz::kHarnessImageBytes;
// Strips up to this size are saved in full and read back.
constexpr std::size_t kRoundTripBytes = std::size_t{256} << 10;
constexpr std::size_t kTrailerBytes = 5;
constexpr std::size_t kBmpHeaderBytes = 54;
// Longer than the memory rule's slack, so that holding it is a finding.
constexpr std::uint64_t kHoleBytes = std::uint64_t{96} << 20;

using fuzz::Check;
using fuzz::Fail;
using fuzz::TMemoryBound;

struct TInput {
  TBytes a;
  TBytes b;
  int count = 1;        // sources in the strip
  unsigned from_b = 0;  // bit i: source i is image B
  bool alpha_tour = false;
  bool from_file = false;  // A through LoadFromFile against LoadFromMemory
  bool padded = false;     // A followed by filler past the file reader's first read
  bool hole = false;       // the file of A followed by a hole of kHoleBytes
  bool streamed = false;   // the strip from file names against the work-bitmap composer
};

TInput Split(TBytes data) {
  TInput in;
  if (data.size() < kTrailerBytes) {
    in.a = data;
    return in;
  }
  const TBytes body = data.first(data.size() - kTrailerBytes);
  const std::uint8_t* t = data.data() + body.size();
  const std::uint32_t split =
      t[0] | t[1] << 8 | t[2] << 16 | static_cast<std::uint32_t>(t[3]) << 24;
  const std::size_t at = std::min<std::size_t>(split, body.size());
  in.a = body.first(at);
  in.b = body.subspan(at);
  const std::uint8_t mode = t[4];
  in.count = 1 + (mode & 3);
  in.from_b = (mode >> 2) & 0xF;
  // Both of the two high bits: the composers compared, the sources' images
  // padded as for the file comparison.
  in.streamed = (mode & 0xC0) == 0xC0;
  in.alpha_tour = (mode & 0xC0) == 0x40;
  in.from_file = (mode & 0xC0) == 0x80;
  in.padded = (mode & 3) == 3;
  in.hole = in.from_file && (mode & 0x20) != 0;
  return in;
}

// The image size the header declares, when the header can be read at all:
// from `file` alone, or from `file` followed by a hole of `hole` zero bytes.
std::optional<std::uint64_t> DeclaredBytes(TBytes file, std::int64_t* width = nullptr,
                                           std::int64_t* height = nullptr, std::uint64_t hole = 0) {
  try {
    // The header's fields lie in its first 66 bytes; the rest is skipped.
    Bytes head(file.begin(), file.end());
    if (hole > 0 && head.size() < 128) head.resize(128, 0);
    TByteReader in(head, head.size(), {}, file.size() + hole);
    const TBmpHeader h = ReadBmpHeader(in);
    CheckBmpHeader(h);
    std::size_t stride = 0;
    if (!RowStride(h.width, h.IsRle() ? 32 : h.bits_per_pixel, stride)) return std::nullopt;
    const std::int64_t rows = h.height < 0 ? -std::int64_t{h.height} : h.height;
    if (width) *width = h.width;
    if (height) *height = rows;
    return std::uint64_t{stride} * static_cast<std::uint64_t>(rows);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

bool TooSlowToLoad(TBytes file, std::uint64_t hole = 0) {
  const auto bytes = DeclaredBytes(file, nullptr, nullptr, hole);
  return bytes && *bytes > kHarnessImageBytes && *bytes <= kMaxImageBytes;
}

// The bytes the file's image takes once decoded; 0 when none is made.
std::uint64_t DecodedBytes(TBytes file, std::uint64_t hole = 0) {
  const auto bytes = DeclaredBytes(file, nullptr, nullptr, hole);
  return bytes && *bytes <= kMaxImageBytes ? *bytes : 0;
}

// The failures a load, a composition or a save may raise; anything else
// escaping them is a fault.
std::string_view KnownClass(const Exception& e) {
  const std::string_view name = e.ClassName();
  for (std::string_view known : {"EReadError", "EInvalidGraphic", "EOSError", "EWriteError"}) {
    if (name == known) return known;
  }
  Fail(e.ClassName());
}

void CheckImage(const TImageData& image) {
  Check(image.width >= 0 && image.height >= 0, "negative size");
  if (image.Empty()) {
    Check(image.pixels.size() == 0, "pixels in an empty image");
    return;
  }
  std::size_t stride = 0;
  Check(RowStride(image.width, image.bits_per_pixel, stride) && stride == image.stride,
        "stride disagrees with width and depth");
  Check(image.stride % 4 == 0, "stride not a multiple of 4");
  Check(image.pixels.size() == image.stride * static_cast<std::size_t>(image.height),
        "pixel buffer of the wrong size");
  Check(image.pixels.size() <= kMaxImageBytes, "image beyond the 1 GiB rule");
  Check(image.palette.size() <= 256, "colour table beyond 256 entries");
}

std::uint64_t Digest(const TImageData& image) {
  return testkit::Fnv1a({image.pixels.data(), image.pixels.size()});
}

// A failing load keeps the previous image; a good one holds a sound image.
std::optional<std::string_view> LoadOnce(TBytes file) {
  TBitmap bitmap;
  bitmap.SetSize(2, 1);
  const auto before = bitmap.SharedImage();
  try {
    bitmap.LoadFromMemory(file);
  } catch (const Exception& e) {
    Check(bitmap.SharedImage() == before, "failed load replaced the image");
    return KnownClass(e);
  }
  CheckImage(bitmap.Image());
  Check(bitmap.Empty() == file.empty(), "only a 0-byte file loads empty");
  (void)bitmap.TransparentColor();
  return std::nullopt;
}

// Alpha changes on a copy never reach the bitmap it was assigned from, and
// any loaded image can be drawn into a cell and saved.
void AlphaTour(TBytes file) {
  TBitmap loaded;
  try {
    loaded.LoadFromMemory(file);
  } catch (const Exception&) {
    return;
  }
  if (loaded.Image().pixels.size() > kRoundTripBytes) return;
  const std::uint64_t digest = Digest(loaded.Image());
  TBitmap copy;
  copy.Assign(loaded);
  for (TAlphaFormat f : {afDefined, afPremultiplied, afIgnored, afPremultiplied}) {
    copy.SetAlphaFormat(f);
    (void)copy.TransparentColor();
  }
  Check(Digest(loaded.Image()) == digest, "alpha change reached a shared image");

  TBitmap cell;
  cell.SetSize(7, 5);
  // Both rectangles reach past their images: what lies outside is dropped
  // or sampled as nothing.
  cell.Canvas().CopyRect(Rect(-2, 1, 6, 9), loaded.Canvas(),
                         Rect(-1, -2, loaded.Width() + 3, loaded.Height() + 1));
  std::ostringstream out;
  loaded.SaveToStream(out);
  const std::size_t expected =
      loaded.Empty() ? 0
                     : kBmpHeaderBytes + std::size_t{4} * static_cast<std::size_t>(loaded.Width()) *
                                             static_cast<std::size_t>(loaded.Height());
  Check(out.str().size() == expected, "saved size of a loaded image");
}

// A stream buffer without a buffer: every byte written goes to xsputn.
class TUnbufferedOut : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }
};

// Counts what a save writes and keeps its headers, without holding a big
// strip twice.
class TCountingSink : public TUnbufferedOut {
 public:
  std::size_t Size() const { return size_; }
  const std::array<std::uint8_t, kBmpHeaderBytes>& Header() const { return header_; }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n && size_ + static_cast<std::size_t>(i) < header_.size();
         ++i) {
      header_[size_ + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(s[i]);
    }
    size_ += static_cast<std::size_t>(n);
    return n;
  }

 private:
  std::size_t size_ = 0;
  std::array<std::uint8_t, kBmpHeaderBytes> header_{};
};

std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The file a save writes: its size and headers, and for small strips its
// pixels read back.
void CheckSave(const TBitmap& strip) {
  const std::size_t pixels =
      static_cast<std::size_t>(strip.Width()) * static_cast<std::size_t>(strip.Height());
  const std::size_t expected = strip.Empty() ? 0 : kBmpHeaderBytes + 4 * pixels;
  if (expected > kRoundTripBytes) {
    TCountingSink sink;
    std::ostream out(&sink);
    strip.SaveToStream(out);
    Check(sink.Size() == expected, "saved size");
    Check(U32(&sink.Header()[2]) == expected, "file-size field");
    return;
  }
  std::ostringstream out;
  strip.SaveToStream(out);
  const std::string s = out.str();
  Check(s.size() == expected, "saved size");
  if (strip.Empty()) return;
  const auto* file = reinterpret_cast<const std::uint8_t*>(s.data());
  Check(U32(file + 2) == expected && U32(file + 10) == kBmpHeaderBytes, "file header");
  Check(U32(file + 18) == static_cast<std::uint32_t>(strip.Width()) &&
            U32(file + 22) == static_cast<std::uint32_t>(strip.Height()),
        "size fields");

  const auto back = ReadBmp(TBytes(file, s.size()));
  Check(back->width == strip.Width() && back->height == strip.Height(), "read-back size");
  Check(back->pixel_format == pf32bit, "read-back format");
  // Every pixel goes out un-premultiplied when the strip has alpha, as
  // stored otherwise; an all-zero fourth byte comes back opaque.
  bool any_alpha = false;
  for (int y = 0; y < strip.Height() && !any_alpha; ++y) {
    const std::uint8_t* p = strip.ScanLine(y);
    for (int x = 0; x < strip.Width(); ++x) any_alpha |= p[x * 4 + 3] != 0;
  }
  const bool defined = strip.AlphaFormat() == afDefined;
  for (int y = 0; y < strip.Height(); ++y) {
    const std::uint8_t* p = strip.ScanLine(y);
    const std::uint8_t* q = back->Row(y);
    for (int x = 0; x < strip.Width(); ++x, p += 4, q += 4) {
      const std::uint8_t a = p[3];
      for (int c = 0; c < 3; ++c) {
        Check(q[c] == (defined ? Unpremultiply(p[c], a) : p[c]), "read-back colour");
      }
      Check(q[3] == (any_alpha ? a : 255), "read-back fourth byte");
    }
  }
}

void ComposeAndSave(const TInput& in) {
  std::vector<TBytes> sources;
  for (int i = 0; i < in.count; ++i) sources.push_back((in.from_b >> i & 1) ? in.b : in.a);
  for (TBytes s : sources) {
    if (TooSlowToLoad(s)) return;
  }

  // What the composition must do follows from each source alone: the first
  // that fails decides, else the first source's size sets the strip.
  std::optional<std::string_view> expected_failure;
  for (TBytes s : sources) {
    expected_failure = LoadOnce(s);
    if (expected_failure) break;
  }
  std::int64_t w = 0;
  std::int64_t h = 0;
  if (!sources[0].empty()) DeclaredBytes(sources[0], &w, &h);
  const std::int64_t strip_width = w * in.count;
  const std::uint64_t strip_bytes =
      static_cast<std::uint64_t>(strip_width) * 4 * static_cast<std::uint64_t>(h);
  const bool strip_refused =
      strip_width > std::numeric_limits<std::int32_t>::max() || strip_bytes > kMaxImageBytes;
  if (!expected_failure && !strip_refused && strip_bytes > kHarnessImageBytes) return;

  std::uint64_t largest_source = 0;
  for (TBytes s : sources) largest_source = std::max(largest_source, DecodedBytes(s));
  const std::uint64_t images = largest_source + (strip_refused ? 0 : strip_bytes);
  TBitmap strip;
  try {
    const TMemoryBound bound(images, "composition from memory");
    testkit::ComposeReference(
        in.count,
        [&sources](int i, TBitmap& work) {
          work.LoadFromMemory(sources[static_cast<std::size_t>(i)]);
        },
        strip);
  } catch (const Exception& e) {
    const std::string_view got = KnownClass(e);
    if (expected_failure) {
      Check(got == *expected_failure, "composition failed unlike its source");
    } else {
      Check(strip_refused && got == "EOSError", "composition of loadable sources failed");
    }
    return;
  }
  Check(!expected_failure && !strip_refused, "composition succeeded past a failure");
  Check(strip.Width() == strip_width && strip.Height() == h, "strip size");
  Check(strip.PixelFormat() == pfDevice, "strip format");
  CheckImage(strip.Image());
  // The save converts a chunk at a time; the harness holds the saved file
  // and its image read back.
  const TMemoryBound bound(3 * strip_bytes, "save");
  CheckSave(strip);
}

// The same bytes read from a file and from memory give the same image or
// the same failure. Files longer than the file reader's first read take its
// row-by-row path, so A can be followed by filler that the pixels then use.
constexpr std::size_t kFillerBytes = 70000;

Bytes FileBytes(TBytes image, bool padded) {
  Bytes file(image.begin(), image.end());
  if (!padded || image.empty()) return file;
  for (std::size_t i = 0; i < kFillerBytes; ++i) {
    file.push_back(static_cast<std::uint8_t>(image[i % image.size()] ^ (i * 31)));
  }
  return file;
}

// Scratch files of this process, removed at exit; `index` 0 is the one the
// file comparison reads, 0 and 1 hold images A and B for the composers.
const std::string& ScratchFile(int index = 0) {
  static const std::array<std::string, 2> paths = [] {
    std::array<std::string, 2> made;
    for (std::string& path : made) {
      char name[] = "/tmp/glyphstrip-fuzz-XXXXXX";
      const int fd = ::mkstemp(name);
      if (fd < 0) Fail("no scratch file");
      ::close(fd);
      path = name;
    }
    return made;
  }();
  static const bool removed_at_exit = [] {
    std::atexit([] {
      for (const std::string& path : paths) ::unlink(path.c_str());
    });
    return true;
  }();
  (void)removed_at_exit;
  return paths[static_cast<std::size_t>(index)];
}

void WriteScratch(const Bytes& bytes, int index = 0) {
  const int fd = ::open(ScratchFile(index).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  Check(fd >= 0, "scratch file open");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    Check(n > 0, "scratch file write");
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void ExpectSameImage(const TImageData& a, const TImageData& b) {
  Check(a.width == b.width && a.height == b.height, "file and memory: size");
  Check(a.bits_per_pixel == b.bits_per_pixel && a.pixel_format == b.pixel_format &&
            a.stride == b.stride && a.decoded_from_rle == b.decoded_from_rle,
        "file and memory: format");
  Check(a.palette == b.palette, "file and memory: colour table");
  for (std::size_t i = 0; i < 3; ++i) {
    Check(a.masks[i].mask == b.masks[i].mask, "file and memory: masks");
  }
  Check(a.header_size == b.header_size && a.compression == b.compression &&
            a.top_down == b.top_down && a.colors_used == b.colors_used &&
            a.colors_important == b.colors_important && a.x_pels_per_meter == b.x_pels_per_meter &&
            a.y_pels_per_meter == b.y_pels_per_meter,
        "file and memory: header facts");
  Check(a.pixels.size() == b.pixels.size() &&
            (a.pixels.size() == 0 ||
             std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size()) == 0),
        "file and memory: pixels");
}

// The scratch file mapped into memory: a file with a hole is read from
// memory without holding the hole's bytes on the heap.
class TMappedScratch {
 public:
  explicit TMappedScratch(std::size_t size) : size_(size) {
    if (size_ == 0) return;
    const int fd = ::open(ScratchFile().c_str(), O_RDONLY | O_CLOEXEC);
    Check(fd >= 0, "scratch file open for mapping");
    data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    Check(data_ != MAP_FAILED, "scratch file mapping");
  }
  ~TMappedScratch() {
    if (size_ != 0) ::munmap(data_, size_);
  }
  TMappedScratch(const TMappedScratch&) = delete;
  TMappedScratch& operator=(const TMappedScratch&) = delete;
  TBytes Bytes() const { return TBytes(static_cast<const std::uint8_t*>(data_), size_); }

 private:
  std::size_t size_;
  void* data_ = nullptr;
};

void FileAgainstMemory(const TInput& in) {
  const Bytes bytes = FileBytes(in.a, in.padded);
  const std::uint64_t hole = in.hole ? kHoleBytes : 0;
  if (TooSlowToLoad(bytes, hole)) return;
  WriteScratch(bytes);
  const std::size_t file_size = bytes.size() + hole;
  if (in.hole) Check(::truncate(ScratchFile().c_str(), static_cast<off_t>(file_size)) == 0, "hole");
  const TMappedScratch mapped(in.hole ? file_size : 0);
  const TBytes file = in.hole ? mapped.Bytes() : TBytes(bytes);
  TBitmap from_memory;
  TBitmap from_file;
  std::optional<std::string_view> memory_failure;
  std::optional<std::string_view> file_failure;
  try {
    from_memory.LoadFromMemory(file);
  } catch (const Exception& e) {
    memory_failure = KnownClass(e);
  }
  try {
    const TMemoryBound bound(DecodedBytes(bytes, hole), "load from a file");
    from_file.LoadFromFile(ScratchFile());
  } catch (const Exception& e) {
    file_failure = KnownClass(e);
  }
  Check(memory_failure == file_failure, "file and memory: failure");
  if (!memory_failure) ExpectSameImage(from_memory.Image(), from_file.Image());
}

// What one composition left: the strip, or the class and message it raised.
struct TOutcome {
  std::string failure;  // "class: message", empty on success
  TBitmap strip;
};

void Compose(const std::function<void(TBitmap&)>& compose, TOutcome& out) {
  try {
    compose(out.strip);
  } catch (const Exception& e) {
    out.failure = std::string(KnownClass(e)) + ": " + e.Message();
  }
}

// The saved file, or its size and a digest of it when it is large.
class TDigestSink : public TUnbufferedOut {
 public:
  std::uint64_t Digest() const { return digest_; }
  std::size_t Size() const { return size_; }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    digest_ = testkit::Fnv1a(
        {reinterpret_cast<const std::uint8_t*>(s), static_cast<std::size_t>(n)}, digest_);
    size_ += static_cast<std::size_t>(n);
    return n;
  }

 private:
  std::uint64_t digest_ = testkit::kFnv1aBasis;
  std::size_t size_ = 0;
};

std::pair<std::size_t, std::uint64_t> Saved(const TBitmap& strip) {
  TDigestSink sink;
  std::ostream out(&sink);
  strip.SaveToStream(out);
  out.flush();
  return {sink.Size(), sink.Digest()};
}

void ExpectSameOutcome(const TOutcome& a, const TOutcome& b, const char* which) {
  if (a.failure != b.failure) {
    std::fprintf(stderr, "%s:\n  [%s]\n  [%s]\n", which, a.failure.c_str(), b.failure.c_str());
    Fail("composers: failure");
  }
  if (!a.failure.empty()) return;
  const TBitmap& p = a.strip;
  const TBitmap& q = b.strip;
  Check(p.Width() == q.Width() && p.Height() == q.Height(), "composers: size");
  Check(p.PixelFormat() == q.PixelFormat(), "composers: format");
  Check(p.AlphaFormat() == q.AlphaFormat(), "composers: alpha mode");
  const std::size_t row_bytes = static_cast<std::size_t>(p.Width()) * 4;
  for (int y = 0; y < p.Height(); ++y) {
    if (std::memcmp(p.ScanLine(y), q.ScanLine(y), row_bytes) != 0) {
      std::fprintf(stderr, "%s: row %d differs\n", which, y);
      Fail("composers: pixels");
    }
  }
  Check(Saved(p) == Saved(q), "composers: saved file");
}

// The strip composed from file names against the reference steps loading
// the same files, and the same bytes from memory: the same strip or the
// same failure, and the same saved file, also when it is written from the
// composition's rows.
void ComposersAgree(const TInput& in) {
  const std::array<Bytes, 2> images = {FileBytes(in.a, in.padded), FileBytes(in.b, in.padded)};
  std::vector<int> picks;
  for (int i = 0; i < in.count; ++i) picks.push_back((in.from_b >> i & 1) ? 1 : 0);
  for (int pick : picks) {
    if (TooSlowToLoad(images[static_cast<std::size_t>(pick)])) return;
  }
  std::int64_t w = 0;
  std::int64_t h = 0;
  if (!images[static_cast<std::size_t>(picks[0])].empty()) {
    DeclaredBytes(images[static_cast<std::size_t>(picks[0])], &w, &h);
  }
  const std::uint64_t strip_bytes = static_cast<std::uint64_t>(w) *
                                    static_cast<std::uint64_t>(in.count) * 4 *
                                    static_cast<std::uint64_t>(h);
  if (strip_bytes > kHarnessImageBytes && strip_bytes <= kMaxImageBytes) return;

  WriteScratch(images[0], 0);
  WriteScratch(images[1], 1);
  TStringList names;
  for (int pick : picks) names.Add(ScratchFile(pick));

  TOutcome composed;
  TOutcome from_files;
  TOutcome from_memory;
  std::uint64_t images_bytes = 0;
  for (int pick : picks) {
    images_bytes = std::max(images_bytes, DecodedBytes(images[static_cast<std::size_t>(pick)]));
  }
  if (strip_bytes <= kMaxImageBytes) images_bytes += strip_bytes;
  {
    const TMemoryBound bound(images_bytes, "composition from file names");
    Compose([&names](TBitmap& strip) { ComposeGlyphStrip(names, strip); }, composed);
  }
  Compose(
      [&](TBitmap& strip) {
        testkit::ComposeReference(
            in.count, [&names](int i, TBitmap& work) { work.LoadFromFile(names[i]); }, strip);
      },
      from_files);
  Compose(
      [&](TBitmap& strip) {
        testkit::ComposeReference(
            in.count,
            [&](int i, TBitmap& work) {
              work.LoadFromMemory(
                  images[static_cast<std::size_t>(picks[static_cast<std::size_t>(i)])]);
            },
            strip);
      },
      from_memory);
  ExpectSameOutcome(composed, from_files, "file names against LoadFromFile");
  ExpectSameOutcome(composed, from_memory, "file names against LoadFromMemory");
  if (!from_files.failure.empty() || strip_bytes > kHarnessImageBytes) return;
  // The file written from the composition's rows, holding no strip.
  TDigestSink sink;
  {
    const TMemoryBound bound(images_bytes, "composition to a file");
    TCompositionReport report;
    const TComposition composition(names, report);
    std::ostream out(&sink);
    WriteBmp(composition.Strip(), composition.Unpremultiplies(), out);
    out.flush();
  }
  Check(std::pair(sink.Size(), sink.Digest()) == Saved(from_files.strip),
        "composed rows: saved file");
}

}  // namespace
}  // namespace glyphstrip

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace glyphstrip;
  const TInput in = Split(TBytes(data, size));
  static const TPngModeHooks png_hooks{[](TBytes file) { return TooSlowToLoad(file); },
                                       [](int index, TBytes file) {
                                         WriteScratch(Bytes(file.begin(), file.end()), index);
                                         return ScratchFile(index);
                                       }};
  // An SVG document among the images decides first: the other modes would
  // load it as a BMP, where the composition reads it as SVG.
  if (FuzzSvgSources(in.a, in.b, in.count, in.from_b, in.from_file || in.streamed, png_hooks)) {
    return 0;
  }
  if (FuzzPngSources(in.a, in.b, in.count, in.from_b, in.from_file || in.streamed, png_hooks)) {
    return 0;
  }
  if (in.streamed) {
    ComposersAgree(in);
    return 0;
  }
  if (in.from_file) {
    FileAgainstMemory(in);
    return 0;
  }
  if (in.alpha_tour) {
    if (!TooSlowToLoad(in.a)) AlphaTour(in.a);
    return 0;
  }
  ComposeAndSave(in);
  return 0;
}
