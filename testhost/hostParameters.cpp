/*
 * Keeps the parameter values behind a handle, a pointer to a pointer, so both functions look
 * through it once to reach the bytes.
 */
#include "testhost/hostParameters.h"

#include <cstring>

#include "testhost/handleSuite.h"

void storeParameters(HostSession& session, StoredParameters values) {
    if (session.parameters == nullptr) session.parameters = newHostHandle(sizeof(StoredParameters));
    std::memcpy(*reinterpret_cast<Ptr*>(session.parameters), &values, sizeof values);
    // Keeps the current record in step until setUpFilterRecord copies the handle in again.
    session.record.parameters = session.parameters;
}

bool storedParameters(const HostSession& session, StoredParameters* values) {
    if (session.parameters == nullptr) return false;
    const Ptr data = *reinterpret_cast<Ptr*>(session.parameters);
    if (data == nullptr) return false;
    std::memcpy(values, data, sizeof *values);
    return true;
}
