/*
 * Puts the host's suites into a session and manages the descriptor handle that travels through
 * them. offerHostSuites must come before the run is set up, as the record copies these pointers;
 * without descriptor parameters the other functions do nothing or return false.
 */
#include "testhost/hostScripting.h"

#include "testhost/handleSuite.h"

void offerHostSuites(HostSession& session) {
    session.suites.handleProcs = hostHandleProcs();
    session.suites.descriptorParameters = hostDescriptorParameters();
}

void withdrawDescriptor(HostSession& session) {
    PIDescriptorParameters* parameters = session.suites.descriptorParameters;
    if (parameters == nullptr) return;
    disposeHostHandle(parameters->descriptor);
    // Cleared so that the disposed handle is neither read nor disposed of again.
    parameters->descriptor = nullptr;
}

bool passDescriptor(HostSession& session, const std::vector<DescriptorItem>& items, int16_t playInfo) {
    PIDescriptorParameters* parameters = session.suites.descriptorParameters;
    if (parameters == nullptr) return false;
    withdrawDescriptor(session);
    parameters->descriptor = newDescriptorHandle(items);
    parameters->playInfo = playInfo;
    return parameters->descriptor != nullptr;
}

bool recordedDescriptor(const HostSession& session, std::vector<DescriptorItem>* items) {
    const PIDescriptorParameters* parameters = session.suites.descriptorParameters;
    return parameters != nullptr && readDescriptorHandle(parameters->descriptor, items);
}
