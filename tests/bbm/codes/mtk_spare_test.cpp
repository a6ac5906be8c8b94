// Where the MTK placements put the parity codes, the header value and the checksum, for the
// page geometries the schemes meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/codes/Hamming.h"
#include "bbm/codes/MtkSpare.h"
#include "codes_ref.h"

using namespace codes;
using coderef::Bytes;

namespace {

constexpr MtkPageGeometry k8Bit2k{2048, 64, 1};   // 2048 + 64 bytes
constexpr MtkPageGeometry k16Bit2k{1024, 32, 2};  // the same bytes, counted in 16-bit words
constexpr MtkPageGeometry k8Bit4k{4096, 128, 1};
constexpr MtkPageGeometry k16Bit4k{2048, 64, 2};  // 2048 words: four sectors, 128 spare bytes
constexpr MtkPageGeometry k8Bit512{512, 16, 1};

struct Page {
    Bytes main, spare;
    explicit Page(const MtkPageGeometry& g)
        : main(coderef::Random(size_t(g.pageSizeWords) * g.devWordSize, 71)),
          spare(coderef::Random(size_t(g.spareSizeWords) * g.devWordSize, 72)) {}
};

Bytes Ecc512(const Bytes& main, size_t sector) {
    Bytes e(4);
    GetECCVal(main.data() + 512 * sector, e.data());
    return e;
}

void Put(Bytes& spare, size_t at, const Bytes& v) { std::copy(v.begin(), v.end(), spare.begin() + at); }

void PutChecksum(Bytes& spare) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 2 < spare.size(); i += 2) sum += spare[i] | (spare[i + 1] << 8);
    spare[spare.size() - 2] = static_cast<uint8_t>(sum);
    spare[spare.size() - 1] = static_cast<uint8_t>(sum >> 8);
}

struct Case {
    const char* name;
    MtkPageGeometry geometry;
    bool header;
    std::vector<size_t> eccAt;  // sector i's ECC offset
    size_t valueAt;             // header pages
};

TEST(MtkSpareTest, SetSpareAreaValuesPlacesEccValueAndChecksum) {
    const Case cases[] = {
        {"8Bit2kData", k8Bit2k, false, {44, 48, 52, 56}, 0},
        {"8Bit2kHeader", k8Bit2k, true, {8, 24}, 4},
        {"16Bit2kData", k16Bit2k, false, {8}, 0},
        {"16Bit2kHeader", k16Bit2k, true, {0}, 12},
        {"16Bit4kData", k16Bit4k, false, {44, 48, 52, 56}, 0},
        {"8Bit4kData", k8Bit4k, false, {8}, 0},
        {"8Bit4kHeader", k8Bit4k, true, {0}, 12},
        {"8Bit512Data", k8Bit512, false, {8}, 0},
        {"8Bit512Header", k8Bit512, true, {0}, 12},
    };
    const uint32_t value = 0x12345678;
    for (const auto& c : cases) {
        Page p(c.geometry);
        Bytes want = p.spare;
        for (size_t i = 0; i < c.eccAt.size(); ++i) Put(want, c.eccAt[i], Ecc512(p.main, i));
        if (c.header)
            Put(want, c.valueAt, {0x78, 0x56, 0x34, 0x12});
        else
            PutChecksum(want);
        SetSpareAreaValues(c.geometry, p.main.data(), p.spare.data(), c.header, value);
        EXPECT_EQ(coderef::ToHex(p.spare), coderef::ToHex(want)) << c.name;
    }
}

// The checksum of a 64-byte spare area, by hand: bytes 0-61 as little-endian words.
TEST(MtkSpareTest, ChecksumCoversEveryWordButTheLast) {
    Bytes main(2048, 0);  // all four ECC fields 00 00 00 00
    Bytes spare(64, 0);
    for (size_t i = 0; i < 44; ++i) spare[i] = 0xFF;  // 22 words of 0xFFFF
    spare[60] = 0x34;
    spare[61] = 0x12;
    spare[62] = spare[63] = 0xEE;
    SetSpareAreaValues(k8Bit2k, main.data(), spare.data(), false, 0);
    const uint32_t sum = (22 * 0xFFFFu + 0x1234u) & 0xFFFF;
    EXPECT_EQ(spare[62], sum & 0xFF);
    EXPECT_EQ(spare[63], sum >> 8);
}

TEST(MtkSpareTest, Ver2PlacesHalfSectorCodesAndHeaderCode) {
    const Case cases[] = {
        {"8Bit2kData", k8Bit2k, false, {8, 24, 40, 56}, 0},
        {"8Bit2kHeader", k8Bit2k, true, {8, 24}, 0},
        {"16Bit2kData", k16Bit2k, false, {8}, 0},
        {"16Bit2kHeader", k16Bit2k, true, {8}, 0},
        {"8Bit512Header", k8Bit512, true, {8}, 0},
    };
    for (const auto& c : cases) {
        Page p(c.geometry);
        Bytes want = p.spare;
        for (size_t i = 0; i < c.eccAt.size(); ++i) {
            const size_t at = c.eccAt[i];
            make_ecc_256_ECC2(want.data() + at, p.main.data() + 512 * i);
            make_ecc_256_ECC2(want.data() + at + 3, p.main.data() + 512 * i + 256);
            if (c.header) make_ecc_8_ECC2(want.data() + at + 6, p.spare.data() + at - 8);
        }
        SetSpareAreaValues_Ver2(c.geometry, p.main.data(), p.spare.data(), c.header, 0xFFFFFFFF);
        EXPECT_EQ(coderef::ToHex(p.spare), coderef::ToHex(want)) << c.name;
    }
}

// A spare area too small for a field keeps that field out; byte 16, past the spare area, is
// never touched.
TEST(MtkSpareTest, FieldsBeyondTheSpareAreaAreNotWritten) {
    const MtkPageGeometry small{2048, 16, 1};  // 16 spare bytes: no room at 44 .. 59
    const Bytes main = coderef::Random(2048, 3);
    Bytes spare(17, 0xA5);
    SetSpareAreaValues(small, main.data(), spare.data(), false, 0);
    Bytes want(17, 0xA5);
    const uint32_t sum = 7 * 0xA5A5u;  // words 0..6
    want[14] = static_cast<uint8_t>(sum);
    want[15] = static_cast<uint8_t>(sum >> 8);
    EXPECT_EQ(coderef::ToHex(spare), coderef::ToHex(want));

    Bytes ver2(17, 0xA5);
    SetSpareAreaValues_Ver2(small, main.data(), ver2.data(), true, 0);  // field 0 only
    Bytes want2(17, 0xA5);
    make_ecc_256_ECC2(want2.data() + 8, main.data());
    make_ecc_256_ECC2(want2.data() + 11, main.data() + 256);
    make_ecc_8_ECC2(want2.data() + 14, want2.data());
    EXPECT_EQ(coderef::ToHex(ver2), coderef::ToHex(want2));
}

}  // namespace
