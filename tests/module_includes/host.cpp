// Module code must not see the host stand-in.
#include "platform/host/Host.h"
