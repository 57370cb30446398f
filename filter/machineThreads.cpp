// The module's share-out of the pass: every processor of the machine.
#include "filter/passThreads.h"

PassThreading passThreading() { return machineThreading(); }
