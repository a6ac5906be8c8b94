// nandprog with "MTK WCT/SE2/CS5 Style V310" (ID 232): each socket's dump equals what the scheme
// bench programs for the same job, holds its own BRLYT page in sectors and its dummy block, with
// the re-mark, on its last good block.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <cstring>
#include <sstream>

#include "tests/support/ByteFields.h"
#include "tests/tools/nandprog_bench.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

using bytefield::Le32;
using bytefield::Get32;

// The IM file in block 0: boot 0 on blocks 1-2, boot 1 on block 3 (2 reserved), the CBR image at
// block 5 (one normal block), code 1 at 7-8 with a block list, one file-system region at 10
// (table block 10, data 11-12 on 20-21, reserves 22-27); control info: blocks 0 .. 19.
void WriteIm(Bytes& img) {
    std::fill(img.begin(), img.begin() + 2048, 0);
    img[0] = 0x00, img[1] = 0x08;  // page size 2048
    img[2] = 16;                   // block size 16 KiB
    img[8] = 8;
    img[12] = 0x00, img[13] = 0x05;
    img[14] = 3;
    img[16] = 1;
    Le32(img, 32, 64);
    Le32(img, 36, 128);
    Le32(img, 40, 1024);
    img[44] = 2;
    img[46] = 3;
    const std::uint32_t boot[2][4] = {{1, 2, 0, 0}, {3, 1, 0, 2}};
    const std::uint32_t images[3][4] = {{5, 2, 0, 0}, {7, 2, 0x01, 0}, {10, 3, 0x04, 0}};
    for (unsigned i = 0; i < 2; ++i)
        for (unsigned w = 0; w < 4; ++w) Le32(img, 64 + 16 * i + 4 * w, boot[i][w]);
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned w = 0; w < 4; ++w) Le32(img, 128 + 16 * i + 4 * w, images[i][w]);
    Le32(img, 1024, 20);
    for (std::uint32_t i = 0; i < 20; ++i) Le32(img, 1028 + 4 * i, i);
    Le32(img, 5 * kBlockBytes + 20, 1);
    const std::size_t r = 10 * kBlockBytes;
    const std::uint32_t header[8] = {0, 1, 8, 2, 0, 2, 0, 100};
    for (unsigned w = 0; w < 8; ++w) Le32(img, r + 4 * w, header[w]);
    for (std::uint32_t k = 0; k < 8; ++k) Le32(img, r + 48 + 4 * k, (20 + k) << 8);
}

std::map<std::string, std::uint32_t> Settings() {
    // The sector layout puts image bytes where the factory marks are read at power-down.
    return {{"Bad block handling type", 232}, {"Check BB Marker In DataFile", 0}};
}

class NandprogV310 : public Nandprog {};

TEST_F(NandprogV310, DumpsHoldEachSocketsBrlytAndDummyBlock) {
    makeImage(kSkipPlaced);  // the scheme places the device blocks less the most bad ones
    WriteIm(image_);
    std::ofstream(dir_ / "image.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image_.data()), static_cast<std::streamsize>(image_.size()));
    const BadBySocket bad = {{1, {}}, {2, {2}}, {3, {21}}, {4, {31}}};
    std::ostringstream settings;
    for (const auto& [name, value] : Settings()) settings << '"' << name << "\" = " << value << '\n';
    writeJob("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n" + std::string(kDevice) + "[settings]\n" +
             settings.str() + SocketsText(bad));
    const Outcome r = run("run job.toml -o out -q --dump");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["scheme"]["name"], "MTK WCT/SE2/CS5 Style V310");

    bench::SchemeBench b(BenchJob(232, image_, Settings(), bad));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();

    struct Want {
        std::uint32_t dummy, brlyt, bootRegion, mainRegion;
    };
    // Socket 2 (DUT 2) has block 2 bad: boot 0 lands on 0 and 1, boot 1 on control entry 3.
    const std::map<unsigned, Want> wants = {
        {1, {31, 0, 16, 32}}, {2, {31, 0, 24, 40}}, {3, {31, 0, 16, 32}}, {4, {30, 0, 16, 32}}};
    for (const auto& [n, w] : wants) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const Bytes d = dump(n);
        ExpectDumpEqualsBench(d, b, n);
        const Bytes brlyt = BytesAt(d, std::size_t{w.brlyt} * kBlockBytes + kPageBytes, kPageBytes);
        EXPECT_EQ(Get32(brlyt, 12), w.bootRegion);
        EXPECT_EQ(Get32(brlyt, 16), w.mainRegion);
        EXPECT_EQ(Get32(brlyt, 28), w.bootRegion);  // boot 1's start page
        const Bytes dummy = BytesAt(d, std::size_t{w.dummy} * kBlockBytes, kPageBytes);
        EXPECT_EQ(std::memcmp(dummy.data(), "REMARKED BLOCK", 14), 0);
        EXPECT_EQ(dummy[14], 0xFF);
        EXPECT_EQ(dummy[512], 0x34);
        EXPECT_EQ(dummy[513], 0x12);
    }
}

}  // namespace

#endif
