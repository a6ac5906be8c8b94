#include "bbm/codes/WordCrc.h"

namespace codes {
namespace {

struct Tables {
    uint32_t t[256];        // T
    uint32_t four[4][256];  // four rounds of the update applied to byte k of the register alone
};

constexpr Tables Build() {
    Tables x{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        x.t[i] = r;
    }
    // One round is linear in the register (T is), so four rounds are the XOR of what they make
    // of each register byte on its own: one look-up per byte instead of four dependent ones.
    for (int k = 0; k < 4; ++k)
        for (uint32_t v = 0; v < 256; ++v) {
            uint32_t c = v << (8 * k);
            for (int round = 0; round < 4; ++round) c = x.t[c & 0xFFu] ^ (c >> 8);
            x.four[k][v] = c;
        }
    return x;
}

constexpr Tables kTables = Build();
static_assert(kTables.t[1] == 0x04C11DB7u && kTables.t[128] == 0x690CE0EEu, "MSB-first table");

}  // namespace

const uint32_t* WordCrcTable() { return kTables.t; }

uint32_t WordCheck(const uint32_t* words, size_t count) {
    if (count == 0) return 0;
    const auto& f = kTables.four;
    uint32_t c = ~words[0];
    for (size_t i = 1; i < count; ++i)
        c = f[0][c & 0xFFu] ^ f[1][(c >> 8) & 0xFFu] ^ f[2][(c >> 16) & 0xFFu] ^ f[3][c >> 24] ^ words[i];
    return ~c;
}

uint32_t crc32word(const uint32_t* words, size_t bytes) {
    if (bytes == 0 || bytes % 4 != 0) return 0xFFFFFFFFu;
    return WordCheck(words, bytes / 4);
}

}  // namespace codes
