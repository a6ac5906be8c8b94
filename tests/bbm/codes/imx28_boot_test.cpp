// The i.MX28 boot page codes against bit-by-bit references: the chunk BCH in its LSB-first form
// on the page layout, the inverted byte-sum checksum and the FCB's per-byte parity.
#include <gtest/gtest.h>

#include "bbm/codes/Imx28Boot.h"
#include "tests/bbm/codes/codes_ref.h"

namespace {

using coderef::Bytes;
using coderef::Hex;
using coderef::ToHex;

// The t = 8 generator over GF(2^13), x^104 first.
std::vector<uint8_t> Generator() {
    const Bytes be = Hex("0115F914E07B0C138741C5C4FB23");
    std::vector<uint8_t> g;
    for (size_t i = be.size(); i-- > 0;)
        for (int b = 0; b < 8; ++b) g.push_back((be[i] >> b) & 1);
    while (g.back() == 0) g.pop_back();
    return g;
}

TEST(Imx28Bch, ChunkKnownAnswers) {
    struct Case {
        const char* what;
        Bytes chunk;  // what the chunk covers
        int offset;
        const char* parity;
    };
    Bytes last(512, 0);
    last[511] = 0x80;
    const Case cases[] = {
        {"512 x FF", Bytes(512, 0xFF), 512, "08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52"},
        {"522 x FF, chunk 0", Bytes(522, 0xFF), 0, "D4 9D 8B 30 8A 8E 08 A2 72 32 BF 3C A4"},
        {"final 0x80", last, 1024, "A8 9F 28 07 DE 30 C8 E1 82 A3 23 DF C4"},
        {"zero chunk 0", Bytes(522, 0), 0, "00000000000000000000000000"},
    };
    for (const Case& c : cases) {
        uint8_t got[13];
        // Chunk 0 is passed at its data, 10 bytes into what it covers.
        codes::BCH_8bits_m13(c.chunk.data() + (c.offset == 0 ? 10 : 0), got, c.offset);
        EXPECT_EQ(ToHex(got, 13), ToHex(Hex(c.parity))) << c.what;
    }
}

TEST(Imx28Bch, PageParityEqualsBitSerialDivisionPerChunk) {
    const auto g = Generator();
    struct Case {
        size_t bytes;
        unsigned chunks;
    };
    for (const Case c : {Case{2112, 4}, Case{4224, 8}, Case{4320, 8}, Case{1056, 1}, Case{528, 0}}) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(codes::Imx28PageChunks(c.bytes), c.chunks);
        const Bytes before = coderef::Random(c.bytes, static_cast<uint32_t>(c.bytes));
        Bytes page = before;
        codes::Imx28EncodePage(page.data(), page.size());
        size_t covered = 0;
        for (unsigned j = 0; j < c.chunks; ++j) {
            const size_t from = j == 0 ? 0 : 10 + 525 * j, to = 522 + 525 * j;
            const Bytes want = coderef::LsbParity(Bytes(before.begin() + from, before.begin() + to), g);
            EXPECT_EQ(ToHex(page.data() + to, 13), ToHex(want)) << "chunk " << j;
            covered = to + 13;
        }
        // Nothing but the parity bytes changes, and nothing behind the last chunk.
        for (size_t i = 0; i < c.bytes; ++i) {
            const bool parity = i >= 522 && i < covered && (i - 522) % 525 < 13;
            if (!parity) {
                ASSERT_EQ(page[i], before[i]) << i;
            }
        }
    }
}

TEST(Imx28CheckSum, InvertedByteSumLeastSignificantFirst) {
    struct Case {
        const char* what;
        Bytes page;
        int pos, count;
        const char* out;
    };
    Bytes ones(524, 0xFF);
    const Case cases[] = {
        {"508 x FF", ones, 16, 508, "FB 05 FE FF"},
        {"508 x 00", Bytes(524, 0), 16, 508, "FF FF FF FF"},
        {"nothing", ones, 16, 0, "FF FF FF FF"},
    };
    for (const Case& c : cases) {
        uint8_t out[4];
        codes::ComputeCheckSum_IMX28(c.page.data(), out, c.pos, c.count);
        EXPECT_EQ(ToHex(out, 4), ToHex(Hex(c.out))) << c.what;
    }
    // Random runs of every length up to a few words against the plain sum.
    const Bytes data = coderef::Random(4096, 9);
    for (size_t n : {1u, 3u, 5u, 7u, 508u, 4095u}) {
        uint32_t sum = 0;
        for (size_t i = 0; i < n; ++i) sum += data[i];
        EXPECT_EQ(codes::Imx28CheckSum(data.data(), n), ~sum) << n;
    }
}

TEST(Imx28FcbParity, EveryByteAgainstTheParityEquations) {
    auto bit = [](unsigned d, int k) { return (d >> k) & 1u; };
    for (unsigned d = 0; d < 256; ++d) {
        const unsigned p0 = bit(d, 6) ^ bit(d, 5) ^ bit(d, 3) ^ bit(d, 2);
        const unsigned p1 = bit(d, 7) ^ bit(d, 5) ^ bit(d, 4) ^ bit(d, 2) ^ bit(d, 1);
        const unsigned p2 = bit(d, 7) ^ bit(d, 6) ^ bit(d, 5) ^ bit(d, 1) ^ bit(d, 0);
        const unsigned p3 = bit(d, 7) ^ bit(d, 4) ^ bit(d, 3) ^ bit(d, 0);
        const unsigned p4 = bit(d, 6) ^ bit(d, 4) ^ bit(d, 3) ^ bit(d, 2) ^ bit(d, 1) ^ bit(d, 0);
        EXPECT_EQ(codes::Imx28FcbParity(static_cast<uint8_t>(d)),
                  p0 | p1 << 1 | p2 << 2 | p3 << 3 | p4 << 4) << d;
    }
    const std::pair<uint8_t, uint8_t> known[] = {{0x00, 0x00}, {0xFF, 0x06}, {0x01, 0x1C}, {0x80, 0x0E}};
    for (const auto& [d, p] : known) EXPECT_EQ(codes::Imx28FcbParity(d), p) << int(d);
}

TEST(Imx28FcbParity, MismatchNamesTheFirstDifferingByte) {
    const Bytes data = coderef::Random(512, 4);
    Bytes parity(512);
    codes::Imx28FcbParityRun(data.data(), parity.data(), data.size());
    EXPECT_EQ(codes::Imx28FcbParityMismatch(data.data(), parity.data(), 512), 512u);
    parity[300] ^= 0x01;
    parity[400] ^= 0x10;
    EXPECT_EQ(codes::Imx28FcbParityMismatch(data.data(), parity.data(), 512), 300u);
}

}  // namespace
