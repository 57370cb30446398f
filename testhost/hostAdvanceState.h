// advanceState as a host serves it: the requested rectangles and planes are
// copied into buffers of the host's own, with the requested padding outside
// the image, or, when the session says so and the request allows, handed
// over as pointers into the document and the run's output image; what the
// plug-in leaves in an output buffer is taken back into the run's output
// image when the host moves on.
#pragma once

#include "testhost/hostSession.h"

OSErr hostAdvanceState();

// Serves the record's current request for the session.
OSErr deliverRequest(HostSession& session);

// Takes the output buffer back into session.output, checks that the input
// and every guard zone (for pointers into the output: all of it outside
// outRect) are untouched, and drops the buffers.
void commitDelivery(HostSession& session);

// Checks that no one wrote into the buffers of earlier requests, and frees them.
void dropRetiredBuffers(HostSession& session);
