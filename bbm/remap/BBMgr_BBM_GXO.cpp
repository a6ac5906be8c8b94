// "BBM GXO": 16 partitions skip-mapped as the partition body does, except the area from the
// partition tagged "SO" up to the spare partition (the one after "RO"), where each bad block is
// replaced one for one by a good block of the spare partition. Page 0 of every block of the
// partition tagged "MB" carries the socket's BBM page: a header, the bad-block table (one byte per
// block 0..339), the partner table (one 16-bit entry per block) and byte-sum checksums, with
// per-sector ECC and "BM" in the spare area.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bbm/SocketBuffers.h"
#include "bbm/codes/Hamming.h"
#include "bbm/frames/PartitionBody.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr partition::GapEdits kGaps = {true, partition::GapEdits::Update::EachIndex};
constexpr partition::SettingNames kGxoNames = {"GXO Partition %d Start", "GXO Partition %d End",
                                            "GXO Partition %d Size", "GXO Partition %d ID"};
constexpr B::Variant kVariant = {
    "BBMgr_BBM_GXO", "..\\BBMgr_BBM_GXO", kGxoNames, 16, B::List::Gaps, kGaps,
    /*page_size_check*/ false, /*refuse_data_overlap*/ false,
    {B::Descriptor::Kind::None, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Never, "Not enough blocks in partition %d on SKT %d \n"};

constexpr std::uint32_t kTableBlocks = 340;
constexpr std::uint32_t kBbtAt = 32;
constexpr std::uint32_t kSpareTableAt = 372;
constexpr std::uint32_t kPageDataBytes = 1052;  // header, BBT and the partner table
constexpr std::uint32_t kIdBbm = 0x4D42;     // "MB"
constexpr std::uint32_t kIdSource = 0x534F;  // "SO"
constexpr std::uint32_t kIdBeforeSpare = 0x524F;  // "RO"
constexpr int kNoPart = -1;

class BBMgr_BBM_GXO : public BBMgr_PartitionBody {
public:
    explicit BBMgr_BBM_GXO(const BB_SCHEME_PARAMS& p) : BBMgr_PartitionBody(p, kVariant) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_BBM_GXO>(p); }
    ~BBMgr_BBM_GXO() override = default;

    void Initialize() override {
        BBMgr_PartitionBody::Initialize();
        // The BBM page fills 1052 main-area bytes.
        if (m_mainarea_sz_bytes < kPageDataBytes)
            Fail(EXC_GENERAL, __LINE__, "Main area too small for the BBM page.");
        m_pages.Take(*this, m_page_buf_sz_bytes, __LINE__, kVariant.file);
    }

    std::uint32_t NumBlocksProgGet() override { return m_dev_blocks; }

    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override {
        BBMgr_PartitionBody::PageDataGet(blk, page, mode, data, ipi);
        if (m_bbm == kNoPart) return;
        const partition::Partition& p = m_part[m_bbm];
        if (blk < p.start || blk > p.end) return;
        if (page != 0) {
            mode = DATA_COMMON;
            for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
            return;
        }
        std::uint8_t* keep[4];
        std::memcpy(keep, data, sizeof keep);
        const bool perDut = mode == DATA_PER_DUT;
        m_pages.HandOut(mode, data);
        if (perDut)  // sockets without a block there keep their null page
            for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
                if (keep[s] == nullptr) data[s] = nullptr;
    }

    bool BadBlocksReadNotify() override {
        const bool r = BadBlockMgr::BadBlocksReadNotify();
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) m_pages.Blank(s);
        CheckIPLIsBad();
        if (!r) MapBlocks();
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            BuildTables(s);
            GenBBTPage(s);
        }
        return r;
    }

    int BbmPartition() const { return m_bbm; }
    int SourcePartition() const { return m_source; }
    int SparePartition() const { return m_spare; }

    static std::uint32_t CalcCS(const std::uint8_t* bytes, std::uint32_t n) {
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < n; ++i) sum += bytes[i];
        return sum;
    }

protected:
    void ReadSettings() override {
        const partition::SettingLines lines = {331, 332, 333, 334};
        if (partition::ReadPartitions(*this, kGxoNames, lines, kVariant.file, m_dev_blocks, m_part,
                                      m_count) != m_count)
            Fail(EXC_GENERAL, 339, "Partition End Address exceeds device ID.");
        m_bbm = m_source = m_spare = kNoPart;
        for (std::uint32_t n = 0; n < m_count; ++n) {
            const std::uint32_t id = m_part[n].attribute;
            if (id == kIdBbm && m_bbm == kNoPart) m_bbm = static_cast<int>(n);
            if (id == kIdSource && m_source == kNoPart) m_source = static_cast<int>(n);
            if (id == kIdBeforeSpare && m_spare == kNoPart) {
                if (n + 1 < m_count)
                    m_spare = static_cast<int>(n + 1);
                else
                    m_prog_api_p->EvtLogPost("Please Add SBT area\n");
            }
        }
        // A special partition that is not used counts as missing: its steps are left out.
        for (int* k : {&m_bbm, &m_source, &m_spare})
            if (*k != kNoPart && !IsPartitionUsed(static_cast<std::uint32_t>(*k))) *k = kNoPart;
        m_ipl = (m_bbm != kNoPart && static_cast<std::uint32_t>(m_bbm) + 1 < m_count &&
                 IsPartitionUsed(static_cast<std::uint32_t>(m_bbm) + 1))
                    ? m_bbm + 1
                    : kNoPart;
        if (m_spare == kNoPart || m_bbm == kNoPart || m_source == kNoPart)
            m_prog_api_p->EvtLogPost("Error : at least One of partition is incorrect\n");
    }

    // The gaps off, then every used partition's data back on.
    void EditProgramList() override {
        BBMgr_PartitionBody::EditProgramList();
        for (std::uint32_t n = 0; n < m_count; ++n) {
            if (!IsPartitionUsed(n)) continue;
            const partition::Partition& p = m_part[n];
            for (std::uint32_t b = p.start; b < p.start + p.length && b < m_dev_blocks; ++b)
                m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, true);
            m_prog_api_p->BlockEnableUpdate();
        }
    }

private:
    bool Listed(std::uint32_t s, std::uint32_t b) const {
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
            if (m_bad_blk_list[s][i].block == b) return true;
        return false;
    }

    void CheckIPLIsBad() {
        if (m_ipl == kNoPart) return;
        const std::uint32_t first = m_part[m_ipl].start;
        std::uint8_t mask = 0;
        char line[96];
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!Listed(s, first) && !Listed(s, first + 1)) continue;
            mask = static_cast<std::uint8_t>(mask | 1u << s);
            std::snprintf(line, sizeof line, "%d socket at least one of blk 27 or 28 is bad!!!\n",
                          static_cast<int>(SocketNumChange(s + 1)));
            m_prog_api_p->EvtLogPost(line);
        }
        if (mask != 0) m_prog_api_p->SktFailReport(AlgorithmTypes::READ, mask, 0, 1);
    }

    std::uint8_t* Bbt(std::uint32_t s) const { return m_pages[s] + kBbtAt; }

    void BuildTables(std::uint32_t s) {
        std::uint8_t* bbt = Bbt(s);
        // The partner table is kept in the page, little-endian, as it is written.
        std::uint8_t* table = m_pages[s] + kSpareTableAt;
        auto spare = [table](std::uint32_t b) { return GetLE16(table + 2 * b); };
        auto setSpare = [table](std::uint32_t b, std::uint32_t v) {
            PutLE16(table + 2 * b, static_cast<std::uint16_t>(v));
        };
        std::memset(bbt, 0xFF, kTableBlocks);
        std::memset(table, 0xFF, 2 * kTableBlocks);
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
            if (m_bad_blk_list[s][i].block < kTableBlocks) bbt[m_bad_blk_list[s][i].block] = 0x00;
        if (m_spare == kNoPart) return;
        const partition::Partition& sp = m_part[m_spare];
        for (std::uint32_t i = sp.start; i < sp.end && i < kTableBlocks; ++i)
            if (bbt[i] == 0x00) setSpare(i, 0x0000);
        if (m_source == kNoPart) return;
        std::uint32_t* map = m_pBlockMap[s];
        std::uint32_t j = 0;
        for (std::uint32_t i = m_part[m_source].start; i < sp.start && i < kTableBlocks; ++i) {
            if (bbt[i] == 0xFF) continue;
            ++j;
            const std::uint32_t e = NthGoodSpare(bbt, sp, j);
            bbt[i] = 0x01;
            if (e < kTableBlocks) {
                setSpare(i, e);
                setSpare(e, i);
            } else {
                char line[96];
                std::snprintf(line, sizeof line,
                              "Fetal error, unable find replacment for block: Dut %d blk %d => \n",
                              static_cast<int>(s), static_cast<int>(i));
                m_prog_api_p->EvtLogPost(line);
                m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s),
                                            0xDEAD, 17);
                setSpare(i, 0xFFFF);
            }
        }
        if (map == nullptr) return;
        for (std::uint32_t i = m_part[m_source].start; i < sp.start && i < kTableBlocks; ++i)
            map[i] = bbt[i] == 0xFF ? i : spare(i) == 0xFFFF ? kNoBlock : spare(i);
    }

    // The j-th block (from 1) of the spare partition, below its End, that is good; kNoBlock when
    // the partition has fewer.
    static std::uint32_t NthGoodSpare(const std::uint8_t* bbt, const partition::Partition& sp,
                                      std::uint32_t j) {
        for (std::uint32_t e = sp.start; e < sp.end && e < kTableBlocks; ++e)
            if (bbt[e] == 0xFF && --j == 0) return e;
        return kNoBlock;
    }

    void GenBBTPage(std::uint32_t s) {
        std::uint8_t* page = m_pages[s];
        std::memcpy(page, "BBM", 4);
        PutLE32(page + 4, kBbtAt);
        PutLE32(page + 8, kSpareTableAt);
        PutLE16(page + 12, 340);
        PutLE16(page + 14, 50);
        PutLE16(page + 16, 260);
        PutLE16(page + 18, 60);
        PutLE32(page + 20, CalcCS(page + kBbtAt, kTableBlocks));
        PutLE32(page + 24, CalcCS(page + kSpareTableAt, 2 * kTableBlocks));
        PutLE32(page + 28, CalcCS(page, 28));
        std::uint8_t* spare = page + m_mainarea_sz_bytes;
        const std::uint32_t n = m_spare_sz_bytes;
        spare[6] = 'B';
        spare[7] = 'M';
        spare[8] = 0x00;
        spare[9] = 0x00;
        PutLE32(spare + 12, kPageDataBytes);
        const std::uint32_t sectors = m_mainarea_sz_bytes / 512u;
        for (std::uint32_t i = 0; i < sectors; ++i)
            codes::EccGen_S(page + 512u * i, spare + 2u + i * (n / sectors));
        PutLE16(spare + n - 2, static_cast<std::uint16_t>(CalcCS(spare, n - 2)));
    }

    SocketPageBuffers m_pages;
    int m_bbm = kNoPart;
    int m_ipl = kNoPart;
    int m_source = kNoPart;
    int m_spare = kNoPart;
};

}  // namespace

BBM_REGISTER_SCHEME(300, "BBM GXO", kVariant.file, &BBMgr_BBM_GXO::Construct)
