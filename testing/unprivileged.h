// Running a piece of a test as a user without root's privileges, so that
// permission checks apply wherever the suite runs (CI runs it as root).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace glyphstrip::testkit {

// The account a root process gives way to: nobody.
inline constexpr uid_t kUnprivilegedUid = 65534;
inline constexpr gid_t kUnprivilegedGid = 65534;

// Runs `body` in a child process and gives back the text it returned. When
// this process is root the child first drops to kUnprivilegedUid and
// kUnprivilegedGid (groups, then group, then user), a member of `groups`
// besides; otherwise it stays this user. A child that cannot drop, or ends
// otherwise, gives a text saying so ("child ended by signal N").
std::string RunUnprivileged(const std::function<std::string()>& body,
                            const std::vector<gid_t>& groups = {});

// The words that run a program as RunUnprivileged runs its body, with
// setpriv(1): none unless this process is root.
std::vector<std::string> UnprivilegedCommand();

// Hands `path` and everything under it to the user RunUnprivileged runs as,
// so that what it owns there is as its own user would own it; nothing to do
// unless this process is root.
void GiveToUnprivileged(const std::filesystem::path& path);

}  // namespace glyphstrip::testkit
