// Our host's handle and descriptor suites in a session: offered to the
// plug-in, a descriptor handed in for replay, the recorded one taken back.
#pragma once

#include <vector>

#include "testhost/descriptorSuites.h"
#include "testhost/hostSession.h"

// The session's records carry the host's handle and descriptor suites.
void offerHostSuites(HostSession& session);

// The descriptor the next start reads, with the play mode; a descriptor
// still left in the record is disposed of first, as the host owns it.
bool passDescriptor(HostSession& session, const std::vector<DescriptorItem>& items, int16_t playInfo);

// No descriptor for the next start; one still left in the record is disposed of.
void withdrawDescriptor(HostSession& session);

// The descriptor the plug-in left at finish; false when there is none.
bool recordedDescriptor(const HostSession& session, std::vector<DescriptorItem>* items);
