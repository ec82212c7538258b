#include "composer/io/file_identity.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace glyphstrip {
namespace {

// Failures that mean "this process may not", or "there is none".
bool NotAllowedOrNone(int error_code) {
  return error_code == EPERM || error_code == EACCES || error_code == ENOTSUP ||
         error_code == ENODATA;
}

// The names a listxattr(2) call gives: 0 or an errno.
int AttributeNames(const std::function<ssize_t(char*, std::size_t)>& list,
                   std::vector<std::string>& names) {
  for (;;) {
    const ssize_t size = list(nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? 0 : errno;
    std::string buffer(static_cast<std::size_t>(size), '\0');
    const ssize_t n = list(buffer.data(), buffer.size());
    // Grown since the size was asked for: ask again.
    if (n < 0 && errno == ERANGE) continue;
    if (n < 0) return errno == ENOTSUP ? 0 : errno;
    buffer.resize(static_cast<std::size_t>(n));
    for (std::size_t at = 0; at < buffer.size();) {
      const std::size_t end = buffer.find('\0', at);
      if (end == std::string::npos) break;
      if (end > at) names.push_back(buffer.substr(at, end - at));
      at = end + 1;
    }
    return 0;
  }
}

// The value of attribute `name` of `path`: 0, an errno.
int AttributeValue(const std::string& path, const std::string& name, std::string& value) {
  for (;;) {
    const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return errno;
    value.assign(static_cast<std::size_t>(size), '\0');
    const ssize_t n = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (n < 0 && errno == ERANGE) continue;
    if (n < 0) return errno;
    value.resize(static_cast<std::size_t>(n));
    return 0;
  }
}

}  // namespace

int ReadIdentity(const std::string& path, const struct stat& status, TFileIdentity& identity) {
  identity.status = status;
  identity.attributes.clear();
  std::vector<std::string> names;
  const int error = AttributeNames(
      [&path](char* list, std::size_t size) { return ::llistxattr(path.c_str(), list, size); },
      names);
  if (error != 0) return error;
  for (const std::string& name : names) {
    std::string value;
    const int value_error = AttributeValue(path, name, value);
    if (value_error == 0) {
      identity.attributes.emplace_back(name, std::move(value));
    } else if (!NotAllowedOrNone(value_error)) {
      return value_error;
    }
  }
  return 0;
}

TOwnership GiveOwnership(int fd, const TFileIdentity& identity) {
  const struct stat& old = identity.status;
  // What could be given is read back below, so neither result is needed.
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
  }
  struct stat now {};
  if (::fstat(fd, &now) != 0) return {};
  return {now.st_uid == old.st_uid, now.st_gid == old.st_gid};
}

int GiveModeAndAttributes(int fd, const TFileIdentity& identity, TOwnership ownership) {
  std::vector<std::string> names;
  if (const int error = AttributeNames(
          [fd](char* list, std::size_t size) { return ::flistxattr(fd, list, size); }, names);
      error != 0) {
    return error;
  }
  for (const std::string& name : names) {
    const bool kept = std::ranges::any_of(identity.attributes,
                                          [&name](const auto& a) { return a.first == name; });
    if (!kept && ::fremovexattr(fd, name.c_str()) != 0 && !NotAllowedOrNone(errno)) return errno;
  }
  // Before the attributes: an ACL then sets the group bits from its mask,
  // as the old file's were.
  const mode_t mode_bits = ownership.owner && ownership.group ? 07777 : 0777;
  if (::fchmod(fd, identity.status.st_mode & mode_bits) != 0) return errno;
  for (const auto& [name, value] : identity.attributes) {
    if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0 &&
        !NotAllowedOrNone(errno)) {
      return errno;
    }
  }
  return 0;
}

}  // namespace glyphstrip
