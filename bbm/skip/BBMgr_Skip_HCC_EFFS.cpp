// "Skip HCC EFFS": "Skip Bad Blocks", with the last page of each socket's first good block
// replaced by its bad-block table page (2048 + at least 12 bytes):
//   0-3 42 23 1A BB; 4-7 CRC of bytes 8-2047 (LSB first); 8-9 count; 10.. the listed blocks
//   (16-bit, little-endian); 0xFF to 2047; spare 0-3 FF, 4-7 the bit-index code of bytes
//   0-2047 (LSB first), 8-11 53 74 98 78; 0xFF after.
#include "bbm/BBMgr_Skip.h"
#include "bbm/SocketBuffers.h"
#include "bbm/codes/Crc.h"
#include "bbm/codes/ParityCodes.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kMainBytes = 2048;
constexpr std::uint32_t kSpareBytesUsed = 12;
constexpr std::uint32_t kMaxEntries = (kMainBytes - 10u) / 2u;  // 1019
constexpr std::uint8_t kHeadSignature[4] = {0x42, 0x23, 0x1A, 0xBB};
constexpr std::uint8_t kSpareSignature[4] = {0x53, 0x74, 0x98, 0x78};
constexpr codes::Crc kCrc(codes::kCrc32Lsb84088000Init1);

}  // namespace

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_Skip_HCC_EFFS>(params);
    }

    void Initialize() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_HCC_EFFS() override { dbgprintf("BBMgr_Skip_HCC_EFFS: dtor\n"); }

private:
    void BuildTablePage(std::uint32_t s);

    SocketPageBuffers m_table;
};

BBM_REGISTER_SCHEME(166, "Skip HCC EFFS", "..\\BBMgr_Skip_HCC_EFFS", &BBMgr_Skip_HCC_EFFS::Construct)

void BBMgr_Skip_HCC_EFFS::Initialize() {
    // The page layout has fixed offsets: any other geometry would be written outside it.
    if (m_mainarea_sz_bytes != kMainBytes)
        BB_THROW(EXC_GENERAL, "Skip HCC EFFS needs a 2048-byte main area");
    if (m_spare_sz_bytes < kSpareBytesUsed)
        BB_THROW(EXC_GENERAL, "Skip HCC EFFS needs at least 12 spare bytes");
    if (m_blk_bad_max > kMaxEntries)
        BB_THROW(EXC_GENERAL, "Skip HCC EFFS: a table of more than 1019 bad blocks does not fit");
    BadBlockMgr::Initialize();
    m_table.Take(*this, m_page_buf_sz_bytes, static_cast<std::uint16_t>(__LINE__), HOST_FILE);
}

void BBMgr_Skip_HCC_EFFS::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                      std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (blk == 0 && page + 1u == m_pages_per_blk) {
        m_table.HandOut(mode, data);
        return;
    }
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
}

bool BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) BuildTablePage(s);
    return stop;
}

void BBMgr_Skip_HCC_EFFS::BuildTablePage(std::uint32_t s) {
    std::uint8_t* page = m_table.Blank(s);
    for (int i = 0; i < 4; ++i) {
        page[i] = kHeadSignature[i];
        page[kMainBytes + 8 + i] = kSpareSignature[i];
    }
    const std::uint32_t n = m_bad_blk_listed[s];
    PutLE16(page + 8, static_cast<std::uint16_t>(n));
    for (std::uint32_t j = 0; j < n; ++j)
        PutLE16(page + 10 + 2 * j, static_cast<std::uint16_t>(m_bad_blk_list[s][j].block));
    PutLE32(page + 4, kCrc(page + 8, kMainBytes - 8u));
    PutLE32(page + kMainBytes + 4, codes::BitIndexCode(page, kMainBytes));
}
