#include "framework/lm_alg.h"

extern "C" void lm_alg_main(void) {
    LmAlgInit();
    stop(current_process());
}
