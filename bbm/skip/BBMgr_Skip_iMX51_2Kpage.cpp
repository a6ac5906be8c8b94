// "Skip_iMX51_2Kpage": the image skipped from block 0 over the whole device, only the data blocks
// of up to 16 partitions (byte addresses from the "SMP Partition" settings) programmed, and each
// socket's MTD-style table in page 0 of the device's last two blocks, whatever their state:
// the mirror ("1tbB") in block D - 2, the main copy ("Bbt0") in D - 1. Only the first 528-byte
// sector of a table page is filled:
//
//   0..511    the two-bit map (block b in byte b / 4; 11 good, 00 bad), so at most 2048 blocks
//   512..519  signature, version 01, FF FF FF
//   520..527  the 8-byte BCH (GF(2^13), t = 4) of bytes 0..519
//
// The other pages of those blocks, and the rest of the table pages, are the image and 0xFF.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bbm/BBMgr_Skip.h"
#include "bbm/SocketBuffers.h"
#include "bbm/codes/Bch.h"
#include "bbm/tables/DpsHeader.h"
#include "bbm/tables/MtdBbt.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

namespace mtd = codes::mtd;

const char kFile[] = "..\\BBMgr_Skip_iMX51_2Kpage";

constexpr std::uint32_t kMaxPartitions = 16;
constexpr std::uint32_t kMapBytes = 512;
constexpr std::uint32_t kMaxBlocks = 4 * kMapBytes;
constexpr std::uint32_t kProtected = 520;
constexpr std::uint32_t kEccBytes = 8;
constexpr std::uint32_t kTableBlocks = 2;

const mtd::TablePageFormat kTablePage = [] {
    mtd::TablePageFormat f;
    f.signatureOffset = kMapBytes;
    f.fillAfterVersion = 3;
    return f;
}();

void SealTablePage(std::uint8_t* page) {
    codes::BchEncoder::NarrowSense(13, 0x201B, 4)
        .Encode(page, kProtected, codes::kInvertedLe16Words, page + kProtected, kEccBytes);
}

class BBMgr_Skip_iMX51_2Kpage : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_iMX51_2Kpage(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p) {
        unsigned long value = 0;
        if (m_prog_api_p->SFValueGet("Bad Block Marker Offset", &value))
            m_bb_mark_offset = static_cast<std::uint32_t>(value);
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return ConstructScheme<BBMgr_Skip_iMX51_2Kpage>(p);
    }
    ~BBMgr_Skip_iMX51_2Kpage() override {
        dbgprintf("BBMgr_Skip_iMX51_2Kpage: dtor\n");
        FreeHostBuffer(m_tables);
    }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override {
        if (blk >= m_dev_blocks || m_maps[0] == nullptr) BB_THROW(EXC_ADDR_RANGE, nullptr);
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_maps[s][blk];
    }
    using BBMgr_Skip::BlockNumTranslate;
    std::uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    std::uint32_t m_part_count = 0;
    std::uint32_t m_part_first[kMaxPartitions] = {};
    std::uint32_t m_part_last[kMaxPartitions] = {};
    std::uint32_t m_part_data[kMaxPartitions] = {};

private:
    void ReadPartitions();
    void SetProgramList();
    // Socket s's mirror (copy 0) or main (copy 1) page.
    std::uint8_t* TablePage(std::uint32_t s, std::uint32_t copy) const {
        return m_tables + std::size_t{m_page_sz_bytes} * (2u * s + copy);
    }
    void BuildTables(std::uint32_t s);

    SocketBlockMap m_maps;
    std::uint8_t* m_tables = nullptr;
};

void BBMgr_Skip_iMX51_2Kpage::ReadPartitions() {
    std::uint32_t count = 0;
    SFValueGetPrivate("SMP Partition Number", &count, __LINE__, HOST_FILE);
    if (count > kMaxPartitions) BB_THROW(EXC_GENERAL, "SMP Partition Number exceeds 16.");
    const std::uint64_t blockMain = std::uint64_t{m_pages_per_blk} * m_mainarea_sz_bytes;
    char name[48];
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t start = 0, end = 0, length = 0;
        std::snprintf(name, sizeof name, "SMP Partition %u Start", static_cast<unsigned>(i + 1));
        SFValueGetPrivate(name, &start, __LINE__, HOST_FILE);
        std::snprintf(name, sizeof name, "SMP Partition %u End", static_cast<unsigned>(i + 1));
        SFValueGetPrivate(name, &end, __LINE__, HOST_FILE);
        std::snprintf(name, sizeof name, "SMP Partition %u Length", static_cast<unsigned>(i + 1));
        SFValueGetPrivate(name, &length, __LINE__, HOST_FILE);
        m_part_first[i] = static_cast<std::uint32_t>(start / blockMain);
        // End + 1 of 0 (a last block of -1) is the one end not held against the device.
        const std::uint32_t endPlus = end + 1u;
        m_part_last[i] = static_cast<std::uint32_t>(endPlus / blockMain) - 1u;
        m_part_data[i] = static_cast<std::uint32_t>((length + blockMain - 1u) / blockMain);
        if (endPlus != 0 && m_part_last[i] >= m_dev_blocks)
            BB_THROW(EXC_GENERAL, "Partition End Address exceeds device size.");
    }
    m_part_count = count;
}

void BBMgr_Skip_iMX51_2Kpage::SetProgramList() {
    const std::uint32_t d = m_dev_blocks;
    std::uint32_t next = 0;  // the first block after the last partition's range
    for (std::uint32_t i = 0; i < m_part_count; ++i) {
        // Both runs stop at the device end, whatever the settings say.
        const std::uint64_t dataEnd = std::uint64_t{m_part_first[i]} + m_part_data[i];
        std::uint64_t b = m_part_first[i];
        for (; b < dataEnd && b < d; ++b)
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, static_cast<std::uint32_t>(b), true);
        const std::uint64_t last = m_part_last[i] == codes::dps::kNoBlock ? b : std::uint64_t{m_part_last[i]} + 1u;
        for (; b < last && b < d; ++b)
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, static_cast<std::uint32_t>(b), false);
        next = static_cast<std::uint32_t>(b < d ? b : d);
    }
    for (std::uint32_t b = next; b < d; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, b + kTableBlocks >= d);
    m_prog_api_p->BlockEnableUpdate();
}

void BBMgr_Skip_iMX51_2Kpage::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitions();
    if (m_mainarea_sz_bytes != 2048) {
        dbgprintf("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n");
        BB_THROW(EXC_ADDR_RANGE, nullptr);
    }
    // The map has 512 bytes before the signature.
    if (m_dev_blocks > kMaxBlocks)
        BB_THROW(EXC_GENERAL, "BBM Skip_iMX51_2Kpage supports at most 2048 blocks.");
    m_maps.Take(*this, static_cast<std::uint16_t>(__LINE__), HOST_FILE);
    SetProgramList();
    HostBuffer(m_tables, 2u * MAX_SOCKET_NUM * m_page_sz_bytes, EXC_NO_MEMORY, __LINE__, HOST_FILE,
               "No memory for the table pages");
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) BuildTables(s);
}

void BBMgr_Skip_iMX51_2Kpage::BuildTables(std::uint32_t s) {
    std::uint32_t* blocks = nullptr;
    const std::uint32_t listed = GetBadBlockTable(s, &blocks);
    for (std::uint32_t copy = 0; copy < 2; ++copy) {
        std::uint8_t* page = TablePage(s, copy);
        mtd::BuildTablePage(kTablePage, copy == 0 ? mtd::Copy::Mirror : mtd::Copy::Main, page,
                            m_page_sz_bytes, blocks, listed, m_dev_blocks);
        SealTablePage(page);
    }
}

bool BBMgr_Skip_iMX51_2Kpage::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint32_t* map = m_maps[s];
        codes::dps::BuildMap(map, m_dev_blocks, m_dev_blocks - m_blk_bad_max, 0, m_bad_blk_list[s],
                             m_bad_blk_listed[s]);
        // The tables go to the last two blocks whatever their state; named here rather than
        // left to the algorithm's fallback for an unmapped block, which needs a die table.
        for (std::uint32_t b = m_dev_blocks - kTableBlocks; b < m_dev_blocks; ++b) map[b] = b;
        BuildTables(s);
    }
    return false;
}

void BBMgr_Skip_iMX51_2Kpage::PageDataGet(std::uint32_t blk, std::uint32_t page,
                                          DATA_MODE_E& mode, std::uint8_t* data[4],
                                          ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (page != 0 || blk + kTableBlocks < m_dev_blocks) return;
    const std::uint32_t copy = blk == m_dev_blocks - 1u ? 1u : 0u;
    mode = DATA_PER_DUT;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = TablePage(s, copy);
}

}  // namespace

BBM_REGISTER_SCHEME(197, "Skip_iMX51_2Kpage", kFile, &BBMgr_Skip_iMX51_2Kpage::Construct)
