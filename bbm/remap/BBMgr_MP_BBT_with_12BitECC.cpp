// "MP BBT with 12BitECC": the boot area and first partitions (up to record 2's end) skip-mapped,
// record 3's bad blocks remapped one for one into a pool at the top of the device, and a table
// page in page 0 of blocks 1 and 2 that the target reads the remapping from: four 538-byte
// sectors (512 data, 6 spare, 20 bytes of 12-bit BCH parity). Bad blocks are read back from the
// device: 0x00 at byte 512 of page 0 or 1, and BB BB there on the table blocks.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "bbm/SocketBuffers.h"
#include "bbm/codes/Bch.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kMarkWord = 512;
constexpr std::uint32_t kSectorBytes = 538;
constexpr std::uint32_t kSectorData = 512;
constexpr std::uint32_t kSectorCoded = 518;  // data and six spare bytes under the parity
constexpr std::uint32_t kParityBytes = 20;
constexpr std::uint32_t kMinRecords = 4;     // records 2 and 3 are always looked at
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

class BBMgr_MP_BBT_with_12BitECC : public BBMgr_Skip {
public:
    struct Part {
        std::uint32_t start, end, length, attribute;
        bool Empty() const { return start == kNone; }
    };

    explicit BBMgr_MP_BBT_with_12BitECC(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p) {
        dbgprintf("BBMgr_MP_BBT_with_12BitECC: Ctor\n");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return ConstructScheme<BBMgr_MP_BBT_with_12BitECC>(p);
    }
    ~BBMgr_MP_BBT_with_12BitECC() override {
        dbgprintf("BBMgr_MP_BBT_with_12BitECC: dtor\n");
        for (auto& t : m_BB_RP_Table) FreeHostBuffer(t);
        delete[] m_BBTable;
        delete[] m_part_p;
        delete[] m_dwPad;
    }

    void Initialize() override {
        BadBlockMgr::Initialize();
        m_dwPoolSize = m_dev_blocks - NumBlocksProgGet();
        m_dwDevBlocks = m_dev_blocks;
        if (m_BBTable == nullptr) {
            m_BBTable = new (std::nothrow) std::uint8_t[m_dev_blocks];
            if (m_BBTable == nullptr) BB_THROW(EXC_GENERAL, "Not Enough Available Memory.");
        }
        std::memset(m_BBTable, 0, m_dev_blocks);
        m_dwBlockMap.Take(*this, __LINE__, HOST_FILE, "No engoht memory for m_dwBlockMap\n");
        m_bBBTPageBuff.Take(*this, m_page_buf_sz_bytes, __LINE__, HOST_FILE,
                            "No engoht memory for m_bBBTPageBuff\n");
        for (auto& t : m_BB_RP_Table)
            HostBuffer(t, std::max<std::uint32_t>(m_dwPoolSize, 1u) * 4u, EXC_NO_MEMORY, __LINE__,
                       HOST_FILE, "No engoht memory for m_BB_RP_Table\n");
        dbgprintf("BBMARKPOS1 = %d\n", static_cast<int>(kMarkWord));
        dbgprintf("BBMARKPOS2 = %d\n", static_cast<int>(kMarkWord + 1));
        if (m_dev_word_size != 1) BB_THROW(EXC_GENERAL, "Current only support 8 bit device.");
        if (m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes != 128)
            BB_THROW(EXC_GENERAL, "Current only support 2048+128 8bit.");
        if (m_dev_blocks > 4096)
            BB_THROW(EXC_GENERAL,
                     "Unsupport dev_block.currently only support <= 4096: page buff should change in SW");
        ReadPartitions();
        for (std::uint32_t r = m_dwRecords - 1; r >= 1; --r) {
            const Part& p = m_part_p[r];
            if (p.Empty()) continue;
            for (std::uint32_t b = p.start + p.length; b < p.end && b < m_dev_blocks; ++b)
                if (m_prog_api_p->BlockEnableGet(BLOCK_LIST_PROGRAM, b))
                    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
        }
        m_prog_api_p->BlockEnableUpdate();
        for (std::uint32_t b = 1; b <= 2; ++b)
            if (!m_prog_api_p->BlockEnableGet(BLOCK_LIST_PROGRAM, b))
                m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, true);
        m_prog_api_p->BlockEnableUpdate();
    }

    void BlockNumTranslate(std::uint32_t blk, std::uint32_t out[4]) override {
        if (blk >= m_dev_blocks) BB_THROW(EXC_ADDR_RANGE, nullptr);
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) out[s] = m_dwBlockMap[s][blk];
    }

    std::uint32_t NumBlocksProgGet() override { return m_dev_blocks - (5u * m_dev_blocks) / 100u; }

    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override {
        BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
        mode = DATA_COMMON;
        if (blk != 1 && blk != 2) return;
        if (page != 0) {
            data[0] = nullptr;
            return;
        }
        m_bBBTPageBuff.HandOut(mode, data);
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
            if (!m_hasTable[s]) data[s] = nullptr;
    }

    bool BadBlocksReadNotify() override {
        bool stop = BadBlockMgr::BadBlocksReadNotify();
        const std::uint8_t active = ActiveDUTMaskGet();
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            if ((active & (1u << s)) == 0 || m_bad_blk_listed[s] == 0) continue;
            if (m_bad_blk_list[s][0].block < 3 &&
                !m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s),
                                             0, 1))
                stop = true;
        }
        if (stop) return true;
        MakeBRTable();
        const std::uint8_t failed = MapBlock();
        if (failed != 0) return true;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) GenBBTPage(s);
        return false;
    }

    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }

    int BB_InitialHandleBBMark() override {
        if (m_BBTable != nullptr) std::memset(m_BBTable, 0, m_dev_blocks);
        m_bBBTValid = 1;
        return 1;
    }

    int BB_MarkQueryPage(int index, int blk, int& page, std::uint16_t* data,
                         std::uint16_t* mask) override {
        page = index;
        for (std::uint32_t k = 0; k < m_page_sz_words; ++k) mask[k] = 0xFFFF;
        if (TableMarkPage(index, blk)) {
            data[kMarkWord] = 0xBB;
            data[kMarkWord + 1] = 0xBB;
            mask[kMarkWord] = 0xFF00;
            mask[kMarkWord + 1] = 0xFF00;
        } else {
            data[kMarkWord] = 0x00;
            mask[kMarkWord] = 0xFF00;
        }
        return 1;
    }

    std::uint16_t BB_MarkAnalyzePageResult(int index, int blk, std::uint16_t* result) override {
        const std::uint32_t active = ActiveDUTMaskGet();
        std::uint32_t bad;
        const bool table = TableMarkPage(index, blk);
        if (table)
            bad = active & (result[kMarkWord] | result[kMarkWord + 1]);
        else
            bad = active & ~static_cast<std::uint32_t>(result[kMarkWord]);
        bad &= 0x0Fu;
        if (bad != 0) {
            m_BBTable[blk] = static_cast<std::uint8_t>(m_BBTable[blk] | bad);
            dbgprintf("pageidx = 0x%X, blkcnt = 0x%X, bb_val = 0x%X\n", static_cast<unsigned>(index),
                      static_cast<unsigned>(blk), static_cast<unsigned>(m_BBTable[blk]));
            if (table) m_bBBTValid = 0;
        }
        return 0;
    }

    int BB_MarkGetNumPages(int) override { return 2; }

    int BB_GetBadBlockInfo(std::uint8_t* table) override {
        if (m_bBBTValid != 1) return 0;
        std::memcpy(table, m_BBTable, m_dev_blocks);
        return 1;
    }

    // Records as read (for the tests); m_dwRecords of them.
    const Part* Records() const { return m_part_p; }
    std::uint32_t RecordCount() const { return m_dwRecords; }

private:
    static bool TableMarkPage(int index, int blk) { return index == 0 && (blk == 1 || blk == 2); }

    bool Listed(std::uint32_t s, std::uint32_t b) const {
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
            if (m_bad_blk_list[s][i].block == b) return true;
        return false;
    }
    std::uint32_t CountListed(std::uint32_t s, std::uint32_t from, std::uint32_t to) const {
        std::uint32_t n = 0;
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            if (b >= from && b < to) ++n;
        }
        return n;
    }

    void ReadPartitions() {
        std::uint32_t n = 0;
        SFValueGetPrivate("MP BBT Totoal Partition:", &n, __LINE__, HOST_FILE);
        // Records 0 and N - 1 are never read, so fewer than two leaves nothing to describe.
        if (n < 2) BB_THROW(EXC_GENERAL, "MP BBT Totoal Partition: must be at least 2.");
        m_dwTotalPartitions = n;
        m_dwRecords = std::max(n, kMinRecords);
        delete[] m_dwPad;
        m_dwPad = new (std::nothrow) std::uint32_t[n];
        if (m_dwPad == nullptr) BB_THROW(EXC_GENERAL, "Not Enough Available Memory. for m_dwPad");
        delete[] m_part_p;
        m_part_p = new (std::nothrow) Part[m_dwRecords];
        if (m_part_p == nullptr) BB_THROW(EXC_GENERAL, "Not Enough Available Memory. for m_part_p");
        for (std::uint32_t r = 0; r < m_dwRecords; ++r) m_part_p[r] = {kNone, kNone, kNone, kNone};
        char name[64];
        for (std::uint32_t r = 1; r + 1 < n; ++r) {
            Part& p = m_part_p[r];
            std::snprintf(name, sizeof name, "MP BBT Partition %u Attribute", static_cast<unsigned>(r + 1));
            SFValueGetPrivate(name, &p.attribute, __LINE__, HOST_FILE);
            std::snprintf(name, sizeof name, "MP BBT Partition %u Start", static_cast<unsigned>(r + 1));
            SFValueGetPrivate(name, &p.start, __LINE__, HOST_FILE);
            std::snprintf(name, sizeof name, "MP BBT Partition %u End", static_cast<unsigned>(r + 1));
            SFValueGetPrivate(name, &p.end, __LINE__, HOST_FILE);
            std::snprintf(name, sizeof name, "MP BBT Partition %u Length", static_cast<unsigned>(r + 1));
            SFValueGetPrivate(name, &p.length, __LINE__, HOST_FILE);
        }
    }

    // Pool per socket: the highest good blocks, highest first.
    void MakeBRTable() {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            m_overPool[s] = m_bad_blk_listed[s] > m_dwPoolSize;
            if (m_overPool[s]) {
                char line[128];
                std::snprintf(line, sizeof line,
                              "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                              static_cast<int>(m_bad_blk_listed[s]),
                              static_cast<int>(SocketNumChange(s + 1)),
                              static_cast<int>(m_dwPoolSize));
                m_prog_api_p->EvtLogPost(line);
                m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s),
                                            0, 1);
                continue;
            }
            std::uint32_t b = m_dev_blocks;
            for (std::uint32_t i = 0; i < m_dwPoolSize; ++i) {
                do --b;
                while (Listed(s, b));
                m_BB_RP_Table[s][i] = b;
            }
        }
    }

    // Returns the sockets whose areas cannot absorb their bad blocks.
    std::uint8_t MapBlock() {
        const Part& skip = m_part_p[2];
        const Part& remap = m_part_p[3];
        std::uint8_t failed = 0;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            m_hasTable[s] = false;
            m_used[s] = 0;
            m_dwBlockMap.Identity(s);
            if (m_overPool[s]) continue;  // nominal blocks, no table
            const std::uint32_t bit = 1u << s;
            if (!skip.Empty()) {
                const std::uint32_t a = CountListed(s, skip.start, skip.start + skip.length);
                if (a > skip.end - skip.start - skip.length + 1) failed |= bit;
            }
            if (!remap.Empty() && CountListed(s, remap.start, remap.end) > m_dwPoolSize)
                failed |= bit;
            if ((failed & bit) != 0) continue;
            if (!skip.Empty() && !MapSkipArea(s, skip.end)) {
                failed |= bit;
                continue;
            }
            if (!remap.Empty())
                for (std::uint32_t k = remap.start; k < remap.end && k < m_dev_blocks; ++k)
                    if (Listed(s, k)) m_dwBlockMap[s][k] = m_BB_RP_Table[s][m_used[s]++];
            m_hasTable[s] = true;
        }
        return failed;
    }

    // Logical 0 .. end - 1 from physical 0 up over the good blocks; the odd blocks 7 to 13 need
    // a good block after them and move to the next good pair otherwise.
    bool MapSkipArea(std::uint32_t s, std::uint32_t end) {
        std::uint32_t next = 0;
        for (std::uint32_t k = 0; k < end; ++k) {
            while (next < m_dev_blocks && Listed(s, next)) ++next;
            if (next >= m_dev_blocks || k >= m_dev_blocks) return false;
            std::uint32_t t = next;
            std::uint32_t after = t + 1;
            if ((k == 7 || k == 9 || k == 11 || k == 13) && Listed(s, t + 1)) {
                std::uint32_t c = t + 2;
                while (c + 1 < m_dev_blocks && (Listed(s, c) || Listed(s, c + 1))) ++c;
                if (c + 1 >= m_dev_blocks) return false;
                t = c;
                after = c + 1;
            }
            m_dwBlockMap[s][k] = t;
            next = after;
        }
        return true;
    }

    void GenBBTPage(std::uint32_t s) {
        std::uint8_t* page = m_bBBTPageBuff.Blank(s);
        if (!m_hasTable[s]) return;
        std::vector<std::uint8_t> flat(m_mainarea_sz_bytes, 0xFF);
        std::vector<std::uint32_t> bad;
        const Part& remap = m_part_p[3];
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            if (!remap.Empty() && b >= remap.start && b < remap.end) bad.push_back(b);
        }
        std::sort(bad.begin(), bad.end());
        std::uint32_t at = 0;
        std::uint32_t pool = 0;
        auto entry = [&](std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
            PutLE16(&flat[at], a);
            PutLE16(&flat[at + 2], b);
            PutLE16(&flat[at + 4], c);
            PutLE16(&flat[at + 6], d);
            at += 8;
        };
        for (std::uint32_t b : bad)
            entry(0x0000, static_cast<std::uint16_t>(b), 0x0000,
                  static_cast<std::uint16_t>(m_BB_RP_Table[s][pool++]));
        for (; pool < m_dwPoolSize; ++pool)
            entry(0xEEEE, 0xFFFE, 0x0000, static_cast<std::uint16_t>(m_BB_RP_Table[s][pool]));
        const codes::BchEncoder& bch = codes::BchEncoder::NarrowSense(13, 0x201B, 12);
        for (std::uint32_t k = 0; k < 4; ++k) {
            std::uint8_t* sector = page + k * kSectorBytes;
            std::memcpy(sector, &flat[k * kSectorData], kSectorData);
            if (k == 0) {
                sector[kMarkWord] = 0xBB;
                sector[kMarkWord + 1] = 0xBB;
            }
            bch.Encode(sector, kSectorCoded, codes::BchLayout{}, sector + kSectorCoded, kParityBytes);
        }
    }

    std::uint8_t* m_BBTable = nullptr;
    SocketBlockMap m_dwBlockMap;
    SocketPageBuffers m_bBBTPageBuff;
    std::uint32_t* m_BB_RP_Table[MAX_SOCKET_NUM] = {};
    Part* m_part_p = nullptr;
    std::uint32_t* m_dwPad = nullptr;
    std::uint32_t m_dwTotalPartitions = 0;
    std::uint32_t m_dwPoolSize = 0;
    std::uint32_t m_dwDevBlocks = 0;
    std::uint8_t m_bBBTValid = 1;
    std::uint32_t m_dwRecords = 0;
    bool m_overPool[MAX_SOCKET_NUM] = {};
    bool m_hasTable[MAX_SOCKET_NUM] = {};
    std::uint32_t m_used[MAX_SOCKET_NUM] = {};
};

}  // namespace

BBM_REGISTER_SCHEME(302, "MP BBT with 12BitECC", "..\\BBMgr_MP_BBT_with_12BitECC",
                    &BBMgr_MP_BBT_with_12BitECC::Construct)
