#pragma once

namespace platform {

// Switches core dumps off for this process, so a crash leaves no copy of what the
// process holds in memory (the API token, passwords) on disk. True when it took.
bool DisableCoreDumps();

} // namespace platform
