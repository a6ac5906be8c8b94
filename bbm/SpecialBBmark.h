// SPECIAL_BBMARK_DESC: how a scheme tells the algorithm to recognise its target's bad-block mark.
//
// One 16-bit code per spare-area bus word, from the first word on (a byte on an 8-bit bus, a
// 16-bit word on a 16-bit bus), ended by SBBM_END. The algorithm reads one word per code and
// combines the compared ones: every AND code must see the mark, any OR code may
// (StdNand::SpecialBBmarkCompare). A scheme hands it out through HasSpecialBBmark and
// GetSpecialBBmark; the array lives in the host's heap and is the scheme's to free.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FlashProgAPI.h"

enum SBBM_CODE_E : std::uint16_t {
    SBBM_SKIP = 0,      // read, not compared
    SBBM_WORD_AND = 1,  // whole word
    SBBM_WORD_OR = 2,
    SBBM_LOW_AND = 3,   // low byte
    SBBM_LOW_OR = 4,
    SBBM_HIGH_AND = 5,  // high byte
    SBBM_HIGH_OR = 6,
    SBBM_END = 15,
};

struct BBMarkCode {
    std::uint32_t position;  // spare-area bus word
    std::uint16_t code;
};

// The codes a descriptor carries on one bus width. Default-constructed: the width is refused.
struct BBMarkCodes {
    const BBMarkCode* codes = nullptr;
    std::size_t count = 0;
    bool accepted = false;

    constexpr BBMarkCodes() = default;
    constexpr BBMarkCodes(const BBMarkCode* c, std::size_t n) : codes(c), count(n), accepted(true) {}
    template <std::size_t N>
    constexpr BBMarkCodes(const BBMarkCode (&c)[N]) : codes(c), count(N), accepted(true) {}
};

// One scheme's descriptor: every entry starts as SBBM_SKIP, then the bus width's codes are
// written in order, then SBBM_END at end .. endLast (at end alone when endLast is below it), so
// a code at an end position gives way to the end code.
struct BBMarkDescSpec {
    std::uint32_t entries;  // codes in the array (2 bytes each from the host)
    std::uint32_t end;
    std::uint32_t endLast;
    BBMarkCodes bus8;
    BBMarkCodes bus16;
};

enum class BBMarkBuild {
    Built,         // desc now holds the new descriptor
    Kept,          // desc was already set and is left as it is
    NoMemory,      // the host had no memory: desc stays null
    WidthRefused,  // the bus width has no codes: desc stays null (the caller throws)
    BadSpec,       // an end or code position lies outside the entries: nothing allocated
};

// Builds the descriptor into desc unless desc is already set (a scheme builds it once, at its
// first Initialize). wordBytes is the bus word size, 1 or 2; any other refuses. Nothing is
// thrown: the caller decides, so that the throw names the scheme.
BBMarkBuild BuildSpecialBBmark(FlashProgAPI* api, std::uint16_t*& desc,
                               const BBMarkDescSpec& spec, std::uint32_t wordBytes);

// Returns the descriptor to the host's heap and clears the pointer; a null one is left alone.
void FreeSpecialBBmark(FlashProgAPI* api, std::uint16_t*& desc);
