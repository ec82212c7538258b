#include "cli/tree_command.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "cli/composition.h"
#include "cli/glyph_folders.h"
#include "cli/progress_line.h"
#include "cli/usage.h"
#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/base/thread_budget.h"
#include "composer/compose/source_names.h"

namespace glyphstrip::cli {
namespace {

// The folders' outcomes, filled by the workers in any order and reported in
// folder order, so that the output is the same whatever the timing.
class TOutcomes {
 public:
  explicit TOutcomes(std::size_t count) : outcomes_(count) {}

  void Set(std::size_t i, TCompositionOutcome outcome) {
    {
      const std::lock_guard lock(mutex_);
      outcomes_[i] = std::move(outcome);
      ++done_;
      if (!outcomes_[i]->saved) ++failed_;
    }
    changed_.notify_one();
  }

  struct TProgress {
    std::size_t done = 0;
    std::size_t failed = 0;
    std::vector<std::string> lines;  // of the folders reported now, in order
  };
  // Waits until an outcome arrives that was not yet taken, then takes the
  // lines of the folders that now follow in order.
  TProgress Next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_ > taken_; });
    taken_ = done_;
    TProgress progress{done_, failed_, {}};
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
  std::vector<std::optional<TCompositionOutcome>> outcomes_;
  std::size_t done_ = 0;
  std::size_t failed_ = 0;
  std::size_t taken_ = 0;
  std::size_t reported_ = 0;  // only the reporting thread reads and writes it
};

TCompositionOutcome ComposeFolder(const std::string& folder, TImageFormat format,
                                  const TMessages& messages) {
  TSourceSet sources{folder, {}};
  for (const char* name : kSourceFileNames) sources.names.push_back(StateSourceName(folder, name));
  const std::string glyph = kGlyphFileName;
  TStripTarget target;
  target.file = glyph.substr(0, glyph.rfind('.')) + std::string(Extension(format));
  target.format = format;
  return ComposeAndSave(sources, target, messages);
}

TCompositionOutcome UnreadableFolder(const TGlyphFolder& folder, const TMessages& messages) {
  TCompositionOutcome outcome;
  try {
    std::rethrow_exception(folder.failure);
  } catch (const std::exception& failure) {
    outcome.lines.push_back(MessageLine({folder.path}, messages.Text(failure)));
  }
  return outcome;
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

}  // namespace

TTreeCommand::TTreeCommand(CLI::App& app)
    : command_(app.add_subcommand(
          "tree", "Compose every folder under DIRs that holds the state images, in place.")) {
  command_->add_option("-j,--jobs", jobs_, "Folders composed at once (default: one a core)")
      ->check(CLI::Validator(JobsCheck, ""))
      ->type_name("N");
  command_->add_option("--format", format_, "The strips' format: bmp or png")
      ->check(FormatValidator())
      ->type_name("bmp|png")
      ->capture_default_str();
  command_->add_flag("-q,--quiet", quiet_, "Leave out the warnings");
  command_->add_option("DIR", roots_, "Folders to search, their subfolders included")
      ->type_name("")
      ->required();
}

int TTreeCommand::Run(TLanguage language) const {
  const TImageFormat format = *FormatNamed(format_);
  const TMessages messages(language, quiet_);
  const std::vector<TGlyphFolder> folders =
      FindGlyphFolders(roots_, SourceNameCandidates(kSourceFileNames[0]));

  TOutcomes outcomes(folders.size());
  std::vector<std::size_t> to_compose;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (folders[i].failure) {
      outcomes.Set(i, UnreadableFolder(folders[i], messages));
    } else {
      to_compose.push_back(i);
    }
  }

  TProgressLine progress(std::cout, ::isatty(STDOUT_FILENO) == 1);
  std::size_t done = folders.size() - to_compose.size();
  std::size_t failed = done;
  {
    std::atomic<std::size_t> next{0};
    // -j is the budget of busy threads: the workers, and within each the
    // copies, saves and compression that share out work. With fewer folders
    // than workers, what the workers leave free goes to those.
    if (jobs_ > 0) SetThreadBudget(static_cast<int>(jobs_));
    const unsigned workers = static_cast<unsigned>(
        std::min<std::size_t>(static_cast<std::size_t>(ThreadBudget()), to_compose.size()));
    // This thread only reports while the workers compose.
    const TIdleThread reporting;
    std::vector<std::jthread> pool;
    for (unsigned w = 0; w < workers; ++w) {
      pool.emplace_back([&] {
        const TBusyThread busy;
        for (std::size_t k = next++; k < to_compose.size(); k = next++) {
          const std::size_t i = to_compose[k];
          TCompositionOutcome outcome;
          try {
            outcome = ComposeFolder(folders[i].path, format, messages);
          } catch (const std::exception& failure) {
            outcome.lines.push_back(MessageLine({folders[i].path}, messages.Text(failure)));
          }
          outcomes.Set(i, std::move(outcome));
        }
      });
    }
    progress.Show(done, folders.size(), failed);
    while (!outcomes.AllReported()) {
      TOutcomes::TProgress step = outcomes.Next();
      done = step.done;
      failed = step.failed;
      if (!step.lines.empty()) {
        progress.Clear();
        for (const std::string& line : step.lines) std::cerr << line << '\n';
        std::cerr.flush();
      }
      progress.Show(done, folders.size(), failed);
    }
  }
  progress.Clear();
  std::cout << (done - failed) << " composed, " << failed << " failed\n";
  if (!std::cout.flush()) throw EWriteError(std::string(SWriteError));
  return failed == 0 ? 0 : 1;
}

}  // namespace glyphstrip::cli
