// The load-module configuration record that the OSE loader reads from section .lmcon.
//
// 4164 bytes; every number is a big-endian byte sequence except the self address, a relocated
// pointer to the record: a 32-bit word at offset 20 on the target, pointer-sized (using the zero
// bytes after it) on a 64-bit build, so that no field moves.
#pragma once

#include <cstdint>

#pragma pack(push, 4)
struct LmConfiguration {
    std::uint8_t magic[4];          // 0x2BAD4ADA
    std::uint8_t textAreaSize[4];   // sizeof text
    std::uint8_t textLength[4];     // configuration text in bytes, final line feed included
    std::uint8_t reserved0[8];
    const LmConfiguration* self;    // offset 20
    std::uint8_t reserved1[16 - sizeof(void*)];
    char name[32];                  // "OSE load module"
    char text[4096];                // KEY=value lines, NUL-padded
};
#pragma pack(pop)

static_assert(sizeof(LmConfiguration) == 4164, "the loader reads a 4164-byte record");

extern "C" const LmConfiguration lm_configuration;
