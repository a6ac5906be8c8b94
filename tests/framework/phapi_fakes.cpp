/*
 * Gives each test a wrapper in its start-up state and undoes this afterwards. The constructor
 * installs the test's bus, saves the callback table and its count, and resets the wrapper's
 * statics; the destructor puts the saved callbacks and the previous bus back. The board methods
 * only poke chip-select registers, so they must run before registerHost decodes them.
 */
#include "phapi_fakes.h"

#include "framework/ScratchHeap.h"

namespace phapi_test {

PhapiEnv::PhapiEnv() : prevBus_(plat::installBus(&bus)), savedCount_(nNumInitCB) {
    for (int i = 0; i < MAX_INIT_CALLBACKS; ++i) savedCallbacks_[i] = InitializeCallBacks[i];
    nNumInitCB = 0;
    theLM_Phapi = LM_Phapi();
    LM_Phapi::m_initialized = false;
    LM_Phapi::m_flashapi_p = nullptr;
    pQXCurPtrNum = 0;
    bus.sprs[638] = IMMR;
    boardType1();
}

PhapiEnv::~PhapiEnv() {
    theLM_Phapi = LM_Phapi();
    LM_Phapi::m_initialized = false;
    LM_Phapi::m_flashapi_p = nullptr;
    pQXCurPtrNum = 0;
    for (int i = 0; i < MAX_INIT_CALLBACKS; ++i) InitializeCallBacks[i] = savedCallbacks_[i];
    nNumInitCB = savedCount_;
    plat::installBus(prevBus_);
}

void PhapiEnv::boardType1(std::uint32_t or3) {
    bus.poke(BR3, 0xFA400001);
    bus.poke(OR3, or3);
    bus.poke(BR0, 0xFF000001);
    bus.poke(OR0, 0xFFF00000);
}

void PhapiEnv::boardType2(std::uint32_t or0) {
    bus.poke(BR3, 0xFB000001);
    bus.poke(OR3, 0xFFFF0020);
    bus.poke(BR0, 0xFA400001);
    bus.poke(OR0, or0);
}

void PhapiEnv::noBoard() {
    bus.poke(BR3, 0xFB000001);
    bus.poke(BR0, 0xFF000001);
}

}  // namespace phapi_test
