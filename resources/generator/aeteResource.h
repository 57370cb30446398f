// The scripting terminology (resource "AETE" 16000): the event and the three
// parameters under which hosts record and replay a run.
#pragma once

#include <cstdint>

#include "resources/generator/resourceBytes.h"

constexpr uint16_t aeteResourceId = 16000;

Bytes buildAete();
