/*
 * Finds a host by exact, case-sensitive table search, so photoshop.exe in lower case yields
 * hostOther.
 */
#include "entry/identifyHost.h"

#include <cstring>

HostId hostId = hostOther;

HostId identifyHost(const char* fileName) {
    struct Known {
        const char* name;
        HostId id;
    };
    static const Known known[] = {
        {"Photoshp.exe", hostPhotoshop}, {"Photoshop.exe", hostPhotoshop},
        {"Fireworks.exe", hostFireworks}, {"AfterFX.exe", hostAfterEffects},
        {"premiere.exe", hostPremiere},
    };
    for (const Known& k : known) {
        if (std::strcmp(fileName, k.name) == 0) return k.id;
    }
    return hostOther;
}

// C:\Apps\Photoshop.exe gives Photoshop.exe; the result points into path and lives no longer than
// it.
const char* fileNameOfPath(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}
