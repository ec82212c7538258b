#include "cli/tree_command.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "cli/composition.h"
#include "cli/glyph_folders.h"
#include "cli/memory_budget.h"
#include "cli/progress_line.h"
#include "cli/quoting.h"
#include "cli/up_to_date.h"
#include "cli/usage.h"
#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/base/thread_budget.h"

namespace glyphstrip::cli {
namespace {

namespace fs = std::filesystem;

enum class TResult { kComposed, kUpToDate, kFailed };

struct TOutcome {
  TResult result = TResult::kFailed;
  std::vector<std::string> lines;
};

// The outcomes of the work, filled by the workers in any order and reported
// in the walk's order, so that the output is the same whatever the timing.
class TOutcomes {
 public:
  // `every`: the reporting thread is woken by each outcome (it shows
  // progress); otherwise only by those with lines, and the last.
  TOutcomes(std::size_t count, bool every) : outcomes_(count), every_(every) {}

  void Set(std::size_t i, TOutcome outcome) {
    bool wake = every_ || !outcome.lines.empty();
    {
      const std::lock_guard lock(mutex_);
      if (outcome.result == TResult::kFailed) ++failed_;
      if (outcome.result == TResult::kUpToDate) ++up_to_date_;
      outcomes_[i] = std::move(outcome);
      ++done_;
      wake = wake || done_ == outcomes_.size();
    }
    if (wake) changed_.notify_one();
  }

  struct TProgress {
    std::size_t done = 0;
    std::size_t up_to_date = 0;
    std::size_t failed = 0;
    std::vector<std::string> lines;  // of the work reported now, in order
  };
  // Waits until an outcome arrives that was not yet taken, then takes the
  // lines of the work that now follows in order.
  TProgress Next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_ > taken_; });
    taken_ = done_;
    TProgress progress{done_, up_to_date_, failed_, {}};
    while (reported_ < outcomes_.size() && outcomes_[reported_]) {
      for (std::string& line : outcomes_[reported_]->lines) {
        progress.lines.push_back(std::move(line));
      }
      ++reported_;
    }
    return progress;
  }
  bool AllReported() const { return reported_ == outcomes_.size(); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<TOutcome>> outcomes_;
  const bool every_;
  std::size_t done_ = 0;
  std::size_t up_to_date_ = 0;
  std::size_t failed_ = 0;
  std::size_t taken_ = 0;
  std::size_t reported_ = 0;  // only the reporting thread reads and writes it
};

// One piece of work: a set to compose, or a folder that could not be read
// (or a set that cannot be composed), already failed.
struct TWork {
  const TGlyphFolder* folder = nullptr;
  const TGlyphSet* set = nullptr;
  std::string strip;                 // its path, relative to the current folder
  std::vector<std::string> failure;  // lines; the work has failed when there are any
};

// `name` in `folder` ("" for the current one), as the paths the walk makes.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  return folder.ends_with('/') ? folder + name : folder + '/' + name;
}

std::string JobsCheck(std::string& value) {
  unsigned jobs = 0;
  const char* end = value.data() + value.size();
  const auto [last, error] = std::from_chars(value.data(), end, jobs);
  if (error != std::errc() || last != end || jobs == 0) {
    return "'" + value + "' is not a number of workers (a whole number, 1 or more)";
  }
  return "";
}

std::string Joined(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    if (!list.empty()) list += ", ";
    list += QuotedName(name);
  }
  return list;
}

std::string FolderFailure(const TGlyphFolder& folder, const TMessages& messages) {
  try {
    std::rethrow_exception(folder.failure);
  } catch (const std::exception& failure) {
    return MessageLine({folder.path},
                       WithNameQuoted(messages.Text(failure), ExpandFileName(folder.path)));
  }
}

// The set's sources in the form the composition takes them.
TSourceSet SourcesOf(const TGlyphFolder& folder, const TGlyphSet& set) {
  TSourceSet sources;
  sources.folder = folder.path;
  sources.names.assign(set.sources.begin(), set.sources.end());
  sources.derived_disabled = set.derived_disabled;
  sources.density = set.density;
  if (set.density > 1) {
    for (const TGlyphSet& other : folder.sets) {
      if (other.stem == set.stem && other.density == 1 && other.found[0]) {
        sources.one_x_first = other.sources[0];
      }
    }
  }
  return sources;
}

}  // namespace

TTreeCommand::TTreeCommand(CLI::App& app)
    : command_(app.add_subcommand(
          "tree",
          "Compose every glyph set under DIRs whose strip is not up to date, in place or under "
          "--out.")) {
  command_
      ->add_option("-j,--jobs", jobs_,
                   "Sets composed at once (default: one a core, as many as half the memory "
                   "available holds)")
      ->check(CLI::Validator(JobsCheck, ""))
      ->type_name("N");
  command_->add_option("--format", format_, "The strips' format: bmp or png")
      ->check(FormatValidator())
      ->type_name("bmp|png")
      ->capture_default_str();
  command_
      ->add_option("--out", out_,
                   "Write each strip to the same folder below DIR as its set's below its DIR "
                   "(made as needed), reading the tree only")
      ->type_name("DIR");
  command_->add_flag("--force", force_, "Compose every set, up to date or not");
  command_->add_flag("--list", list_,
                     "Print each set, its strip and its sources, tab-separated, and compose "
                     "nothing");
  AddSetOptions(*command_, set_);
  command_->add_flag("-q,--quiet", quiet_, "Leave out the warnings");
  command_->add_option("DIR", roots_, "Folders to search, their subfolders included")
      ->type_name("")
      ->required();
  command_->footer(
      "Every set of every folder is composed, each density alone, unless its strip is newer\n"
      "than each of its sources; the last line says N composed, K up to date, M failed.\n\n"
      "Examples:\n"
      "  glyphstrip-cli tree icons/                     the sets whose strips are not up to date\n"
      "  glyphstrip-cli tree --force icons/             every set\n"
      "  glyphstrip-cli tree --out build/glyphs icons/  strips under build/glyphs; icons/ is read\n"
      "  glyphstrip-cli tree --format png icons/        save_1_UP@2x.png ... make "
      "save_glyph@2x.png\n"
      "In CMake: find_package(glyphstrip), then\n"
      "  glyphstrip_add_glyph_strips(TARGET glyphs DIRECTORY icons FORMAT png)\n\n" +
      std::string(kExitStatusHelp));
}

int TTreeCommand::Run(TLanguage language) const {
  const TImageFormat format = *FormatNamed(format_);
  const TMessages messages(language, quiet_);
  const TSetNaming naming(set_.states, set_.strip);
  // -j is the budget of busy threads: the walk's, the workers, and within
  // each the copies, saves and compression that share out work. With fewer
  // sets than workers, what the workers leave free goes to those.
  if (jobs_ > 0) SetThreadBudget(static_cast<int>(jobs_));

  // Whether each set is up to date is looked at while its folder is open.
  const auto strip_of = [&](const TGlyphFolder& folder, const TGlyphSet& set) {
    const std::string name = naming.StripName(set.stem, set.density, format);
    return out_.empty() ? JoinPath(folder.path, name)
                        : JoinPath(JoinPath(out_, folder.below_root), name);
  };
  TSetExamination examine;
  if (!force_ && !list_) {
    examine = [&](int folder_fd, const TGlyphFolder& folder, TGlyphSet& set) {
      if (!set.Complete()) return;
      set.up_to_date =
          out_.empty() ? StripUpToDate(folder_fd, naming.StripName(set.stem, set.density, format),
                                       folder_fd, set.Files())
                       : StripUpToDate(AT_FDCWD, strip_of(folder, set), folder_fd, set.Files());
    };
  }
  const std::vector<TGlyphFolder> folders =
      FindGlyphFolders(roots_, naming, set_.derive_disabled, examine);

  // The work in the walk's order; two sets whose strips would be one file
  // (the same name lower-cased, or two DIRs mirrored into one --out) fail
  // after the first, which keeps it. Without --out only sets of one folder
  // can meet.
  std::vector<TWork> work;
  std::unordered_map<std::string, std::size_t> strips;  // path → whose, in `work`
  std::size_t sets = 0;
  for (const TGlyphFolder& folder : folders) {
    if (folder.failure) {
      work.push_back({&folder, nullptr, {}, {FolderFailure(folder, messages)}});
      continue;
    }
    if (out_.empty()) strips.clear();
    for (const TGlyphSet& set : folder.sets) {
      ++sets;
      const std::string name = naming.StripName(set.stem, set.density, format);
      TWork item{&folder, &set, strip_of(folder, set), {}};
      const auto whose = strips.find(item.strip);
      if (out_.empty() &&
          std::find(set.sources.begin(), set.sources.end(), name) != set.sources.end()) {
        item.failure.push_back(
            MessageLine({folder.path}, messages.Text(kStripIsSource, {QuotedName(name)})));
      } else if (whose != strips.end()) {
        const TWork& other = work[whose->second];
        const std::string first = JoinPath(other.folder->path, other.set->sources[0]);
        item.failure.push_back(
            MessageLine({folder.path, set.sources[0]},
                        messages.Text(kStripTaken, {QuotedName(item.strip), QuotedName(first)})));
      }
      if (whose == strips.end()) strips.emplace(item.strip, work.size());
      work.push_back(std::move(item));
    }
  }
  // No set, and no folder that could not be read to explain it: a
  // mistyped folder, which must fail a build.
  const bool none_found = sets == 0 && work.empty();
  const auto say_none_found = [&] {
    if (none_found) {
      std::cerr << MessageLine({}, messages.Text(kNoSetFound, {Joined(roots_)})) << '\n';
    }
  };

  if (list_) {
    bool failed = sets == 0;
    for (const TWork& item : work) {
      if (item.set != nullptr && item.failure.empty() && item.set->Complete()) {
        std::cout << QuotedName(item.strip);
        for (int state = 0; state < kStateCount; ++state) {
          std::cout << '\t';
          if (state == 1 && item.set->derived_disabled) continue;
          std::cout << QuotedName(
              JoinPath(item.folder->path, item.set->sources[static_cast<std::size_t>(state)]));
        }
        std::cout << '\n';
        continue;
      }
      failed = true;
      std::vector<std::string> lines = item.failure;
      if (lines.empty()) {
        // The state that is missing, as its composition would say it.
        for (int state = 0; state < kStateCount; ++state) {
          const auto i = static_cast<std::size_t>(state);
          if (item.set->found[i] || (state == 1 && item.set->derived_disabled)) continue;
          const std::string path = JoinPath(item.folder->path, item.set->sources[i]);
          lines.push_back(MessageLine({item.folder->path},
                                      WithNameQuoted(messages.Text(EFOpenError(FOpenErrorMessage(
                                                         ExpandFileName(path), ENOENT))),
                                                     ExpandFileName(path))));
          break;
        }
      }
      for (const std::string& line : lines) std::cerr << line << '\n';
    }
    say_none_found();
    if (!std::cout.flush()) throw EWriteError(std::string(SWriteError));
    return failed ? 1 : 0;
  }

  const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  TOutcomes outcomes(work.size(), terminal);
  std::vector<std::size_t> to_do;
  for (std::size_t i = 0; i < work.size(); ++i) {
    if (!work[i].failure.empty()) {
      outcomes.Set(i, {TResult::kFailed, work[i].failure});
    } else if (work[i].set->up_to_date) {
      outcomes.Set(i, {TResult::kUpToDate, {}});
    } else {
      to_do.push_back(i);
    }
  }

  // Without -j, sets start only while half the memory available holds
  // them.
  std::optional<TMemoryBudget> memory;
  if (jobs_ == 0 && !to_do.empty()) {
    if (const auto available = AvailableMemory()) memory.emplace(*available / 2);
  }

  const auto compose = [&](const TWork& item) {
    const TSourceSet sources = SourcesOf(*item.folder, *item.set);
    TStripTarget target;
    target.format = format;
    if (out_.empty()) {
      target.file = naming.StripName(item.set->stem, item.set->density, format);
    } else {
      // Relative to the sources' folder, as the composition takes it.
      std::error_code ec;
      const fs::path strip = fs::absolute(item.strip, ec);
      target.file = ec ? item.strip : strip.string();
      // What cannot be made is the save's to report.
      fs::create_directories(strip.parent_path(), ec);
    }
    TMemoryBudget::TGrant grant;
    std::function<void(const TSource&)> wait_for_memory;
    if (memory) {
      wait_for_memory = [&](const TSource& up) {
        grant = memory->Take(SetMemoryEstimate(up.Facts().width, up.Facts().height));
      };
    }
    TCompositionOutcome composed = ComposeAndSave(sources, target, messages, wait_for_memory);
    return TOutcome{composed.saved ? TResult::kComposed : TResult::kFailed,
                    std::move(composed.lines)};
  };

  TProgressLine progress(std::cout, terminal);
  std::size_t done = 0;
  std::size_t failed = 0;
  std::size_t up_to_date = 0;
  {
    std::atomic<std::size_t> next{0};
    const unsigned workers = static_cast<unsigned>(
        std::min<std::size_t>(static_cast<std::size_t>(ThreadBudget()), to_do.size()));
    // This thread only reports while the workers compose.
    const TIdleThread reporting;
    std::vector<std::jthread> pool;
    for (unsigned w = 0; w < workers; ++w) {
      pool.emplace_back([&] {
        const TBusyThread busy;
        for (std::size_t k = next++; k < to_do.size(); k = next++) {
          const std::size_t i = to_do[k];
          TOutcome outcome;
          try {
            outcome = compose(work[i]);
          } catch (const std::exception& failure) {
            outcome.lines.push_back(MessageLine({work[i].folder->path}, messages.Text(failure)));
          }
          outcomes.Set(i, std::move(outcome));
        }
      });
    }
    progress.Show(done, work.size(), failed);
    while (!outcomes.AllReported()) {
      TOutcomes::TProgress step = outcomes.Next();
      done = step.done;
      failed = step.failed;
      up_to_date = step.up_to_date;
      if (!step.lines.empty()) {
        progress.Clear();
        for (const std::string& line : step.lines) std::cerr << line << '\n';
        std::cerr.flush();
      }
      progress.Show(done, work.size(), failed);
    }
  }
  progress.Clear();
  say_none_found();
  std::cout << (done - failed - up_to_date) << " composed, " << up_to_date << " up to date, "
            << failed << " failed\n";
  if (!std::cout.flush()) throw EWriteError(std::string(SWriteError));
  return failed == 0 && sets > 0 ? 0 : 1;
}

}  // namespace glyphstrip::cli
