/*
 * Turns on the descriptor switches, through calls that take no session, then sets the given
 * session's buffer and memory limits.
 */
#include "testhost/strictHost.h"

#include "testhost/descriptorSuites.h"

void useStrictHost(HostSession& session) {
    nullDeliveredKeys(true);
    coerceNumbers(true);
    recordIntegersAs(typeFloat);
    HostSettings& settings = session.settings;
    settings.deliverInPlace = false;
    settings.freshGuardedBuffers = true;
    settings.extraRowBytes = strictHostRowPadding;
    settings.maxSpace = strictHostMaxSpace;
}
