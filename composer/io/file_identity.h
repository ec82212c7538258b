// What a file carries beyond its bytes (owner, group, permission and set-id
// bits, extended attributes, POSIX ACLs among them), taken from a file and
// given to the new file that replaces it.
#pragma once

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace glyphstrip {

struct TFileIdentity {
  struct stat status {};
  // Name and value of each extended attribute this process may read.
  std::vector<std::pair<std::string, std::string>> attributes;
};

// The identity of the file at `path` (a final link not followed), whose
// status is `status`: 0, or the errno of a failure to list its attributes.
int ReadIdentity(const std::string& path, const struct stat& status, TFileIdentity& identity);

// Which of the owner and group the new file has now.
struct TOwnership {
  bool owner = false;
  bool group = false;
};

// Gives the file open at `fd` the owner and group of `identity` as far as
// this process may; the rest is its own, as a new file's would be. Before
// the permission bits: a change of owner clears the set-id bits.
TOwnership GiveOwnership(int fd, const TFileIdentity& identity);

// Gives the file open at `fd` the permission bits of `identity`, the set-id
// bits only when `ownership` is whole, and exactly its extended attributes:
// those the new file has and the old lacks (an ACL from the folder's
// default) go. Once the bytes are written, since a write by another user
// clears the set-id bits. An attribute this process may not set is left
// out, as a write of its own would lose it (a file capability). 0 or the
// errno of a failure.
int GiveModeAndAttributes(int fd, const TFileIdentity& identity, TOwnership ownership);

}  // namespace glyphstrip
