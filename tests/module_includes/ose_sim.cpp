// Module code must not see the OSE stand-in's controls.
#include "platform/ose/ose_sim.h"
