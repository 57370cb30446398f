// soblen-host's terminal: whether a progress line can be redrawn on it, and
// Ctrl+C taken as a request to stop between files.
#pragma once

// True when standard error is a console (a terminal under Wine), not a
// pipe or a file.
bool errorsGoToTerminal();

// From now on Ctrl+C and Ctrl+Break do not end the program; they are seen
// by interruptRequested.
void catchInterruption();
bool interruptRequested();
