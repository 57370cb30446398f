#pragma once

#include "hostapi/pluginHost.h"

void showAboutBox(const AboutRecord* about);
