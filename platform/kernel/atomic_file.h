// Replacing a file so that a crash leaves either the old contents or the
// new, never a mixture: a temporary file beside it, fsync, rename over the
// old file, fsync of the folder. For the platform's own files (the
// registry) and the build tools' outputs.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The file a path names: the path itself, or the final target of the
// symbolic links it goes through (which need not exist yet). False (errno
// set) when a link cannot be read or the chain is too long.
bool FinalTarget(const std::string& path, std::string* target);

// Writes bytes as the whole file at path. A symbolic link is followed and
// the file it points to is replaced: the link stays. A file being replaced
// keeps its mode (and owner, where we may set it); a new file gets
// newFileMode less the umask. Refuses, untouched, a path that exists and is
// not a regular file (a directory, a FIFO, a device). False with errno set
// on failure; the temporary file is then removed.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         unsigned newFileMode = 0666);

// The temporary files that writes of path left behind when their process
// was killed before the rename: PATH.tmp-XXXXXX beside the final target.
// Removes them; call it only while no other process can be writing path
// (under the caller's own lock). Returns how many were removed.
int RemoveAtomicLeftovers(const std::string& path);

} // namespace platform
