// Throwing: the codes every subsystem hands to the host's throw operation, and the throw itself.
#pragma once

#include <cstdint>

// First argument of every throw; the host shows it with the message (which may be NULL).
enum EXC_CODE_E : std::uint32_t {
    EXC_SCRATCH_HEAP = 31,   // scratch heap exhausted
    EXC_ASSERT = 32,         // internal check failed: "assert failed: <condition>"
    EXC_NOT_SUPPORTED = 33,  // operation or setting not supported
    EXC_BOARD_TYPE = 37,     // controller board not recognised
    EXC_PARAM_RANGE = 39,    // argument out of range
    EXC_ADDR_RANGE = 40,     // block, page or image offset outside the image or device
    EXC_IMAGE_SIZE = 41,     // user image larger than the space available
    EXC_NO_MEMORY = 545,     // buffer or host work area too small
    EXC_CONFIG = 552,        // configuration or data error
    EXC_GENERAL = 553,       // device, setting or bad-block error
    EXC_HF_SEEK = 689,       // Hyper-Feed image stream not positioned
};

// The throw every subsystem uses: initialises LM_Phapi when it has not been, then hands the four
// values unchanged to FlashProgAPI::ExceptionThrow, which does not return. Before a host is
// registered (AlgoCreate runs before the handshake) it writes the debug line
// "Error at %s line %d: %s\n" instead and returns; callers must not rely on running on.
void ExcErrorMsg(std::uint32_t code, std::uint16_t line, const char* file, const char* message);
