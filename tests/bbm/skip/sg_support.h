// Shared pieces of the SG table scheme tests: job settings, the table geometry, and checks of the
// two codes written from their definitions (not from the code under test).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/SchemeBench.h"

namespace sgtest {

struct Part {
    std::uint32_t start, end, length;
};

// "QMP Partition n ..." for n = 1 .. 16: the given partitions first, the rest unused (all ones).
inline std::map<std::string, std::uint32_t> Partitions(const std::vector<Part>& parts) {
    std::map<std::string, std::uint32_t> s;
    for (unsigned n = 1; n <= 16; ++n) {
        const std::string base = "QMP Partition " + std::to_string(n) + " ";
        const bool used = n <= parts.size();
        s[base + "Start"] = used ? parts[n - 1].start : 0xFFFFFFFFu;
        s[base + "End"] = used ? parts[n - 1].end : 0xFFFFFFFFu;
        s[base + "Length"] = used ? parts[n - 1].length : 0xFFFFFFFFu;
        s[base + "Attribute"] = 0;
    }
    return s;
}

// Bad blocks per DUT index (spelled out: nested braces would also read as one DUT's list).
inline bench::SocketLists Bad(bench::BlockList d0, bench::BlockList d1, bench::BlockList d2,
                              bench::BlockList d3) {
    return {std::move(d0), std::move(d1), std::move(d2), std::move(d3)};
}

// 64 blocks of 4 pages of 2048 + 64 bytes, at most 8 bad blocks.
inline bench::Geometry TableGeometry(std::uint32_t blocks = 64) {
    bench::Geometry g;
    g.blocks = blocks;
    g.pagesPerBlock = 4;
    g.mainBytes = 2048;
    g.spareBytes = 64;
    g.maxBad = 8;
    g.imageBlocks = blocks;
    return g;
}

// Builds a scheme of the unit's host with another geometry; deleted with DeleteObj.
inline BadBlockMgr* Build(bench::SchemeUnit& u, std::uint32_t id, const bench::Geometry& g) {
    u.host().config().values["Bad block handling type"] = id;
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blks = g.blocks;
    p.img_blks = g.imageBlocks;
    p.pages_per_blk = g.pagesPerBlock;
    p.blk_bad_max = g.maxBad;
    p.page_size = g.mainBytes;
    p.spare_size = g.spareBytes;
    p.flashapi_p = &u.host();
    p.dev_width = 8;
    return BadBlockMgr::Construct(&p, nullptr);
}

// The 256-byte parity code from its definition: code bit k (0..10) is the XOR of the data bits
// whose address (8 x byte + bit) has bit k set; 12 and 13 those with address bit 0 / bit 1
// clear; 15 the XOR of code bits 1-10 and 13.
inline std::uint16_t ParityByDefinition(const std::uint8_t* chunk) {
    auto bitAt = [chunk](unsigned a) { return (chunk[a / 8] >> (a % 8)) & 1u; };
    unsigned code = 0;
    for (unsigned k = 0; k <= 10; ++k) {
        unsigned x = 0;
        for (unsigned a = 0; a < 2048; ++a)
            if (a >> k & 1u) x ^= bitAt(a);
        code |= x << k;
    }
    unsigned c12 = 0, c13 = 0;
    for (unsigned a = 0; a < 2048; ++a) {
        if ((a & 1u) == 0) c12 ^= bitAt(a);
        if ((a & 2u) == 0) c13 ^= bitAt(a);
    }
    code |= c12 << 12 | c13 << 13;
    unsigned c15 = c13;
    for (unsigned k = 1; k <= 10; ++k) c15 ^= code >> k & 1u;
    return static_cast<std::uint16_t>(code | c15 << 15);
}

// Syndromes S1, S3, .., S35 over GF(2^14) (x^14 + x^5 + x^3 + x + 1) of the codeword made of a
// 1024-byte chunk and its 32 ECC bytes: message bit i (bit i%8 of byte i/8) is the coefficient
// of x^(8443 - i), parity bit j (bit j%8 of ECC byte j/8) that of x^(251 - j). A codeword of the
// t = 18 code has every syndrome 0.
inline bool BchSyndromesZero(const std::uint8_t* chunk, const std::uint8_t* ecc) {
    static std::vector<std::uint16_t> exp;
    const unsigned order = (1u << 14) - 1u;
    if (exp.empty()) {
        exp.resize(order);
        unsigned v = 1;
        for (unsigned e = 0; e < order; ++e) {
            exp[e] = static_cast<std::uint16_t>(v);
            v <<= 1;
            if (v & 0x4000u) v ^= 0x402Bu;
        }
    }
    std::vector<unsigned> degrees;
    for (unsigned i = 0; i < 8192; ++i)
        if (chunk[i / 8] >> (i % 8) & 1u) degrees.push_back(8443u - i);
    for (unsigned j = 0; j < 252; ++j)
        if (ecc[j / 8] >> (j % 8) & 1u) degrees.push_back(251u - j);
    for (unsigned r = 1; r <= 35; r += 2) {
        unsigned s = 0;
        for (unsigned d : degrees) s ^= exp[(static_cast<unsigned long long>(r) * d) % order];
        if (s != 0) return false;
    }
    return true;
}

// ECC bytes of a 1024-byte chunk of 0xFF in the 32-byte-per-KB code.
inline const std::vector<std::uint8_t>& FfChunkEcc() {
    static const std::vector<std::uint8_t> v = {
        0x4E, 0x58, 0x0C, 0x7D, 0x69, 0x8F, 0x04, 0x46, 0x3C, 0x7C, 0xC2, 0x8E, 0x2A, 0x3E, 0xE1, 0xBA,
        0xEF, 0x92, 0xDD, 0xEC, 0xE5, 0x65, 0x8C, 0xC8, 0x8E, 0xF1, 0x65, 0xC0, 0x03, 0x33, 0xD9, 0x00};
    return v;
}

inline std::uint32_t LE32(const std::vector<std::uint8_t>& p, std::size_t at) {
    return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<std::uint32_t>(p[at + 3]) << 24;
}

// Bytes [from, to) all equal v.
inline bool AllAre(const std::vector<std::uint8_t>& p, std::size_t from, std::size_t to,
                   std::uint8_t v) {
    for (std::size_t i = from; i < to; ++i)
        if (p[i] != v) return false;
    return true;
}

}  // namespace sgtest
