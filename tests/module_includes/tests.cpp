// Module code must not see the tests or their bench.
#include "tests/support/SchemeBench.h"
