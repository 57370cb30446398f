// Filling in the FilterRecord for a run from the session's document,
// settings and optional suites.
#pragma once

#include "testhost/hostSession.h"

// The image mode's bytes per sample as the host stores it.
int32_t bytesPerSampleOfMode(int16_t imageMode);

// A fresh record for a new run; the parameters handle the host keeps is
// handed in again.
void setUpFilterRecord(HostSession& session);

// The window a Windows host runs in, set once the host has opened it; the
// plug-in's dialogs are owned by it unless the session names its own.
extern void* hostMainWindow;

// The owner window the session hands to the plug-in.
void* ownerWindowOf(const HostSession& session);

// The filter rectangle the session announces.
Rect announcedFilterRect(const HostSession& session);
