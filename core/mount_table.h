#pragma once

#include <string>
#include <vector>

// The mount points of `mountsText` (the text of /proc/self/mounts) that hold real files, as
// the folder picker lists them for drives: "/" first (always, even when the table lacks it),
// then the others in alphabetical order, letter case ignored, each once. Pseudo file
// systems, anything under /proc, /sys and /dev, memory file systems under /run, container
// and snap internals, hidden mount points and those that `isFolder` rejects are left out.
// Mount points come without a trailing separator, except "/".
std::vector<std::string> DrivesFromMountTable(const std::string& mountsText,
                                              bool (*isFolder)(const std::string& path));

// The drives of this machine, from /proc/self/mounts.
std::vector<std::string> SystemDrives();
