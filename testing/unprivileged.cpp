/*
 * Forks a child that gives up root, runs the body and sends its text back through a pipe, which
 * the parent reads to the end before it collects the exit status. The same user and group serve
 * the command prefix and the change of owner, so files handed over match the process that uses
 * them.
 */
#include "testing/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace glyphstrip::testkit {
namespace {

// A pipe may take part of the text at a time, so the rest is offered again; an error ends the
// sending and the parent gets what went before.
void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

bool DropRoot(const std::vector<gid_t>& groups) {
  if (::geteuid() != 0) return true;
  // The user goes last: once it is no longer root, the process may not change its groups.
  return ::setgroups(groups.size(), groups.data()) == 0 &&
         ::setresgid(kUnprivilegedGid, kUnprivilegedGid, kUnprivilegedGid) == 0 &&
         ::setresuid(kUnprivilegedUid, kUnprivilegedUid, kUnprivilegedUid) == 0 &&
         ::geteuid() == kUnprivilegedUid;
}

}  // namespace

std::string RunUnprivileged(const std::function<std::string()>& body,
                            const std::vector<gid_t>& groups) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    ::close(fds[0]);
    std::string text;
    int status = 0;
    if (!DropRoot(groups)) {
      text = std::string("could not drop root: ") + std::strerror(errno);
      status = 2;
    } else {
      try {
        text = body();
      } catch (const std::exception& e) {
        text = std::string("uncaught: ") + e.what();
        status = 3;
      }
    }
    WriteAll(fds[1], text);
    // No destructors or exit handlers of the parent's state run in the child.
    ::_exit(status);
  }
  ::close(fds[1]);
  // Reading comes before waitpid: a child whose text exceeds the pipe's capacity blocks until it
  // is read, and would never exit. End of file needs the parent's own write end closed first.
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return "child ended by signal " + std::to_string(WTERMSIG(status));
  // 2 means root could not be dropped, 3 that the body threw; the text gives the reason.
  if (WEXITSTATUS(status) != 0) return text + " (exit " + std::to_string(WEXITSTATUS(status)) + ")";
  return text;
}

std::vector<std::string> UnprivilegedCommand() {
  if (::geteuid() != 0) return {};
  return {"setpriv", "--reuid=" + std::to_string(kUnprivilegedUid),
          "--regid=" + std::to_string(kUnprivilegedGid), "--clear-groups", "--"};
}

void GiveToUnprivileged(const std::filesystem::path& path) {
  if (::geteuid() != 0) return;
  const auto give = [](const std::filesystem::path& p) {
    if (::lchown(p.c_str(), kUnprivilegedUid, kUnprivilegedGid) != 0) {
      throw std::runtime_error("lchown " + p.string() + ": " + std::strerror(errno));
    }
  };
  give(path);
  // symlink_status looks at the link itself, so a link to a directory is handed over without
  // entering its target.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path))) return;
  for (const auto& e : std::filesystem::recursive_directory_iterator(path)) give(e.path());
}

}  // namespace glyphstrip::testkit
