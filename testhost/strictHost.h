// The careful host: the freedoms the host interface leaves a host, taken all
// at once, for the end-to-end tests and soblen-host --strict.
#pragma once

#include "testhost/hostSession.h"

// Far less than a whole document of the tests takes, as a host short of
// memory offers.
constexpr int32_t strictHostMaxSpace = 256 * 1024;
// Odd, so that no row after the first starts where a plug-in might assume.
constexpr int32_t strictHostRowPadding = 13;

// Each key nulled in the plug-in's key array as it is delivered; recorded
// integers kept as doubles and handed back converted, with coercedParamErr;
// buffers at fresh addresses for every request, of the requested planes
// only, with guard bytes in each row's padding; a small maxSpace. The
// descriptor suite's part holds for the process until resetHostDescriptors.
void useStrictHost(HostSession& session);
