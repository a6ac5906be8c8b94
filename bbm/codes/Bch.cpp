#include "bbm/codes/Bch.h"

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

#include "bbm/codes/GaloisField.h"

namespace codes {

namespace {

inline uint64_t LoadBe64(const uint8_t* p) {
    return (uint64_t(p[0]) << 56) | (uint64_t(p[1]) << 48) | (uint64_t(p[2]) << 40) |
           (uint64_t(p[3]) << 32) | (uint64_t(p[4]) << 24) | (uint64_t(p[5]) << 16) |
           (uint64_t(p[6]) << 8) | uint64_t(p[7]);
}

inline uint64_t LoadLe64(const uint8_t* p) {
    return uint64_t(p[0]) | (uint64_t(p[1]) << 8) | (uint64_t(p[2]) << 16) |
           (uint64_t(p[3]) << 24) | (uint64_t(p[4]) << 32) | (uint64_t(p[5]) << 40) |
           (uint64_t(p[6]) << 48) | (uint64_t(p[7]) << 56);
}

inline void StoreBe64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
}

// Shifts a left-aligned multi-word register up by s bits (0 < s < 64).
inline void ShiftUp(uint64_t* w, unsigned words, unsigned s) {
    for (unsigned i = 0; i + 1 < words; ++i) w[i] = (w[i] << s) | (w[i + 1] >> (64 - s));
    w[words - 1] <<= s;
}

template <size_t... I>
inline void XorRow(uint64_t* w, const uint64_t* e, std::index_sequence<I...>) {
    ((w[I] ^= e[I]), ...);
}

template <size_t... I>
inline void MoveUpWords(uint64_t* w, std::index_sequence<I...>) {
    ((w[I] = w[I + 1]), ...);
}

// Input transform of 8 bytes loaded big-endian (byte 0 in the top byte).
inline uint64_t RevBitsInBytes(uint64_t x) {
    x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
    x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
    x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
    return x;
}
inline uint64_t SwapPairs64(uint64_t x) {
    return ((x >> 8) & 0x00FF00FF00FF00FFull) | ((x & 0x00FF00FF00FF00FFull) << 8);
}

inline uint64_t ReverseBytes64(uint64_t x) {
    x = ((x >> 8) & 0x00FF00FF00FF00FFull) | ((x & 0x00FF00FF00FF00FFull) << 8);
    x = ((x >> 16) & 0x0000FFFF0000FFFFull) | ((x & 0x0000FFFF0000FFFFull) << 16);
    return (x >> 32) | (x << 32);
}
inline uint64_t Reverse64(uint64_t x) { return ReverseBytes64(RevBitsInBytes(x)); }

// Input forms fused into the division loop.
enum : unsigned { kReverse = 1, kInvert = 2, kSwapPairs = 4, kModes = 8 };

// LSB-first input runs in the reflected domain: every register word and table entry bit-reversed,
// so that the 8 bytes loaded little-endian are the step's 64 message bits as they stand (bit 0
// of byte 0 first) and no per-step bit reversal is needed. Reversing bits within each byte of
// the big-endian load and reversing the whole word gives the little-endian load, and the pair
// exchange and the inversion commute with that.
template <unsigned Mode>
inline uint64_t Load(const uint8_t* p) {
    uint64_t x = (Mode & kReverse) ? LoadLe64(p) : LoadBe64(p);
    if (Mode & kInvert) x = ~x;
    if (Mode & kSwapPairs) x = SwapPairs64(x);
    return x;
}

// Shift of byte k of a step's top word: from the top in the plain domain, the bottom reflected.
constexpr unsigned ByteShift(bool reflected, size_t k) {
    return static_cast<unsigned>(reflected ? 8 * k : 56 - 8 * k);
}

// 64 message bits per step: top = w[0] ^ data; the register moves one word up; each byte of top
// brings in its precomputed remainder. The tables keep word 0 of every entry apart from the
// other words: only word 0 feeds the next step, and its 16 KiB stay in the first-level cache.
// The step is written into the loop itself, not called, so that the register stays in machine
// registers whatever the compiler's inlining budget.
template <unsigned W, unsigned Mode, size_t... K>
void FeedLoop(const uint64_t* tables, uint64_t* state, const uint8_t* p, size_t steps,
              std::index_sequence<K...>) {
    constexpr bool kReflected = (Mode & kReverse) != 0;
    uint64_t w[W];
    for (unsigned i = 0; i < W; ++i) w[i] = kReflected ? Reverse64(state[i]) : state[i];
    for (size_t b = 0; b < steps; ++b, p += 8) {
        const uint64_t top = w[0] ^ Load<Mode>(p);
        const uint64_t first =
            (tables[K * 256 + ((top >> ByteShift(kReflected, K)) & 0xFF)] ^ ...);
        MoveUpWords(w, std::make_index_sequence<W - 1>{});
        w[W - 1] = 0;
        w[0] ^= first;
        if constexpr (W > 1) {
            const uint64_t* rest = tables + 8 * 256;
            (XorRow(w + 1, rest + (K * 256 + ((top >> ByteShift(kReflected, K)) & 0xFF)) * (W - 1),
                    std::make_index_sequence<W - 1>{}),
             ...);
        }
    }
    for (unsigned i = 0; i < W; ++i) state[i] = kReflected ? Reverse64(w[i]) : w[i];
}

template <unsigned W, unsigned Mode>
void FeedSteps(const uint64_t* tables, uint64_t* state, const uint8_t* p, size_t steps) {
    FeedLoop<W, Mode>(tables, state, p, steps, std::make_index_sequence<8>{});
}

using FeedFn = void (*)(const uint64_t*, uint64_t*, const uint8_t*, size_t);

template <unsigned W, size_t... M>
constexpr std::array<FeedFn, kModes> ModesFor(std::index_sequence<M...>) {
    return {&FeedSteps<W, M>...};
}

template <size_t... Wm1>
constexpr std::array<std::array<FeedFn, kModes>, sizeof...(Wm1)> AllFeeds(std::index_sequence<Wm1...>) {
    return {ModesFor<Wm1 + 1>(std::make_index_sequence<kModes>{})...};
}

constexpr auto kFeeds = AllFeeds(std::make_index_sequence<BchEncoder::kMaxWords>{});

struct ReverseTable {
    uint8_t v[256];
    constexpr ReverseTable() : v() {
        for (unsigned x = 0; x < 256; ++x) {
            unsigned r = 0;
            for (unsigned b = 0; b < 8; ++b)
                if (x & (1u << b)) r |= 0x80u >> b;
            v[x] = static_cast<uint8_t>(r);
        }
    }
};
constexpr ReverseTable kReverseTable;

}  // namespace

uint8_t ReverseBits8(uint8_t v) { return kReverseTable.v[v]; }

void SwapBytePairs(uint8_t* data, size_t bytes) {
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const uint8_t t = data[i];
        data[i] = data[i + 1];
        data[i + 1] = t;
    }
}

BchEncoder::BchEncoder(const std::vector<uint8_t>& generator) : gen_(generator) {
    if (gen_.size() < 2 || gen_.size() - 1 > kMaxParityBits || gen_.back() != 1)
        throw std::invalid_argument("BchEncoder: generator degree must be 1..640 with x^r term 1");
    for (uint8_t c : gen_)
        if (c > 1) throw std::invalid_argument("BchEncoder: generator coefficients must be 0/1");
    r_ = static_cast<unsigned>(gen_.size() - 1);
    words_ = (r_ + 63) / 64;
    feeds_ = kFeeds[words_ - 1].data();

    // Work modulo G = g * x^(64*words - r), so that the remainder sits left-aligned in the
    // register and the top word is always a whole 64-bit step.
    const unsigned width = 64 * words_;
    const unsigned lift = width - r_;
    std::vector<uint64_t> low(words_, 0);  // G without its x^width term, left-aligned
    for (unsigned i = 0; i < r_; ++i) {
        if (!gen_[i]) continue;
        const unsigned fromTop = width - 1 - (i + lift);  // bit index from the top
        low[fromTop / 64] |= uint64_t(1) << (63 - fromTop % 64);
    }
    // basis[j] = x^(width + j) mod G for j = 0..63.
    std::vector<uint64_t> basis(64 * size_t(words_));
    std::vector<uint64_t> cur = low;
    for (unsigned j = 0; j < 64; ++j) {
        std::memcpy(&basis[j * size_t(words_)], cur.data(), words_ * sizeof(uint64_t));
        const bool carry = (cur[0] >> 63) != 0;
        ShiftUp(cur.data(), words_, 1);
        if (carry)
            for (unsigned i = 0; i < words_; ++i) cur[i] ^= low[i];
    }
    // Table k, entry b: byte b in position k of a step (k = 0 most significant), i.e. the bits
    // x^(width + 56 - 8k + j) for bit j of b. Word 0 of all entries first ([8][256]), then the
    // other words ([8][256][words - 1]).
    tables_.assign(8 * 256 * size_t(words_), 0);
    for (unsigned k = 0; k < 8; ++k) {
        for (unsigned b = 0; b < 256; ++b) {
            std::vector<uint64_t> e(words_, 0);
            for (unsigned j = 0; j < 8; ++j) {
                if (!(b & (1u << j))) continue;
                const uint64_t* x = &basis[(56 - 8 * k + j) * size_t(words_)];
                for (unsigned i = 0; i < words_; ++i) e[i] ^= x[i];
            }
            for (unsigned i = 0; i < words_; ++i) tables_[EntryWord(k, b, i)] = e[i];
        }
    }
    // The reflected set: byte k from the bottom of a reflected top word with value b is byte k
    // from the top with value reverse(b); every word bit-reversed.
    reflected_.assign(tables_.size(), 0);
    for (unsigned k = 0; k < 8; ++k) {
        for (unsigned b = 0; b < 256; ++b) {
            const unsigned plain = ReverseBits8(static_cast<uint8_t>(b));
            for (unsigned i = 0; i < words_; ++i)
                reflected_[EntryWord(k, b, i)] = Reverse64(tables_[EntryWord(k, plain, i)]);
        }
    }
}

size_t BchEncoder::EntryWord(unsigned k, unsigned b, unsigned i) const {
    const size_t entry = size_t(k) * 256 + b;
    return i == 0 ? entry : 8 * 256 + entry * (words_ - 1) + (i - 1);
}

const BchEncoder& BchEncoder::NarrowSense(unsigned m, uint32_t poly, unsigned t) {
    struct Entry {
        unsigned m;
        uint32_t poly;
        unsigned t;
        std::unique_ptr<BchEncoder> enc;
    };
    static std::vector<Entry> cache;
    for (const auto& e : cache)
        if (e.m == m && e.poly == poly && e.t == t) return *e.enc;
    cache.push_back({m, poly, t, std::make_unique<BchEncoder>(BchGenerator(m, poly, t))});
    return *cache.back().enc;
}

const BchEncoder* BchEncoder::FindNarrowSense(unsigned m, uint32_t poly, unsigned t) noexcept {
    try {
        return &NarrowSense(m, poly, t);
    } catch (const std::exception&) {
        return nullptr;
    }
}

const BchEncoder& BchEncoder::ForGenerator(const std::vector<uint8_t>& generator) {
    static std::vector<std::unique_ptr<BchEncoder>> cache;
    for (const auto& e : cache)
        if (e->gen_ == generator) return *e;
    cache.push_back(std::make_unique<BchEncoder>(generator));
    return *cache.back();
}

void BchEncoder::Reset(State& s) const { std::memset(s.w, 0, sizeof s.w); }

void BchEncoder::FeedByte(State& s, uint8_t byte) const {
    const unsigned top = static_cast<unsigned>(s.w[0] >> 56) ^ byte;
    ShiftUp(s.w, words_, 8);
    for (unsigned i = 0; i < words_; ++i) s.w[i] ^= tables_[EntryWord(7, top, i)];
}

void BchEncoder::FeedMode(State& s, const uint8_t* data, size_t bytes, unsigned mode) const {
    const size_t steps = bytes / 8;
    const uint64_t* tables = (mode & kReverse) ? reflected_.data() : tables_.data();
    if (steps) feeds_[mode](tables, s.w, data, steps);
    // The tail starts at an even offset, so pairs stay aligned; an odd last byte stays.
    const uint8_t inv = (mode & kInvert) ? 0xFF : 0x00;
    for (size_t i = steps * 8; i < bytes; ++i) {
        size_t from = i;
        if ((mode & kSwapPairs) && (i ^ 1) < bytes) from = i ^ 1;
        const uint8_t v = static_cast<uint8_t>(data[from] ^ inv);
        FeedByte(s, (mode & kReverse) ? ReverseBits8(v) : v);
    }
}

void BchEncoder::Feed(State& s, const uint8_t* data, size_t bytes) const {
    FeedMode(s, data, bytes, 0);
}

void BchEncoder::FeedBits(State& s, uint64_t bits, unsigned count) const {
    for (unsigned i = count; i-- > 0;) {
        const bool fb = ((s.w[0] >> 63) ^ (bits >> i)) & 1;
        ShiftUp(s.w, words_, 1);
        if (fb)  // x^width mod G
            for (unsigned k = 0; k < words_; ++k) s.w[k] ^= tables_[EntryWord(7, 1, k)];
    }
}

unsigned BchEncoder::Coefficient(const State& s, unsigned power) const {
    const unsigned fromTop = r_ - 1 - power;
    return static_cast<unsigned>(s.w[fromTop / 64] >> (63 - fromTop % 64)) & 1;
}

void BchEncoder::Pack(const State& s, const BchLayout& layout, uint8_t* out,
                      size_t outBytes) const {
    if (layout.highFirst) {
        // The register already holds x^(r-1) .. x^0 from its top bit down.
        uint8_t reg[8 * kMaxWords];
        for (unsigned i = 0; i < words_; ++i) StoreBe64(reg + 8 * i, s.w[i]);
        const size_t parityBytes = (r_ + 7) / 8;
        for (size_t j = 0; j < outBytes; ++j) {
            uint8_t v;
            if (j < parityBytes) {
                v = reg[j];
                if (layout.invertParity) v ^= 0xFF;
                const size_t valid = (j + 1) * 8 <= r_ ? 8 : r_ - j * 8;  // parity bits in v
                if (valid < 8) {
                    const uint8_t padMask = static_cast<uint8_t>(0xFFu >> valid);
                    v = static_cast<uint8_t>((v & ~padMask) | (layout.padBit ? padMask : 0));
                }
            } else {
                v = layout.padBit ? 0xFF : 0x00;
            }
            out[j] = layout.outputBits == BitOrder::MsbFirst ? v : ReverseBits8(v);
        }
    } else {
        std::memset(out, 0, outBytes);
        for (size_t e = 0; e < outBytes * 8; ++e) {
            const unsigned bit = e < r_ ? (Coefficient(s, static_cast<unsigned>(e)) ^
                                           (layout.invertParity ? 1u : 0u))
                                        : layout.padBit & 1u;
            if (!bit) continue;
            const unsigned pos = layout.outputBits == BitOrder::MsbFirst ? 7 - e % 8 : e % 8;
            out[e / 8] |= static_cast<uint8_t>(1u << pos);
        }
    }
    if (layout.swapOutputPairs) SwapBytePairs(out, outBytes);
}

void BchEncoder::Encode(const uint8_t* data, size_t bytes, const BchLayout& layout, uint8_t* out,
                        size_t outBytes) const {
    State s;
    Reset(s);
    const unsigned mode = (layout.inputBits == BitOrder::LsbFirst ? kReverse : 0u) |
                          (layout.invertInput ? kInvert : 0u) |
                          (layout.swapInputPairs ? kSwapPairs : 0u);
    FeedMode(s, data, bytes, mode);
    Pack(s, layout, out, outBytes);
}

}  // namespace codes
