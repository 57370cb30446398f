// The plug-in property list (resource "PIPL" 16000): what a host reads before
// it ever calls the module.
#pragma once

#include <cstdint>

#include "resources/generator/resourceBytes.h"

enum PiplArchitecture { piplX86, piplX64 };

constexpr uint16_t piplResourceId = 16000;

Bytes buildPipl(PiplArchitecture architecture);
