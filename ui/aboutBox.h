#pragma once

#include "hostapi/pluginHost.h"

// Shows the modal about box, owned by the host's window; a click closes it.
void showAboutBox(const AboutRecord* about);
