// Everything of the simulated programmer.
#pragma once

#include "platform/sim/programmer.h"
