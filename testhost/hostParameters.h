// The parameter block in the parameters handle the host keeps between runs,
// as the plug-in stores it.
#pragma once

#include "testhost/hostSession.h"

// Writes the values as if an earlier run had stored them; a host handle is
// made when the session has no parameters handle yet.
void storeParameters(HostSession& session, StoredParameters values);

// False when there is no parameters handle or it holds no data.
bool storedParameters(const HostSession& session, StoredParameters* values);
