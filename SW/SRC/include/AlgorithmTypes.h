// Enumerations shared by the algorithm framework, the host interface and the schemes.
#pragma once

#include <cstdint>

namespace AlgorithmTypes {

// Algorithm kind; bit 31 of the stored word marks an object living in the scratch heap.
enum ALGO_TYPE_E : std::uint32_t {
    ALGO_BASE = 1,
    ALGO_FLASH = 2,
    ALGO_FLASH64 = 5,
    ALGO_TYPE_ALIGNEDBUF = 0x80000000u,
};

enum ALG_SUPPORT_QUERY_E : std::uint32_t {
    ALG_SUPPORT_PAGING = 0,
    ALG_SUPPORT_HF = 2,
};

// Operation codes of per-socket failure reports.
enum DEV_OP_E : std::uint32_t {
    IDCHECK = 0,
    BLANKCHECK = 1,
    ERASE = 2,
    PROGRAM = 3,
    VERIFY = 5,
    READ = 6,
    BBSTYLE = 7,       // bad-block table or mark-style failure
    OP_CLEARED = 23,   // a cleared per-socket failure record
    NO_OPERATION = 23,
};

}  // namespace AlgorithmTypes

enum PROG_API_TYPE_E : std::uint32_t {
    PROG_API_BASE = 1,
    PROG_API_FLASH = 2,
};

// Programmer pin identifiers; other numbers are used by value (pin 12, A19 = 179).
enum PIN_NAME_E : std::uint32_t {
    PIN_VCC = 1,
    PIN_VSS = 3,
    PIN_CE = 8,
    PIN_NC = 31,
    PIN_D0 = 32,
    PIN_D1 = 33,
    PIN_D2 = 34,
    PIN_D3 = 35,
    PIN_D4 = 36,
    PIN_D5 = 37,
    PIN_D6 = 38,
    PIN_D7 = 39,
    PIN_A0 = 160,
    PIN_A4 = 164,
    PIN_A5 = 165,
    PIN_A6 = 166,
    PIN_A7 = 167,
    PIN_A9 = 169,
    PIN_A17 = 177,
    PIN_A18 = 178,
    PIN_A19 = 179,
    PIN_A26 = 186,
    PIN_A27 = 187,
    PIN_A28 = 188,
    PIN_A29 = 189,
    PIN_A30 = 190,
    PIN_A31 = 191,
};

enum PIN_LEVEL_E : std::uint32_t {
    PIN_LOW = 0,
    PIN_HIGH = 1,
};

// The host's two per-block lists.
enum BLOCK_LIST_E : std::uint32_t {
    BLOCK_LIST_ERASE = 0,
    BLOCK_LIST_PROGRAM = 1,
};
