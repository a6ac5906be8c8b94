// The algorithm signature record in section .algo_sig, read by the host from the module file;
// no code of the module reads it. Text only, so it has no byte order.
#pragma once

#include <cstdint>

struct AlgoSignature {
    char banner[40];         // "Kestrova Corporation Algorithm"
    char text[1000];         // OS=, Compiler=, Builddate=, Encryption=, Signature= lines
    std::uint8_t tail[12];   // zero
};

static_assert(sizeof(AlgoSignature) == 1052, "the host reads a 1052-byte section");

extern "C" const AlgoSignature algo_signature;
