// Reading and writing the scripting descriptor at start and finish. Both need
// the parameter block; the filter run calls them only when it exists.
#pragma once

#include "entry/globals.h"

constexpr DescriptorKeyID keyAmount = fourCharCode("Amnt");
constexpr DescriptorKeyID keyWeight = fourCharCode("Wigt");
constexpr DescriptorKeyID keyThreshold = fourCharCode("Thsh");

// Takes Amount, Weight and Threshold from the host's descriptor, disposes of
// the descriptor, and sets queryForParameters from the host's play mode.
// Returns the last failure the host's suite reported, or statusBefore when
// there was none.
OSErr readScriptParameters(Globals* globals, OSErr statusBefore);
// Hands the host a new descriptor with the three values, for recording.
void writeScriptParameters(Globals* globals);

bool descriptorSuitesAvailable(const PIDescriptorParameters* descriptorParameters);
bool playInfoShowsDialog(const PIDescriptorParameters* descriptorParameters);

// Close the token and leave it 0. The reader also disposes of the host's
// descriptor; the writer replaces it with the one it made.
OSErr closeScriptReader(PIDescriptorParameters* descriptorParameters, const HandleProcs* handleProcs,
                        PIReadDescriptor* token);
void closeScriptWriter(PIDescriptorParameters* descriptorParameters, const HandleProcs* handleProcs,
                       PIWriteDescriptor* token);
