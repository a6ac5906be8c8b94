// "BBM Mixed MM2012": typed partitions from 256 attribute settings. Boot-loader blocks 1 to 3 are
// used where good, each with a boot header in page 0; the three-block RAW partition moves past
// bad blocks; RSC partitions and ARM DSP instances skip bad blocks inside windows of 25 and 80
// blocks; every other block keeps its place. Each socket's information page (last page of block 0,
// page 0 of the RAW partition's first block) tells the target where everything landed. The
// reserved area at the device end comes from the Monahans settings; no relocation table.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "bbm/SocketBuffers.h"
#include "bbm/remap/BBMgr_Monahans.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kAttributes = 256;
constexpr std::uint32_t kRscWindow = 25;
constexpr std::uint32_t kArmDspWindow = 80;
constexpr std::uint32_t kBootBlocks = 3;
constexpr std::uint32_t kArmDspInstances = 2;  // records of 200 bytes in front of byte 400
constexpr std::uint32_t kHeaderWords = 128;

// Header words 8 .. 19 of versions 0, 1, 2.
constexpr std::uint32_t kHeaderTail[3][12] = {
    {0x0104886C, 0x00000700, 0x00800000, 0x00000080, 0x12923252, 0x000A0006, 0x1F20011F,
     0x02F25F13, 0x0000C621, 0x00000759, 0x10912A0A, 0x00090005},
    {0x0104886C, 0x00000700, 0x00800000, 0x00000080, 0x12923252, 0x000A0006, 0x1F300016,
     0x03F27F13, 0x0001C621, 0x000007DF, 0x10912A0A, 0x00090005},
    {0x01080840, 0x00000200, 0x00800000, 0x00000080, 0x12923252, 0x000A0006, 0x1F200119,
     0x02F24F22, 0x0000C621, 0x00000759, 0x0A492189, 0x00070004},
};

struct Part {
    std::uint32_t startBlk = kNone, startPage = 0, sizeByte = 0, pages = 0, end = 0, attrLow = 0;
    bool set = false;
};

class BBMgr_Mixed_MM2012 : public BadBlockMgr {
public:
    explicit BBMgr_Mixed_MM2012(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return ConstructScheme<BBMgr_Mixed_MM2012>(p);
    }
    ~BBMgr_Mixed_MM2012() override = default;

    void Initialize() override {
        BadBlockMgr::Initialize();
        m_boot.assign(16, Part{});
        m_rsc.assign(48, Part{});
        m_desc.assign(48, Part{});
        m_arm.assign(16, Part{});
        m_dsp.assign(16, Part{});
        m_haveRaw = false;
        char name[64];
        std::uint32_t attr = 0;
        for (std::uint32_t n = 1; n <= kAttributes; ++n) {
            std::snprintf(name, sizeof name, "MM2012 Partition %u Attribute", static_cast<unsigned>(n));
            SFValueGetPrivate(name, &attr, __LINE__, HOST_FILE);
        }
        for (std::uint32_t n = 1; n <= kAttributes; ++n) {
            std::snprintf(name, sizeof name, "MM2012 Partition %u Attribute", static_cast<unsigned>(n));
            SFValueGetPrivate(name, &attr, __LINE__, HOST_FILE);
            if (attr == kNone) break;
            ReadPartition(n, attr);
        }
        m_nBoot = CountKind(m_boot);
        m_nRsc = CountKind(m_rsc);
        m_nDesc = CountKind(m_desc);
        m_nArm = CountKind(m_arm);
        m_nDsp = CountKind(m_dsp);
        CheckLayout();
        if (m_spare_sz_words * m_dev_word_size != 64)
            BB_THROW(EXC_GENERAL, "Only Large page devices supportted by this BBM now");
        m_dwReservedBlks = reloc::ReadReservedCount(*this, HOST_FILE);
        unsigned long v = 0;
        m_bUpdateEcc = m_prog_api_p->SFValueGet(m_spec_func_spare_area_type, &v) && v != 0;
        m_bEccByteSwap = m_prog_api_p->SFValueGet("ECC Byte Swap Enable", &v) && v != 0;
        // Missing: 0, a version the header check accepts.
        m_dwBootHeaderVersion = 0;
        m_dwStartBootAddr = 0;
        if (m_prog_api_p->SFValueGet("bootHeaderVersion", &v)) m_dwBootHeaderVersion = static_cast<std::uint32_t>(v);
        if (m_prog_api_p->SFValueGet("StartBootAddr", &v)) m_dwStartBootAddr = static_cast<std::uint32_t>(v);
        m_armChecksum.assign(m_nArm, 0);
        for (std::uint32_t j = 0; j < m_nArm; ++j) {
            std::snprintf(name, sizeof name, "ARMDSP Checksum %u ", static_cast<unsigned>(j));
            SFValueGetPrivate(name, &m_armChecksum[j], __LINE__, HOST_FILE);
        }
        reloc::ReadReserveTail(*this, HOST_FILE, m_dwReservedBlks, m_bForceFillFF, m_dwReservedEnd);
        for (std::uint32_t b = m_dev_blocks - m_dwReservedBlks; b < m_dev_blocks; ++b)
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
        m_prog_api_p->BlockEnableUpdate();
        m_map.Take(*this, __LINE__, HOST_FILE, "No Enough memory allocated\n");
        m_bootPages.Take(*this, m_page_sz_bytes, __LINE__, HOST_FILE, "No Enough memory allocated\n");
        m_info.Take(*this, m_page_buf_sz_bytes, __LINE__, HOST_FILE, "No Enough memory allocated\n");
    }

    void BlockNumTranslate(std::uint32_t blk, std::uint32_t out[4]) override {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) out[s] = m_map[s][blk];
    }
    std::uint32_t NumBlocksProgGet() override {
        return std::min(m_img_blocks, m_dev_blocks - m_dwReservedBlks);
    }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    bool BBMDisturbBlankCheck() override { return true; }

    void PageDataGetRead(std::uint32_t blk, std::uint32_t page, std::uint8_t*& dst,
                         ImagePageInfo& ipi) override {
        BadBlockMgr::PageDataGetRead(blk, page, dst, ipi);
    }

    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override {
        if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) BB_THROW(EXC_ADDR_RANGE, nullptr);
        BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
        mode = DATA_COMMON;
        if (InWindow(blk)) return;
        if (blk == 0) {
            if (page == m_pages_per_blk - 1) m_info.HandOut(mode, data);
            return;
        }
        if (blk >= 1 && blk <= kBootBlocks) {
            std::uint8_t* image = data[0];
            mode = DATA_PER_DUT;
            const std::uint32_t j = blk - 1;
            const std::uint8_t active = ActiveDUTMaskGet();
            for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
                if (m_map[s][blk] == kNone && (active >> s & 1u) != 0) {
                    data[s] = nullptr;
                } else if (page == 0) {
                    data[s] = j < m_nBoot ? m_bootPages[j] : image;
                } else {
                    data[s] = image - m_page_sz_bytes;  // the boot loader follows its header
                }
            }
            return;
        }
        if (m_haveRaw && blk == m_dwRawStartBlk && page == 0) m_info.HandOut(mode, data);
    }

    bool BadBlocksReadNotify() override {
        bool stop = BadBlockMgr::BadBlocksReadNotify();
        if (stop) return true;
        char line[128];
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            m_refused[s] = false;
            const std::uint8_t bit = static_cast<std::uint8_t>(1u << s);
            if (m_bad_blk_listed[s] > m_dwReservedBlks) {
                std::snprintf(line, sizeof line,
                              "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                              static_cast<int>(m_bad_blk_listed[s]),
                              static_cast<int>(SocketNumChange(s + 1)),
                              static_cast<int>(m_dwReservedBlks));
                m_prog_api_p->EvtLogPost(line);
                if (!m_prog_api_p->SktFailReport(AlgorithmTypes::READ, bit, 0, 1)) stop = true;
                m_refused[s] = true;
                std::memset(m_info.Blank(s), 0xFF, m_page_buf_sz_bytes);
                continue;
            }
            if (m_bad_blk_listed[s] >= 3 && m_bad_blk_list[s][0].block == 1 &&
                m_bad_blk_list[s][1].block == 2 && m_bad_blk_list[s][2].block == 3) {
                m_prog_api_p->EvtLogPost("All three bootloader block are bad. Bad device \n");
                if (!m_prog_api_p->SktFailReport(AlgorithmTypes::READ, bit, 0, 1)) stop = true;
            }
            m_info.Blank(s);
        }
        if (!stop) MapBlocks();
        BuildBootPages();
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
            if (!m_refused[s]) BuildInfoPage(s);
        return stop;
    }

private:
    static std::uint32_t CountKind(const std::vector<Part>& v) {
        std::uint32_t n = 0;
        for (const Part& p : v) n += p.set ? 1u : 0u;
        return n;
    }

    std::uint32_t Read(std::uint32_t n, const char* field) {
        char name[64];
        std::snprintf(name, sizeof name, "MM2012 Partition %u %s", static_cast<unsigned>(n), field);
        std::uint32_t v = 0;
        SFValueGetPrivate(name, &v, __LINE__, HOST_FILE);
        return v;
    }

    void ReadPartition(std::uint32_t n, std::uint32_t attr) {
        const std::uint32_t t = attr >> 24;
        if (t == 0x30) {
            const std::uint32_t start = Read(n, "StartBlk");
            // The three RAW blocks are map entries.
            if (start + 2 >= m_dev_blocks)
                BB_THROW(EXC_GENERAL, "Partition RAW start block over the device size\n");
            m_dwRawStartBlk = start;
            m_haveRaw = true;
            for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
                m_startRaw[s] = start;
                m_endRaw[s] = start + 2;
            }
            return;
        }
        std::vector<Part>* kind = nullptr;
        std::uint32_t index = 0;
        const char* over = "Partition start block over the device size\n";
        if (t >= 0x20 && t <= 0x2F) { kind = &m_boot; index = t - 0x20; }
        else if (t >= 0x40 && t <= 0x6F) { kind = &m_rsc; index = t - 0x40; over = "Partition RSC start block over the device size\n"; }
        else if (t >= 0x70 && t <= 0x9F) { kind = &m_desc; index = t - 0x70; }
        else if (t >= 0xA0 && t <= 0xAF) { kind = &m_arm; index = t - 0xA0; }
        else if (t >= 0xB0 && t <= 0xBF) { kind = &m_dsp; index = t - 0xB0; }
        else return;
        Part& p = (*kind)[index];
        if (p.set) BB_THROW(EXC_GENERAL, "Partition index used twice\n");
        p.set = true;
        p.startBlk = Read(n, "StartBlk");
        p.startPage = Read(n, "StartPage");
        p.sizeByte = Read(n, "SizeByte");
        if (p.startBlk > m_dev_blocks) BB_THROW(EXC_GENERAL, over);
        p.pages = (p.sizeByte + m_mainarea_sz_bytes - 1) / m_mainarea_sz_bytes;
        p.end = p.startBlk + (p.pages + m_pages_per_blk - 1) / m_pages_per_blk;
        p.attrLow = attr & 0x00FFFFFFu;
    }

    // What the arrays and the page can hold.
    void CheckLayout() {
        for (const std::vector<Part>* kind : {&m_boot, &m_rsc, &m_desc, &m_arm, &m_dsp}) {
            const std::uint32_t n = CountKind(*kind);
            for (std::uint32_t i = 0; i < n; ++i)
                if (!(*kind)[i].set) BB_THROW(EXC_GENERAL, "Partition index out of order\n");
        }
        if (m_nBoot > kBootBlocks) BB_THROW(EXC_GENERAL, "Too many bootloader partitions\n");
        if (m_nArm > kArmDspInstances) BB_THROW(EXC_GENERAL, "Too many ARM DSP instances\n");
        for (std::uint32_t j = 0; j < m_nArm; ++j)
            if (!m_dsp[j].set) BB_THROW(EXC_GENERAL, "ARM DSP instance without DSP partition\n");
        if (420u + 32u * m_nRsc > m_page_buf_sz_bytes)
            BB_THROW(EXC_GENERAL, "Too many RSC partitions for the information page\n");
        for (std::uint32_t j = 0; j < m_nRsc; ++j)
            CheckWindow(m_rsc[j], kRscWindow, m_rsc[j].end);
        for (std::uint32_t j = 0; j < m_nArm; ++j) CheckWindow(m_arm[j], kArmDspWindow, m_dsp[j].end);
    }
    void CheckWindow(const Part& p, std::uint32_t window, std::uint32_t end) {
        if (p.startBlk >= m_dev_blocks) return;  // not on the flash: skipped at mapping
        if (p.startBlk + window > m_dev_blocks || end >= m_dev_blocks)
            BB_THROW(EXC_GENERAL, "Partition window over the device size\n");
    }

    bool InWindow(std::uint32_t blk) const {
        if (m_nRsc > 0 && blk >= m_rsc[0].startBlk && blk <= m_rsc[0].startBlk + kRscWindow) return true;
        for (std::uint32_t j = 0; j < m_nArm; ++j)
            if (blk >= m_arm[j].startBlk && blk <= m_arm[j].startBlk + kArmDspWindow) return true;
        return false;
    }

    void MapBlocks() {
        char line[128];
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            std::uint32_t* map = m_map[s];
            m_map.Identity(s);
            for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
                if (m_bad_blk_list[s][i].block <= 3) map[m_bad_blk_list[s][i].block] = kNone;
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, 0, true);
            m_dwArmDspEndBlk[s] = m_nArm > 0 ? m_arm[m_nArm - 1].startBlk + kArmDspWindow : kNone;
            m_dwDevEndBlk[s] = m_dev_blocks - 1;
            if (m_haveRaw) {
                m_startRaw[s] = m_dwRawStartBlk;
                m_endRaw[s] = m_dwRawStartBlk + 2;
                const std::uint32_t r = m_dwRawStartBlk;
                for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
                    const std::uint32_t b = m_bad_blk_list[s][i].block;
                    if (b >= m_startRaw[s] && b <= m_endRaw[s]) {
                        m_startRaw[s] = b + 1;
                        m_endRaw[s] = b + 3;
                    }
                }
                if ((m_nRsc > 0 && m_endRaw[s] >= m_rsc[0].startBlk) || m_endRaw[s] >= m_dev_blocks) {
                    dbgprintf("m_endRaw[socket]=%d,m_dwRSCStartBlk[0]=%d", static_cast<int>(m_endRaw[s]),
                              static_cast<int>(m_nRsc > 0 ? m_rsc[0].startBlk : kNone));
                    BB_THROW(EXC_GENERAL, "Too many bad blocks in RAW Persitence Partition\n");
                }
                for (std::uint32_t k = 0; k < 3; ++k) map[r + k] = m_startRaw[s] + k;
                m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_startRaw[s], true);
            }
            for (std::uint32_t j = 0; j < m_nRsc; ++j) {
                const std::uint32_t start = m_rsc[j].startBlk;
                if (start >= m_dev_blocks) {
                    dbgprintf("Not Flash RSC data!!!!\n");
                    continue;
                }
                SkipWindow(s, start, kRscWindow);
                if (map[m_rsc[j].end] >= start + kRscWindow) {
                    dbgprintf("m_dwRSCEndBlk[%d] = %d, m_dwBlockMap[socket] = %d\n", static_cast<int>(j),
                              static_cast<int>(m_rsc[j].end), static_cast<int>(map[m_rsc[j].end]));
                    BB_THROW(EXC_GENERAL, "Too many bad blocks in RSC Partition\n");
                }
            }
            for (std::uint32_t j = 0; j < m_nArm; ++j) {
                const std::uint32_t start = m_arm[j].startBlk;
                if (start >= m_dev_blocks) continue;
                SkipWindow(s, start, kArmDspWindow);
                if (map[m_dsp[j].end] >= start + kArmDspWindow) {
                    std::snprintf(line, sizeof line,
                                  "Too many bad blocks in ARM DSP instance %d Partition\n", static_cast<int>(j));
                    BB_THROW(EXC_GENERAL, line);
                }
            }
        }
        m_prog_api_p->BlockEnableUpdate();
    }

    void SkipWindow(std::uint32_t s, std::uint32_t start, std::uint32_t window) {
        for (std::uint32_t b = start; b < start + window; ++b) {
            BlockNumTranslate_Skip(b, m_dwTranslateOut, start);
            m_map[s][b] = m_dwTranslateOut[s];
        }
    }

    void BuildBootPages() {
        if (m_dwBootHeaderVersion > 2) BB_THROW(EXC_GENERAL, "Not valid bootloader header version \n");
        for (std::uint32_t j = 0; j < m_nBoot; ++j) {
            std::uint8_t* page = m_bootPages.Blank(j);
            std::uint32_t w[kHeaderWords] = {};
            w[0] = 0xA1ACED00;
            w[1] = m_dwStartBootAddr;
            w[2] = m_boot[j].pages;
            w[3] = m_boot[j].startBlk;
            w[4] = 0x00000001;
            w[5] = 0x40900000;
            w[6] = 0x12345678;
            w[7] = 0xA1ACEDEF;
            for (std::uint32_t i = 0; i < 12; ++i) w[8 + i] = kHeaderTail[m_dwBootHeaderVersion][i];
            for (std::uint32_t i = 0; i < kHeaderWords; ++i) PutLE32(page + 4 * i, w[i]);
        }
    }

    // Where a partition starts on socket s; its StartBlk when it is not on the flash.
    std::uint32_t Placed(std::uint32_t s, std::uint32_t startBlk) const {
        return startBlk < m_dev_blocks ? m_map[s][startBlk] : startBlk;
    }

    void BuildInfoPage(std::uint32_t s) {
        std::uint8_t* page = m_info[s];
        if (m_haveRaw) {
            PutLE32(page + 400, m_startRaw[s]);
            PutLE32(page + 404, m_endRaw[s]);
        }
        if (m_nArm > 0) PutLE32(page + 408, m_dwArmDspEndBlk[s]);
        PutLE32(page + 412, m_dwDevEndBlk[s]);
        PutLE32(page + 416, m_nRsc);
        for (std::uint32_t k = 0; k < m_nRsc; ++k) {
            std::uint8_t* rec = page + 420 + 32 * k;
            const Part& r = m_rsc[k];
            PutLE32(rec, r.attrLow);
            if (m_desc[k].set) {
                PutLE32(rec + 4, m_desc[k].startBlk);
                PutLE32(rec + 8, m_desc[k].startPage);
                PutLE32(rec + 12, m_desc[k].sizeByte);
            }
            PutLE32(rec + 16, Placed(s, r.startBlk));
            PutLE32(rec + 20, r.startPage);
            PutLE32(rec + 24, r.pages);
            PutLE32(rec + 28, r.sizeByte);
        }
        for (std::uint32_t j = 0; j < m_nArm; ++j) {
            std::uint8_t* a = page + 200 * j;
            PutLE32(a, Placed(s, m_arm[j].startBlk));
            PutLE32(a + 4, m_arm[j].pages);
            PutLE32(a + 8, m_arm[j].sizeByte);
            PutLE32(a + 12, m_armChecksum[j]);
            PutLE32(a + 100, Placed(s, m_dsp[j].startBlk));
            PutLE32(a + 104, 0);
            PutLE32(a + 108, m_dsp[j].pages);
            PutLE32(a + 112, m_dsp[j].sizeByte);
            PutLE32(a + 116, 1);
            PutLE32(a + 120, 1);
            PutLE32(page + 2044, 0xAA551234);
        }
    }

    std::uint32_t m_dwReservedBlks = 16;
    std::uint32_t m_dwReservedEnd = 0;
    std::uint8_t m_bUpdateEcc = 0;
    std::uint8_t m_bEccByteSwap = 0;
    std::uint8_t m_bForceFillFF = 0;
    SocketPageBuffers m_bootPages;  // boot page j in buffer j (0 .. 2)
    SocketBlockMap m_map;
    std::uint32_t m_dwBootHeaderVersion = 0;
    std::uint32_t m_dwStartBootAddr = 0;
    std::uint32_t m_startRaw[MAX_SOCKET_NUM] = {};
    std::uint32_t m_endRaw[MAX_SOCKET_NUM] = {};
    std::uint32_t m_dwArmDspEndBlk[MAX_SOCKET_NUM] = {};
    std::uint32_t m_dwDevEndBlk[MAX_SOCKET_NUM] = {};
    std::uint32_t m_dwTranslateOut[MAX_SOCKET_NUM] = {};
    std::vector<Part> m_boot, m_rsc, m_desc, m_arm, m_dsp;
    std::vector<std::uint32_t> m_armChecksum;
    std::uint32_t m_nBoot = 0, m_nRsc = 0, m_nDesc = 0, m_nArm = 0, m_nDsp = 0;
    std::uint32_t m_dwRawStartBlk = 0;
    bool m_haveRaw = false;
    bool m_refused[MAX_SOCKET_NUM] = {};
    SocketPageBuffers m_info;
};

}  // namespace

BBM_REGISTER_SCHEME(287, "BBM Mixed MM2012", "..\\BBMgr_Mixed_MM2012", &BBMgr_Mixed_MM2012::Construct)
