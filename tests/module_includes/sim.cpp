// Module code must not see the simulated programmer.
#include "platform/sim/bus.h"
