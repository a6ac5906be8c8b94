#include "bbm/codes/Hamming.h"

#include <cstring>

namespace codes {

uint8_t ecc_gen[3];

namespace {

inline uint64_t LoadLe64(const uint8_t* p) {
    return uint64_t(p[0]) | (uint64_t(p[1]) << 8) | (uint64_t(p[2]) << 16) |
           (uint64_t(p[3]) << 24) | (uint64_t(p[4]) << 32) | (uint64_t(p[5]) << 40) |
           (uint64_t(p[6]) << 48) | (uint64_t(p[7]) << 56);
}

constexpr uint8_t kColumnMasks[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};

constexpr unsigned ParityBits8(unsigned x) {
    x ^= x >> 4;
    x ^= x >> 2;
    x ^= x >> 1;
    return x & 1u;
}

// Per byte value: bit 0 its parity, bit 1 zero, bits 2..7 CP0..CP5.
struct ColumnTable {
    uint8_t v[256];
    constexpr ColumnTable() : v() {
        for (unsigned c = 0; c < 256; ++c) {
            unsigned e = ParityBits8(c);
            for (unsigned n = 0; n < 6; ++n) e |= ParityBits8(c & kColumnMasks[n]) << (2 + n);
            v[c] = static_cast<uint8_t>(e);
        }
    }
};
constexpr ColumnTable kColumns;

inline unsigned Fold8(uint64_t x) {
    x ^= x >> 32;
    x ^= x >> 16;
    x ^= x >> 8;
    return static_cast<unsigned>(x & 0xFF);
}

inline unsigned Parity64(uint64_t x) { return kColumns.v[Fold8(x)] & 1u; }

inline unsigned Parity8(unsigned x) { return kColumns.v[x & 0xFF] & 1u; }

// Byte-offset pairs first from bit `firstLine` upward (count of them), the three bit-in-byte
// pairs, then the pair of bit 0: the shared packing of make_ecc_512byte and make_ecc_3byte.
int ParityPairs(const HammingSums& s, unsigned lineBits) {
    const unsigned odd = s.lineOdd;                       // XOR of the bits whose A is 1
    const unsigned even = odd ^ (s.total ? ~0u : 0u);     // ... whose A is 0
    auto pair = [&](unsigned k) { return ((even >> k) & 1u) | (((odd >> k) & 1u) << 1); };
    unsigned code = 0;
    unsigned at = 0;
    for (unsigned k = 1; k < lineBits; ++k, at += 2) code |= pair(k) << at;
    code |= unsigned(kColumns.v[s.columns] >> 2) << at;  // (CP0, CP1), (CP2, CP3), (CP4, CP5)
    at += 6;
    code |= pair(0) << at;
    at += 2;
    return static_cast<int>(code ^ ((1u << at) - 1));     // every parity starts at 1
}

// Spreads the low 16 bits of x to the even bit positions 0, 2, .., 30.
inline uint32_t SpreadEven(uint32_t x) {
    x &= 0xFFFF;
    x = (x | (x << 8)) & 0x00FF00FFu;
    x = (x | (x << 4)) & 0x0F0F0F0Fu;
    x = (x | (x << 2)) & 0x33333333u;
    x = (x | (x << 1)) & 0x55555555u;
    return x;
}

// The three bytes of EccGen3's layout from the sums: pairs (LPk(0), LPk(1)) from bit 0 up, then
// CP0..CP5 in bits 2..7 of the last byte.
void PackGen3(const HammingSums& s, uint8_t* out, uint8_t invert) {
    const uint32_t odd = s.lineOdd & 0x1FFu;
    const uint32_t even = odd ^ (s.total ? 0x1FFu : 0u);  // LPk(0)
    const uint32_t line = SpreadEven(even) | (SpreadEven(odd) << 1);
    out[0] = static_cast<uint8_t>(line ^ invert);
    out[1] = static_cast<uint8_t>((line >> 8) ^ invert);
    out[2] = static_cast<uint8_t>(((kColumns.v[s.columns] & 0xFCu) | (line >> 16)) ^ invert);
}

}  // namespace

unsigned ColumnParity(uint8_t c, unsigned n) { return Parity8(c & kColumnMasks[n]); }

const uint8_t* ColumnParityTable() { return kColumns.v; }

namespace {

struct WordSums {
    uint64_t all = 0, w1 = 0, w2 = 0, w4 = 0;  // all words; words with index bit 0, 1, 2 set
};

// One block of eight words: byte-index bits 0-2 are the lanes of a word, 3-5 the word in the
// block. Returns the XOR of the block's words.
inline uint64_t SumBlock(const uint8_t* p, WordSums& s) {
    const uint64_t x0 = LoadLe64(p), x1 = LoadLe64(p + 8), x2 = LoadLe64(p + 16),
                   x3 = LoadLe64(p + 24), x4 = LoadLe64(p + 32), x5 = LoadLe64(p + 40),
                   x6 = LoadLe64(p + 48), x7 = LoadLe64(p + 56);
    const uint64_t odd = x1 ^ x3 ^ x5 ^ x7;
    const uint64_t sum = x0 ^ x2 ^ x4 ^ x6 ^ odd;
    s.w1 ^= odd;
    s.w2 ^= x2 ^ x3 ^ x6 ^ x7;
    s.w4 ^= x4 ^ x5 ^ x6 ^ x7;
    s.all ^= sum;
    return sum;
}

HammingSums Finish(const WordSums& s, const uint64_t* blockBit, unsigned blockBits) {
    HammingSums h;
    // Byte-index bits 0-2 and the total from the parities of the eight lanes of s.all: one
    // fold to a lane-parity byte (lane j in bit j), then its column parities CP1, CP3, CP5.
    uint64_t lanes = s.all;
    lanes ^= lanes >> 4;
    lanes ^= lanes >> 2;
    lanes ^= lanes >> 1;
    lanes &= 0x0101010101010101ull;
    const unsigned e = kColumns.v[(lanes * 0x0102040810204080ull) >> 56];
    uint32_t line = ((e >> 3) & 1u) | ((e >> 4) & 2u) | ((e >> 5) & 4u);
    line |= Parity64(s.w1) << 3;
    line |= Parity64(s.w2) << 4;
    line |= Parity64(s.w4) << 5;
    for (unsigned j = 0; j < blockBits; ++j) line |= uint32_t(Parity64(blockBit[j])) << (6 + j);
    uint64_t f = s.all;
    f ^= f >> 32;
    f ^= f >> 16;
    f ^= f >> 8;
    h.columns = static_cast<uint8_t>(f);
    h.lineOdd = line;
    h.total = static_cast<uint8_t>(e & 1u);
    return h;
}

// Blocks of 64 bytes, the block-number bits unrolled: 512 bytes (8 blocks) is the size nearly
// every caller uses, 256 (4 blocks) the size of each YAFFS-style stream.
template <unsigned Blocks>
HammingSums SumBlocks(const uint8_t* p) {
    static_assert(Blocks == 4 || Blocks == 8, "unrolled block counts");
    WordSums s;
    uint64_t b[Blocks];
    for (unsigned k = 0; k < Blocks; ++k) b[k] = SumBlock(p + 64 * k, s);
    if constexpr (Blocks == 8) {
        const uint64_t bits[3] = {b[1] ^ b[3] ^ b[5] ^ b[7], b[2] ^ b[3] ^ b[6] ^ b[7],
                                  b[4] ^ b[5] ^ b[6] ^ b[7]};
        return Finish(s, bits, 3);
    } else {
        const uint64_t bits[2] = {b[1] ^ b[3], b[2] ^ b[3]};
        return Finish(s, bits, 2);
    }
}

}  // namespace

HammingSums HammingSum(const uint8_t* data, size_t bytes) {
    if (bytes == 512) return SumBlocks<8>(data);
    if (bytes == 256) return SumBlocks<4>(data);
    if (bytes % 64 == 0) {
        WordSums s;
        uint64_t blockBit[32] = {};
        const size_t blocks = bytes / 64;
        unsigned blockBits = 0;
        while ((size_t(1) << blockBits) < blocks) ++blockBits;
        for (size_t blk = 0; blk < blocks; ++blk) {
            const uint64_t sum = SumBlock(data + 64 * blk, s);
            for (size_t b = blk, j = 0; b; b >>= 1, ++j)
                if (b & 1) blockBit[j] ^= sum;
        }
        return Finish(s, blockBit, blockBits);
    }
    // Other lengths: the word path over the whole 64-byte blocks, the byte loop for the rest.
    const size_t head = bytes & ~size_t(63);
    HammingSums s = head != 0 ? HammingSum(data, head) : HammingSums{};
    for (size_t i = head; i < bytes; ++i) {
        s.columns ^= data[i];
        if (Parity8(data[i])) {
            s.total ^= 1;
            s.lineOdd ^= static_cast<uint32_t>(i);
        }
    }
    return s;
}

uint16_t mphalnand_ECCCalculate(const uint8_t* data, size_t bytes) {
    // Per column k the XOR of c(k) where the column's parity is 1; per index bit j its line
    // parity, at bit 4 + j.
    static const struct ColumnCodes {
        uint8_t v[256];
        ColumnCodes() : v() {
            const uint8_t c[8] = {0xD, 0x7, 0xC, 0xA, 0x6, 0x9, 0x5, 0x3};
            for (unsigned x = 0; x < 256; ++x)
                for (unsigned k = 0; k < 8; ++k)
                    if (x >> k & 1u) v[x] = static_cast<uint8_t>(v[x] ^ c[k]);
        }
    } kCodes;
    const HammingSums s = HammingSum(data, bytes);
    return static_cast<uint16_t>(((s.lineOdd << 4) & 0x3FF0u) | kCodes.v[s.columns]);
}

void EccGen3(const uint8_t* data, bool invert) {
    PackGen3(HammingSum(data, 512), ecc_gen, invert ? 0xFF : 0x00);
}

void EccGen_S(const uint8_t* data, uint8_t* dst) { PackGen3(HammingSum(data, 512), dst, 0xFF); }

void Compute512_Xil(const uint8_t* data, uint8_t* ecc) {
    const HammingSums s = HammingSum(data, 512);
    const uint32_t odd = s.lineOdd & 0x1FFu;
    const uint32_t even = odd ^ (s.total ? 0x1FFu : 0u);
    const unsigned cp = kColumns.v[s.columns] >> 2;  // bit n = CPn
    const unsigned low = (cp & 1u) | (cp >> 1 & 2u) | (cp >> 2 & 4u);   // CP0 CP2 CP4: bit value 0
    const unsigned high = (cp >> 1 & 1u) | (cp >> 2 & 2u) | (cp >> 3 & 4u);  // CP1 CP3 CP5: value 1
    const uint8_t invert = s.total ? 0x00 : 0xFF;
    ecc[0] = static_cast<uint8_t>(((even & 0x1Fu) << 3 | low) ^ invert);
    ecc[1] = static_cast<uint8_t>(((odd & 1u) << 7 | high << 4 | (even >> 5 & 0x0Fu)) ^ invert);
    ecc[2] = static_cast<uint8_t>((odd >> 1) ^ invert);
}

HammingSums HammingSumWordSwapped(const uint8_t* data, size_t bytes) {
    HammingSums s = HammingSum(data, bytes);
    // Address bits 0 and 1 count from the other end of each 4-byte word.
    if (s.total) s.lineOdd ^= 3u;
    return s;
}

void make_ecc_512(const uint8_t* data) { PackGen3(HammingSumWordSwapped(data, 512), ecc_gen, 0x00); }

void stream_split(const uint8_t* words, uint8_t* streamA, uint8_t* streamB) {
    // Four words per step; in each 16-bit lane the even bits gather in the low byte and the odd
    // bits in the high byte, in order (three delta swaps).
    auto deltaSwap = [](uint64_t x, unsigned shift, uint64_t mask) {
        const uint64_t t = (x ^ (x >> shift)) & mask;
        return x ^ t ^ (t << shift);
    };
    for (unsigned i = 0; i < 256; i += 4) {
        uint64_t x = LoadLe64(words + 2 * i);
        x = deltaSwap(x, 1, 0x2222222222222222ull);
        x = deltaSwap(x, 2, 0x0C0C0C0C0C0C0C0Cull);
        x = deltaSwap(x, 4, 0x00F000F000F000F0ull);
        for (unsigned j = 0; j < 4; ++j) {
            streamB[i + j] = static_cast<uint8_t>(x >> (16 * j));
            streamA[i + j] = static_cast<uint8_t>(x >> (16 * j + 8));
        }
    }
}

void yaffs_ECCCalculate(const uint8_t* streamA, const uint8_t* streamB, uint8_t* dst16) {
    struct Bits {
        unsigned lp, lpc, columns;  // LP, LP' (8 bits each), XOR of all bytes
        unsigned Lp(unsigned k) const { return (lp >> k) & 1u; }
        unsigned Lpc(unsigned k) const { return (lpc >> k) & 1u; }
        unsigned Cp(unsigned n) const { return ColumnParity(static_cast<uint8_t>(columns), n); }
    };
    auto sums = [](const uint8_t* stream) {
        const HammingSums s = HammingSum(stream, 256);
        return Bits{s.lineOdd & 0xFFu, (s.lineOdd ^ (s.total ? 0xFFu : 0u)) & 0xFFu, s.columns};
    };
    const Bits a = sums(streamA);
    const Bits b = sums(streamB);
    // Each output byte is four (A, B) pairs from bit 7 down.
    auto pack = [](unsigned a7, unsigned b6, unsigned a5, unsigned b4, unsigned a3, unsigned b2,
                   unsigned a1, unsigned b0) {
        return static_cast<uint8_t>((a7 << 7) | (b6 << 6) | (a5 << 5) | (b4 << 4) | (a3 << 3) |
                                    (b2 << 2) | (a1 << 1) | b0);
    };
    std::memset(dst16, 0xFF, 16);
    dst16[8] = pack(a.Lpc(4), b.Lpc(4), a.Lpc(3), b.Lpc(3), a.Lpc(2), b.Lpc(2), a.Lpc(1), b.Lpc(1));
    dst16[9] = pack(a.Lpc(0), b.Lpc(0), a.Cp(4), b.Cp(4), a.Cp(2), b.Cp(2), a.Cp(0), b.Cp(0));
    dst16[10] = pack(a.Lp(1), b.Lp(1), a.Lp(0), b.Lp(0), a.Cp(5), b.Cp(5), a.Cp(3), b.Cp(3));
    dst16[11] = pack(a.Cp(1), b.Cp(1), a.Lpc(7), b.Lpc(7), a.Lpc(6), b.Lpc(6), a.Lpc(5), b.Lpc(5));
    dst16[12] = pack(0, 0, 0, 0, a.Lp(7), b.Lp(7), a.Lp(6), b.Lp(6));
    dst16[13] = pack(a.Lp(5), b.Lp(5), a.Lp(4), b.Lp(4), a.Lp(3), b.Lp(3), a.Lp(2), b.Lp(2));
}

void EccGen_IMI6B(const uint8_t* words, uint8_t* dst16) {
    uint8_t a[256];
    uint8_t b[256];
    stream_split(words, a, b);
    yaffs_ECCCalculate(a, b, dst16);
}

int make_ecc_512byte(const uint8_t* data) { return ParityPairs(HammingSum(data, 512), 9); }

int make_ecc_3byte(const uint8_t* data) { return ParityPairs(HammingSum(data, 3), 2); }

void ECC_Word32_3BYTE(const uint8_t* sector, uint8_t* ecc, WordParityView view, unsigned rotate) {
    HammingSums s = HammingSum(sector, 512);
    // The word view counts the byte index with bit 0 inverted.
    if (view == WordParityView::Words16 && s.total) s.lineOdd ^= 1u;
    const uint32_t odd = s.lineOdd & 0x1FFu;
    const uint32_t even = odd ^ (s.total ? 0x1FFu : 0u);
    // Address bits 0-2 are the bit in the byte (CP0..CP5), bits 3-11 the byte index.
    const uint32_t v = uint32_t(kColumns.v[s.columns] >> 2) |
                       ((SpreadEven(even) | (SpreadEven(odd) << 1)) << 6);
    rotate %= 24;
    const uint32_t r = rotate ? ((v >> rotate) | (v << (24 - rotate))) & 0xFFFFFFu : v;
    ecc[0] = static_cast<uint8_t>(~(r >> 8));
    ecc[1] = static_cast<uint8_t>(~(r >> 16));
    ecc[2] = static_cast<uint8_t>(~r);
}

void GetECC(const uint8_t* data, uint8_t* ecc) {
    const HammingSums s = HammingSum(data, 512);
    PackGen3(s, ecc, 0xFF);
    ecc[3] = static_cast<uint8_t>(s.total ? 0xA0 : 0xF0);
}

void UpdateECCLargeBlk(const uint8_t* main, uint8_t* spare) {
    for (unsigned h = 0; h < 8; ++h) {
        const HammingSums s = HammingSum(main + 256 * h, 256);
        const unsigned c = kColumns.v[s.columns] >> 2;  // CP0..CP5: bit-in-byte k clear, set
        const uint32_t odd = s.lineOdd & 0xFFu;
        const uint32_t even = odd ^ (s.total ? 0xFFu : 0u);
        const uint32_t e1 = ((c >> 1) & 1u) | ((c >> 2) & 2u) | ((c >> 3) & 4u) | (odd << 3);
        const uint32_t e2 = (c & 1u) | ((c >> 1) & 2u) | ((c >> 2) & 4u) | (even << 3);
        uint8_t* at = spare + 16 * (h / 2) + (h % 2 ? 12 : 8);
        at[0] = static_cast<uint8_t>(e1);
        at[1] = static_cast<uint8_t>(e1 >> 8);
        at[2] = static_cast<uint8_t>(e2);
        at[3] = static_cast<uint8_t>(e2 >> 8);
    }
}

namespace {

// The MTK codes' two words: bits 0-2 CE1 CE2 CE4 (resp. CO1 CO2 CO4), bits 3.. LE0.. (LO0..).
struct EvenOdd {
    uint32_t even, odd;
};

EvenOdd MtkWords(const HammingSums& s, unsigned lineBits) {
    const uint32_t mask = (1u << lineBits) - 1;
    const uint32_t lo = s.lineOdd & mask;
    const uint32_t le = lo ^ (s.total ? mask : 0u);
    const unsigned c = kColumns.v[s.columns] >> 2;  // CP0..CP5 = CE1 CO1 CE2 CO2 CE4 CO4
    const uint32_t ce = (c & 1u) | ((c >> 1) & 2u) | ((c >> 2) & 4u);
    const uint32_t co = ((c >> 1) & 1u) | ((c >> 2) & 2u) | ((c >> 3) & 4u);
    return {ce | (le << 3), co | (lo << 3)};
}

}  // namespace

void GetECCVal(const uint8_t* data, uint8_t* ecc) {
    const EvenOdd w = MtkWords(HammingSum(data, 512), 9);
    ecc[0] = static_cast<uint8_t>(w.even);
    ecc[1] = static_cast<uint8_t>(w.even >> 8);
    ecc[2] = static_cast<uint8_t>(w.odd);
    ecc[3] = static_cast<uint8_t>(w.odd >> 8);
}

void ECC_Hamming_3BYTE(const uint8_t* data, uint8_t* out, bool wordBus16) {
    HammingSums s = HammingSum(data, 512);
    if (wordBus16 && s.total) s.lineOdd ^= 1u;
    const EvenOdd w = MtkWords(s, 9);
    out[0] = static_cast<uint8_t>(w.even);
    out[1] = static_cast<uint8_t>(w.odd);
    out[2] = static_cast<uint8_t>(((w.even >> 8) & 0x0Fu) | (((w.odd >> 8) & 0x0Fu) << 4));
}

uint32_t EccWord_512(const uint8_t* data) {
    const EvenOdd w = MtkWords(HammingSum(data, 512), 9);
    return (w.even << 16) | w.odd;
}

void ComputeECC_V1(const uint8_t* data, uint8_t* ecc, size_t offset) {
    const EvenOdd w = MtkWords(HammingSum(data + offset, 512), 9);
    ecc[0] = static_cast<uint8_t>(~(w.odd >> 8));
    ecc[1] = static_cast<uint8_t>(~w.odd);
    ecc[2] = static_cast<uint8_t>(~(w.even >> 8));
    ecc[3] = static_cast<uint8_t>(~w.even);
}

void make_ecc_256_ECC2(uint8_t* ecc, const uint8_t* data) {
    const EvenOdd w = MtkWords(HammingSum(data, 256), 8);
    const uint32_t e = ~w.even, o = ~w.odd;
    ecc[0] = static_cast<uint8_t>((e >> 4) & 0x7Fu);
    ecc[1] = static_cast<uint8_t>(((o >> 8) & 0x07u) | ((e & 0x0Fu) << 4));
    ecc[2] = static_cast<uint8_t>(o);
}

void make_ecc_8_ECC2(uint8_t* ecc, const uint8_t* data) {
    const EvenOdd w = MtkWords(HammingSum(data, 8), 4);
    ecc[0] = static_cast<uint8_t>(~w.even & 0x7Fu);
    ecc[1] = static_cast<uint8_t>(~w.odd & 0x7Fu);
}

void parity_code(uint8_t c, int* bits) {
    int all = 0;
    for (unsigned b = 0; b < 8; ++b) {
        bits[b] = (c >> b) & 1;
        all ^= bits[b];
    }
    bits[8] = all;
}

namespace {

// Spreads the low 24 bits of x to the even bit positions 0, 2, .., 46.
inline uint64_t SpreadEven64(uint64_t x) {
    x &= 0xFFFFFFull;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | (x << 2)) & 0x3333333333333333ull;
    x = (x | (x << 1)) & 0x5555555555555555ull;
    return x;
}

// One stream's 24 slots, slot 0 in bit 0.
uint32_t MonahansSlots(const HammingSums& s, uint8_t columns) {
    const unsigned c = kColumns.v[columns] >> 2;  // CP0..CP5 in bits 0..5
    const uint32_t odd = s.lineOdd & 0xFFu;
    const uint32_t even = odd ^ (s.total ? 0xFFu : 0u);
    const uint32_t cpEven = (c & 1u) | ((c >> 1) & 2u) | ((c >> 2) & 4u);         // CP0 CP2 CP4
    const uint32_t cpOdd = ((c >> 1) & 1u) | ((c >> 2) & 2u) | ((c >> 3) & 4u);    // CP1 CP3 CP5
    return cpEven | (even << 3) | (cpOdd << 11) | (odd << 14);
}

}  // namespace

void ECC_Monahans_6BYTE(const uint8_t* data, uint8_t* ecc, uint8_t wordSize) {
    uint8_t odd[256];
    uint8_t even[256];
    stream_split(data, odd, even);
    const HammingSums se = HammingSum(even, 256);
    const HammingSums so = HammingSum(odd, 256);
    uint8_t ce = se.columns, co = so.columns;
    // High byte first: the split read each word with its bytes exchanged, which exchanges the
    // nibbles of every stream value. Line parities do not see a bit order; the columns do.
    if (wordSize == 2) {
        ce = static_cast<uint8_t>((ce << 4) | (ce >> 4));
        co = static_cast<uint8_t>((co << 4) | (co >> 4));
    }
    const uint64_t v = SpreadEven64(MonahansSlots(se, ce)) | (SpreadEven64(MonahansSlots(so, co)) << 1);
    for (unsigned i = 0; i < 6; ++i) ecc[i] = static_cast<uint8_t>(v >> (8 * i));
}

namespace {

void Pack256(const HammingSums& s, uint8_t* ecc) {
    const uint32_t odd = s.lineOdd & 0xFFu;
    const uint32_t even = odd ^ (s.total ? 0xFFu : 0u);
    const uint32_t line = SpreadEven(even) | (SpreadEven(odd) << 1);  // LP0 in bit 0
    ecc[0] = static_cast<uint8_t>(~(line >> 8));
    ecc[1] = static_cast<uint8_t>(~line);
    ecc[2] = static_cast<uint8_t>(~(kColumns.v[s.columns] & 0xFCu));
}

}  // namespace

void Compute256(const uint8_t* data, uint8_t* ecc) { Pack256(HammingSum(data, 256), ecc); }

void ECC_Monahans_2_3BByte(const uint8_t* data, uint8_t* ecc) {
    for (unsigned h = 0; h < 2; ++h) {
        HammingSums s = HammingSum(data + 256 * h, 256);
        // Exchanging the bytes of each pair flips bit 0 of every byte index.
        if (s.total) s.lineOdd ^= 1u;
        Pack256(s, ecc + 3 * h);
    }
}

uint32_t DclEccGenerate(const uint8_t* data, uint32_t n) {
    const HammingSums s = HammingSum(data, n);
    // Interleave LPk(0) (even bits) and LPk(1) (odd bits) over 16 index bits, then complement.
    uint32_t w = 0;
    for (unsigned k = 0; k < 16; ++k) {
        w |= static_cast<uint32_t>(s.Lp(k, 0)) << (2 * k);
        w |= static_cast<uint32_t>(s.Lp(k, 1)) << (2 * k + 1);
    }
    uint32_t cp = 0;
    for (unsigned k = 0; k < 6; ++k) cp |= static_cast<uint32_t>(ColumnParity(s.columns, k)) << k;
    return ~((w << 6) | cp);
}

}  // namespace codes
