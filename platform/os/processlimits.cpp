/*
 * Sets the soft and hard core size limits to zero; child processes inherit both.
 */
#include "platform/os/processlimits.h"

#include <sys/resource.h>

namespace platform {

bool DisableCoreDumps()
{
    const rlimit none{0, 0};
    return setrlimit(RLIMIT_CORE, &none) == 0;
}

} // namespace platform
