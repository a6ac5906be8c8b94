#include "bbm/frames/BBMgr_XSR.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "ImagePageInfo.h"
#include "bbm/codes/Hamming.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const char* const kUnlockedName = "Unlocked area: Start block";
const char* const kOsStartName = "OS: Start block";
const char* const kOsCountName = "OS: Number of blocks";
const char* const kLpcbName = "LPCB location in image file";
const char* const kPartCountName = "NumOfPartEntry";
const char* const kEpiaIdName = "EPIAID";
const char* const kEpiaSizeName = "EPIASize";
const char* const kEpiaInf1Name = "EPIAInf1";
const char* const kEpiaInf2Name = "EPIAInf2";
const char* const kUnderDev = "Under development.";
const char* const kNotDefined = "Not defined spare area.";
const char* const kTableFormatName = "Partition Table Format start size";

// Map entries of one area, in list order.
std::uint32_t AreaEntries(const BAD_BLK_ENTRY* list, std::uint32_t n, std::uint32_t low,
                          std::uint32_t high, codes::xsr::MapEntry* out, std::uint32_t room) {
    std::uint32_t k = 0;
    for (std::uint32_t i = 0; i < n && k < room; ++i)
        if (list[i].block >= low && list[i].block < high)
            out[k++] = codes::xsr::MapEntry{list[i].block, list[i].aux};
    return k;
}

}  // namespace

BBMgr_XSR::BBMgr_XSR(const BB_SCHEME_PARAMS& p, const Variant& variant)
    : BadBlockMgr(p), m_variant(variant) {}

BBMgr_XSR::~BBMgr_XSR() {
    dbgprintf("%s", m_variant.class_name);
    FreeBuffers();
}

void BBMgr_XSR::FreeBuffers() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (unsigned k = 0; k < kMaxKinds; ++k) {
            if (!m_work_area_kinds) delete[] m_kind[s][k];
            m_kind[s][k] = nullptr;
        }
        delete[] m_work[s];
        m_work[s] = nullptr;
    }
    delete[] m_blank;
    delete[] m_extra;
    delete[] m_part_entries;
    m_blank = m_extra = nullptr;
    m_part_entries = nullptr;
}

void BBMgr_XSR::Fail(Site site, std::uint16_t own_line, std::uint32_t code,
                     const char* msg) const {
    const std::uint16_t line = m_variant.LineOf(site);
    Throw(code, line != 0 ? line : own_line, m_variant.file, msg);
}

std::uint32_t BBMgr_XSR::Setting(const char* name, Site site) {
    std::uint32_t v = 0;
    SFValueGetPrivate(name, &v, m_variant.LineOf(site), m_variant.file);
    return v;
}

bool BBMgr_XSR::ExchangeBytes() const {
    return m_dev_word_size == 2 && m_prog_api_p->SysParamGet(8) == 0;
}

std::uint32_t BBMgr_XSR::MapLimit() const {
    if (!m_variant.Has(Variant::k22) || Small() || m_variant.Has(Variant::kPartScan))
        return codes::xsr::kEntriesPerSector;
    return 2 * codes::xsr::kEntriesPerSector;
}

// ---- Initialize ---------------------------------------------------------------------------

void BBMgr_XSR::CheckGeometry() {
    // The page assembly and the spare values assume these layouts; others would overrun the
    // page buffers or misplace the spare chunks.
    if (m_page_size == 2048 && !m_variant.Has(Variant::kLarge2048))
        Fail(Site::Page2048, __LINE__, EXC_CONFIG, kUnderDev);
    const bool wide = m_dev_width == 16;
    if ((m_page_size == 1024 && !wide) || (m_page_size == 2048 && wide))
        Fail(Site::PageNotDefined, __LINE__, EXC_CONFIG, kNotDefined);
    std::uint32_t spare_needed = 0;
    if (Small()) spare_needed = wide ? 32u : 16u;
    if (Large()) spare_needed = static_cast<std::uint32_t>(codes::xsr::kAssembledSpare);
    if (m_spare_sz_bytes < spare_needed)
        Fail(Site::PageNotDefined, __LINE__, EXC_CONFIG, kNotDefined);
}

void BBMgr_XSR::InitializePartInfo() {
    if (m_variant.Has(Variant::kPartScan)) return ScanPartitions();
    m_part_count = Setting(kPartCountName, Site::PartCount);
    if (m_part_count > codes::xsr::kMaxPartitions)
        Fail(Site::None, __LINE__, EXC_GENERAL, "NumOfPartEntry exceeds 31 partitions.");
    for (std::uint32_t i = 0; i < m_part_count; ++i) ReadPartition(i);
}

void BBMgr_XSR::ReadPartition(std::uint32_t i) {
    char name[40];
    const unsigned n = static_cast<unsigned>(i + 1);
    std::snprintf(name, sizeof name, "Partition %u ID", n);
    m_parts[i].id = Setting(name, Site::PartId);
    std::snprintf(name, sizeof name, "Partition %u Attribute", n);
    m_parts[i].attribute = Setting(name, Site::PartAttr);
    std::snprintf(name, sizeof name, "Partition %u Start", n);
    m_parts[i].start = Setting(name, Site::PartStart);
    std::snprintf(name, sizeof name, "Partition %u Length", n);
    m_parts[i].length = Setting(name, Site::PartLength);
}

void BBMgr_XSR::ScanPartitions() {
    const bool trace = m_variant.Has(Variant::kPartTrace);
    if (trace) dbgprintf("OK1\n");
    char line[160];
    std::uint32_t i = 0;
    try {
        for (; i < codes::xsr::kMaxPartitions; ++i) {
            ReadPartition(i);
            if (trace)
                dbgprintf("m_Partition = %u, m_dwDevicePartitionID = %4X, "
                          "m_dwDevicePartitionAttribute = %4X, m_dwDevicePartitionStart = %4X, "
                          "m_dwDevicePartitionLength = %4X, \n",
                          static_cast<unsigned>(i), static_cast<unsigned>(m_parts[i].id),
                          static_cast<unsigned>(m_parts[i].attribute),
                          static_cast<unsigned>(m_parts[i].start),
                          static_cast<unsigned>(m_parts[i].length));
        }
    } catch (...) {
        // The first missing setting ends the list; it does not end the operation.
        std::snprintf(line, sizeof line, "Partition info number is %u \n", static_cast<unsigned>(i));
        m_prog_api_p->EvtLogPost(line);
        // The last partition read completely; none read shows 0 and zeros.
        const codes::xsr::Partition last = i > 0 ? m_parts[i - 1] : codes::xsr::Partition{};
        std::snprintf(line, sizeof line,
                      "Last partition info = %u, ID = %4X, Attribute = %4X, Start = %4X, "
                      "m_Length = %4X, \n",
                      static_cast<unsigned>(i), static_cast<unsigned>(last.id),
                      static_cast<unsigned>(last.attribute), static_cast<unsigned>(last.start),
                      static_cast<unsigned>(last.length));
        m_prog_api_p->EvtLogPost(line);
    }
    m_part_count = i;
    if (m_variant.Has(Variant::kPartCountAsRead)) {
        m_partition_num = i;
    } else {
        std::uint32_t n = 1;
        for (std::uint32_t j = 0; j < i; ++j)
            if (m_parts[j].start != 0 && m_parts[j].length != 0) ++n;
        // 31 present with partition 1 off block 0 would count 32: the table holds 31.
        m_partition_num = n < codes::xsr::kMaxPartitions ? n : codes::xsr::kMaxPartitions;
    }
    dbgprintf("m_partition_num = %u\n", static_cast<unsigned>(m_partition_num));
    if (trace) dbgprintf("OK1\n");
}

void BBMgr_XSR::AllocateBuffers() {
    m_page_buf_bytes = (m_page_size + m_spare_sz_words) * m_dev_word_size;
    const std::uint32_t bytes = m_page_buf_bytes;
    const unsigned kinds = Kinds();
    std::uint8_t* area = nullptr;
    const bool scan = m_variant.Has(Variant::kPartScan);
    if (m_variant.Has(Variant::k22) && !scan) {
        void* work = nullptr;
        const std::uint32_t have = m_prog_api_p->WorkspaceGet(&work);
        const std::uint64_t need = std::uint64_t{MAX_SOCKET_NUM} * kinds * bytes;
        if (work == nullptr || have < need)
            Fail(Site::None, __LINE__, EXC_GENERAL, "Work area too small for the management pages.");
        area = static_cast<std::uint8_t*>(work);
        m_work_area_kinds = true;
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (unsigned k = 0; k < kinds; ++k) {
            if (area != nullptr)
                m_kind[s][k] = area + (std::size_t{s} * kinds + k) * bytes;
            else if (m_kind[s][k] == nullptr)
                m_kind[s][k] = new std::uint8_t[bytes];
            std::memset(m_kind[s][k], 0xFF, bytes);
        }
        if (m_work[s] == nullptr) m_work[s] = new std::uint8_t[bytes];
        std::memset(m_work[s], 0xFF, bytes);
    }
    if (m_blank == nullptr) m_blank = new std::uint8_t[bytes];
    std::memset(m_blank, 0xFF, bytes);
    if (m_extra == nullptr) m_extra = new std::uint8_t[bytes];
    if (m_variant.Has(Variant::k22) || scan) {
        if (m_part_entries == nullptr)
            m_part_entries = new codes::xsr::Partition[codes::xsr::kMaxPartitions];
        std::memset(m_part_entries, 0xFF, 4);
    }
}

void BBMgr_XSR::ReadEpia() {
    m_EPIA_id = Setting(kEpiaIdName, Site::EpiaId);
    m_EPIA_size = Setting(kEpiaSizeName, Site::EpiaSize);
    std::memset(m_EPIA_info, 0xFF, sizeof m_EPIA_info);
    char* text = nullptr;
    if (m_prog_api_p->SFStringGet(kEpiaInf1Name, &text) && text != nullptr)
        codes::xsr::CopyEpiaText(m_EPIA_info, text);
    text = nullptr;
    if (m_prog_api_p->SFStringGet(kEpiaInf2Name, &text) && text != nullptr)
        codes::xsr::CopyEpiaText(m_EPIA_info + codes::xsr::kEpiaTextBytes, text);
}

void BBMgr_XSR::CheckAreas() {
    const std::uint32_t rba_end = m_usRBAStartNo + m_usRBABlkAmount;
    if (m_img_blocks > m_dev_blocks)
        Fail(Site::ImgBlks, __LINE__, EXC_GENERAL, "Image blks exceed device blks");
    if (m_usUBAStartNo >= m_dev_blocks)
        Fail(Site::UbaExceeds, __LINE__, EXC_GENERAL, "UBA area exceeds device size.");
    if (rba_end > m_dev_blocks || rba_end < m_usRBAStartNo)
        Fail(Site::RbaExceeds, __LINE__, EXC_GENERAL, "RBA area exceeds device size.");
    if (rba_end != m_dev_blocks)
        Fail(Site::RbaNotAtEnd, __LINE__, EXC_GENERAL, "RBA area is not at the end of the device");
    if (m_usRBAStartNo <= m_usUBAStartNo && m_usUBAStartNo <= rba_end)
        Fail(Site::UbaInRba, __LINE__, EXC_GENERAL, "UBA start block is in RBA area.");
    if (m_UnlockedAreaStartBlk < m_usUBAStartNo)
        Fail(Site::UnlockedBelow, __LINE__, EXC_GENERAL,
             "Start of second partition is below UBA start");
    if (m_UnlockedAreaStartBlk >= m_usRBAStartNo)
        Fail(Site::UnlockedOverlaps, __LINE__, EXC_GENERAL,
             "Start of second partition overlaps with RBA area");
}

void BBMgr_XSR::SetBadMax(std::uint32_t rba) {
    // Fewer blocks than the management blocks would wrap the list size.
    if (rba < ManagementBlocks())
        Fail(Site::None, __LINE__, EXC_GENERAL,
             ManagementBlocks() == 6 ? "RBA area needs at least 6 blocks."
                                     : "RBA area needs at least 3 blocks.");
    m_blk_bad_max = rba - ManagementBlocks();
}

void BBMgr_XSR::Initialize() {
    CheckGeometry();
    const bool v22 = m_variant.Has(Variant::k22);
    const bool scan = m_variant.Has(Variant::kPartScan);
    if (v22 || scan) InitializePartInfo();
    m_unlocked_start = Setting(kUnlockedName, Site::Unlocked);
    SetBadMax(Setting(m_spec_func_RBA_size, Site::RbaCount));
    BadBlockMgr::Initialize();
    AllocateBuffers();

    char line[96];
    m_usRBAStartNo = Setting(m_spec_func_RBA_start, Site::RbaStart);
    m_usRBABlkAmount = Setting(m_spec_func_RBA_size, Site::RbaSize);
    std::snprintf(line, sizeof line, "m_usRBAStartNo=%u, m_usRBABlkAmount=%u",
                  static_cast<unsigned>(m_usRBAStartNo), static_cast<unsigned>(m_usRBABlkAmount));
    m_prog_api_p->EvtLogPost(line);
    m_usUBAStartNo = Setting(m_spec_func_UBA_start, Site::UbaStart);
    std::snprintf(line, sizeof line, "m_usUBAStartNo=%u", static_cast<unsigned>(m_usUBAStartNo));
    m_prog_api_p->EvtLogPost(line);
    if (m_variant.Has(Variant::kOsSettings)) {
        Setting(kOsStartName, Site::OsStart);
        Setting(kOsCountName, Site::OsCount);
    }
    m_UnlockedAreaStartBlk = m_unlocked_start;
    std::snprintf(line, sizeof line, "m_UnlockedAreaStartBlk=%u",
                  static_cast<unsigned>(m_UnlockedAreaStartBlk));
    m_prog_api_p->EvtLogPost(line);
    if (m_variant.Has(Variant::kLpcbLocation)) {
        m_LPCB_Location = Setting(kLpcbName, Site::Lpcb);
        switch (m_LPCB_Location) {
            case 0: m_prog_api_p->EvtLogPost("m_LPCB_Location=0, Next block after UPCB#2"); break;
            case 1: m_prog_api_p->EvtLogPost("m_LPCB_Location=1, Last block of device image"); break;
            case 2:
                m_prog_api_p->EvtLogPost(
                    "m_LPCB_Location=2, Last block of device image (DLL handle)");
                break;
            default:
                std::snprintf(line, sizeof line, "Error: m_LPCB_Location = %u is larger than 2",
                              static_cast<unsigned>(m_LPCB_Location));
                m_prog_api_p->EvtLogPost(line);
                m_LPCB_Location = 0;
        }
    }
    if (v22 && !scan) ReadEpia();
    CheckAreas();

    const std::uint32_t below = m_usUBAStartNo < m_usRBAStartNo ? m_usRBABlkAmount : 0u;
    // An image shorter than the areas in front of it would wrap the count.
    if (m_img_blocks < m_usUBAStartNo + below)
        Fail(Site::None, __LINE__, EXC_GENERAL, "Image blks do not reach the RBA area.");
    m_usUBABlkAmount = m_img_blocks - m_usUBAStartNo - below;

    if (m_variant.Has(Variant::kEnableLogical)) {
        for (std::uint32_t b = NumBlocksReadGet(); b < NumBlocksProgGet(); ++b) {
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, true);
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_ERASE, b, true);
        }
    }
    if (m_variant.Has(Variant::kEnableRba)) {
        for (std::uint32_t b = m_usRBAStartNo; b < m_usRBAStartNo + 6u; ++b) {
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, true);
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_ERASE, b, true);
        }
    }
    m_prog_api_p->BlockEnableUpdate();
}

// ---- counts and translation ---------------------------------------------------------------

std::uint32_t BBMgr_XSR::NumBlocksProgGet() { return m_usUBABlkAmount + ManagementBlocks(); }

std::uint32_t BBMgr_XSR::NumBlocksReadGet() {
    return m_variant.Has(Variant::kReadMgmt) ? NumBlocksProgGet() : m_usUBABlkAmount;
}

std::uint32_t BBMgr_XSR::NumWordsProgPerPageGet(std::uint32_t blk, std::uint32_t) {
    return m_page_size + (m_prog_spare != 0 || blk >= m_usUBABlkAmount ? m_spare_sz_words : 0u);
}

std::uint32_t BBMgr_XSR::NumWordsReadPerPageGet(std::uint32_t, std::uint32_t) {
    return m_page_size + (m_prog_spare == 1 ? m_spare_sz_words : 0u);
}

void BBMgr_XSR::NewImageDataNotify() {}

namespace reserve {

bool Listed(const BadBlockMgr& m, std::uint32_t s, std::uint32_t blk) {
    for (std::uint32_t i = 0; i < m.m_bad_blk_listed[s]; ++i)
        if (m.m_bad_blk_list[s][i].block == blk) return true;
    return false;
}

std::uint32_t NextUnlisted(const BadBlockMgr& m, std::uint32_t s, std::uint32_t x, int step) {
    while (Listed(m, s, x)) x += static_cast<std::uint32_t>(step);
    return x;
}

bool ReportSocket(BadBlockMgr& m, std::uint32_t s, const char* format) {
    char line[96];
    std::snprintf(line, sizeof line, format, static_cast<unsigned>(m.m_bad_blk_listed[s]),
                  static_cast<unsigned>(s + 1));
    m.m_prog_api_p->EvtLogPost(line);
    return !m.m_prog_api_p->SktFailReport(AlgorithmTypes::READ,
                                          static_cast<std::uint8_t>(1u << s), 0, 1);
}

}  // namespace reserve

bool BBMgr_XSR::Listed(std::uint32_t s, std::uint32_t blk) const {
    return reserve::Listed(*this, s, blk);
}

std::uint32_t BBMgr_XSR::NextUnlisted(std::uint32_t s, std::uint32_t x, int step) const {
    return reserve::NextUnlisted(*this, s, x, step);
}

void BBMgr_XSR::ManagementTranslate(std::uint32_t d, std::uint32_t phys[4]) const {
    const std::uint32_t* const order22[6] = {m_first_blank_blk, m_second_blank_blk,
                                             m_first_UPCB_blk,  m_second_UPCB_blk,
                                             m_first_LPCB_blk,  m_second_LPCB_blk};
    const std::uint32_t* const order2[3] = {m_first_UPCB_blk, m_second_UPCB_blk,
                                            m_first_LPCB_blk};
    const std::uint32_t* blocks = m_variant.Has(Variant::k22) ? order22[d] : order2[d];
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = blocks[s];
}

void BBMgr_XSR::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk > NumBlocksProgGet()) Fail(Site::XlateRange, __LINE__, EXC_ADDR_RANGE, nullptr);
    if (blk >= m_usUBABlkAmount) {
        const std::uint32_t d = blk - m_usUBABlkAmount;
        if (d >= ManagementBlocks()) Fail(Site::XlateMgmt, __LINE__, EXC_ADDR_RANGE, nullptr);
        return ManagementTranslate(d, phys);
    }
    std::uint32_t x = blk + m_usUBAStartNo;
    if (m_usUBAStartNo <= m_usRBAStartNo && x >= m_usRBAStartNo) x += m_usRBABlkAmount;
    ImageTranslate(x, phys);
}

void BBMgr_XSR::ImageTranslate(std::uint32_t x, std::uint32_t phys[4]) {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = x;
        if (x >= m_dev_blocks)
            Fail(Site::XlateEffective, __LINE__, EXC_GENERAL,
                 "effective block number exceeds device size");
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
            if (m_bad_blk_list[s][i].block == x) {
                phys[s] = m_bad_blk_list[s][i].aux;
                break;
            }
    }
}

// ---- power-up: blocks and pages -----------------------------------------------------------

bool BBMgr_XSR::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return PCBBufferGenerate();
}

bool BBMgr_XSR::ReportSocket(std::uint32_t s, const char* format) {
    return reserve::ReportSocket(*this, s, format);
}

bool BBMgr_XSR::CalculateReplacementBlks() {
    bool stop = false;
    const bool v22 = m_variant.Has(Variant::k22);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t n = m_bad_blk_listed[s];
        if (n > m_blk_bad_max) {
            if (ReportSocket(s, "Reserved block array too small, need:%u blocks on DUT%u \n"))
                stop = true;
            continue;
        }
        // From the device end down.
        std::uint32_t down = NextUnlisted(s, m_dev_blocks - 1u, -1);
        m_first_LPCB_blk[s] = down;
        if (v22) {
            down = NextUnlisted(s, down - 1u, -1);
            m_second_LPCB_blk[s] = down;
        }
        --down;
        // From the RBA start up.
        std::uint32_t* const bottom22[4] = {m_first_blank_blk, m_second_blank_blk,
                                            m_first_UPCB_blk, m_second_UPCB_blk};
        std::uint32_t* const bottom2[2] = {m_first_UPCB_blk, m_second_UPCB_blk};
        std::uint32_t up = m_usRBAStartNo;
        for (unsigned k = 0; k < (v22 ? 4u : 2u); ++k) {
            up = NextUnlisted(s, up, +1);
            (v22 ? bottom22[k] : bottom2[k])[s] = up;
            ++up;
        }
        const std::uint32_t boot = m_variant.Has(Variant::kBootArea) ? kBootBlocks : 0u;
        for (std::uint32_t i = 0; i < n; ++i) {
            BAD_BLK_ENTRY& e = m_bad_blk_list[s][i];
            if (e.block < boot) continue;  // laid out by skipping: no replacement
            if (e.block < m_UnlockedAreaStartBlk) {
                down = NextUnlisted(s, down, -1);
                e.aux = down--;
            } else if (e.block < m_usRBAStartNo) {
                up = NextUnlisted(s, up, +1);
                e.aux = up++;
            } else {
                e.aux = e.block;
            }
        }
        if (up - 1u >= down + 1u) Fail(Site::Overflow, __LINE__, EXC_CONFIG, "RBA table overflow");
        if (v22)
            dbgprintf(" m_first_UPCB_blk[%u] = %u m_first_LPCB_blk[%u] = %u\n",
                      static_cast<unsigned>(s), static_cast<unsigned>(m_first_UPCB_blk[s]),
                      static_cast<unsigned>(s), static_cast<unsigned>(m_first_LPCB_blk[s]));
    }
    return stop;
}

bool BBMgr_XSR::PCBBufferGenerate() {
    if (m_variant.Has(Variant::kPartScan)) {
        // Starts and lengths in bytes when the setting says so; the table gives blocks.
        const std::uint32_t block_bytes = m_pages_per_blk * m_page_size * m_dev_word_size;
        for (std::uint32_t k = 0; k < m_partition_num; ++k) {
            const std::uint32_t bytes = Setting(kTableFormatName, Site::PartFormat);
            m_part_entries[k] = m_parts[k];
            if (bytes != 0 && block_bytes != 0) {
                m_part_entries[k].start = m_parts[k].start / block_bytes;
                m_part_entries[k].length = m_parts[k].length / block_bytes;
            }
        }
    } else if (m_variant.Has(Variant::k22)) {
        std::memcpy(m_part_entries, m_parts, sizeof m_parts);
    }
    if (CalculateReplacementBlks()) return true;
    bool stop = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (unsigned k : {1u, 3u, 4u, 6u})
            if (k < Kinds()) std::memset(m_kind[s][k], 0xFF, m_page_buf_bytes);
        const std::uint32_t n = m_bad_blk_listed[s];
        if (n > MapLimit()) {
            if (ReportSocket(s, "Map table is too small for %u blocks on DUT%u \n")) stop = true;
            continue;
        }
        // Every kind from scratch: a rebuild must not exchange the bytes of a page twice.
        for (unsigned k = 0; k < Kinds(); ++k) std::memset(m_kind[s][k], 0xFF, m_page_buf_bytes);
        for (unsigned k = 0; k < Kinds(); ++k) BuildKind(s, k);
    }
    return stop;
}

void BBMgr_XSR::BuildKind(std::uint32_t s, unsigned kind) {
    namespace x = codes::xsr;
    std::uint8_t* page = m_kind[s][kind];
    const bool v22 = m_variant.Has(Variant::k22);
    const bool scan = m_variant.Has(Variant::kPartScan);
    const bool boot = m_variant.Has(Variant::kBootArea);
    switch (kind) {
        case 0: x::BuildPcbPage(page, x::kUnlockedSignature, m_second_UPCB_blk[s]); break;
        case 1:
            if (scan) {
                if (m_variant.Has(Variant::kTableZeroFill))
                    std::memset(page, 0x00, m_mainarea_sz_bytes);
                x::BuildPartitionTable(page, m_variant.table, m_part_entries, m_partition_num);
            } else if (v22) {
                x::BuildPartitionTable(page, x::kXsrParti, m_part_entries, m_part_count);
            }
            break;
        case 2: {
            const bool second = v22 && !m_variant.Has(Variant::kLpcbFieldFirst);
            x::BuildPcbPage(page, x::kLockedSignature,
                            second ? m_second_LPCB_blk[s] : m_first_LPCB_blk[s]);
            break;
        }
        case 3:
        case 4: {
            x::MapEntry entries[2 * x::kEntriesPerSector];
            const std::uint32_t low = kind == 3 ? m_UnlockedAreaStartBlk : boot ? kBootBlocks : 0u;
            const std::uint32_t high = kind == 3 ? m_usRBAStartNo : m_UnlockedAreaStartBlk;
            const std::uint32_t n = AreaEntries(m_bad_blk_list[s], m_bad_blk_listed[s], low,
                                                high, entries, MapLimit());
            std::size_t sectors = 1;
            if (v22 && !scan) {
                sectors = m_mainarea_sz_bytes / x::kSectorBytes;
                if (sectors > x::kSectorsPerPage) sectors = x::kSectorsPerPage;
            }
            const bool zero = kind == 4 && m_variant.Has(Variant::kLockedMapHeader0);
            x::BuildMapSectors(page, sectors, entries, n, m_usRBAStartNo,
                               zero ? x::kMapHeaderLocked0 : x::kMapHeader);
            break;
        }
        case 5:
            if (boot)
                x::BuildMapSectors(page, 1, nullptr, 0, m_usRBAStartNo);  // the header alone
            else
                x::BuildPcbPage(page, x::kUnlockedSignature, m_first_UPCB_blk[s]);
            break;
        case 6: x::BuildEpiaPage(page, m_EPIA_id, m_EPIA_size, m_EPIA_info); break;
        default: break;
    }
    std::uint8_t* spare = page + m_mainarea_sz_bytes;
    if (Small()) {
        if (m_dev_width == 8 || m_variant.Has(Variant::kSmallSpareWide)) {
            SetSpareAreaValues(page, spare, kind);
        } else if (v22 || scan) {
            spare[5] = 0xFE;
            spare[21] = 0xFE;
        }
    } else if (Large()) {
        SetSpareAreaValuesLargeDW(page, spare, kind);
    } else if (m_page_size == 256) {
        Fail(Site::GenUnderDev, __LINE__, EXC_CONFIG, kUnderDev);
    } else {
        dbgprintf("m_page_size = %u\n", static_cast<unsigned>(m_page_size));
        Fail(Site::GenNotDefined, __LINE__, EXC_CONFIG, kNotDefined);
    }
    if (ExchangeBytes()) BBMgr_SwapEndian(page, m_page_buf_bytes, nullptr, 16);
}

void BBMgr_XSR::SetSpareAreaValues(std::uint8_t* page, std::uint8_t* spare, unsigned kind) {
    const std::int64_t ppb = m_pages_per_blk;
    switch (kind) {
        case 0: codes::xsr::SmallPageSpare(spare, page, m_usRBAStartNo * ppb); break;
        case 2: codes::xsr::SmallPageSpare(spare, page, (m_dev_blocks - 1u) * ppb); break;
        case 3: codes::xsr::SmallPageSpare(spare, page, m_usRBAStartNo * ppb + 2); break;
        case 1: break;
        default: codes::xsr::SmallPageSpare(spare, page, -1); break;
    }
}

void BBMgr_XSR::SetSpareAreaValuesLargeDW(std::uint8_t* page, std::uint8_t* spare,
                                          unsigned kind) {
    if (kind >= Kinds()) {
        dbgprintf("special_block = %u\n", kind);
        Fail(Site::NotSpecial, __LINE__, EXC_CONFIG, "Not a special block.");
    }
    codes::xsr::LargePageSpare(spare);
    switch (m_variant.large_ecc) {
        case Variant::LargeEcc::Hamming4: codes::GetECC(page, spare + 8); break;
        case Variant::LargeEcc::WordParity3:
            codes::ECC_Word32_3BYTE(page, spare + 8, codes::WordParityView::Bytes,
                                    m_dev_word_size == 1 ? codes::kWordParityRotate8Bit
                                                         : codes::kWordParityRotate16Bit);
            break;
        case Variant::LargeEcc::None: break;
    }
}

// ---- hand-out helpers -----------------------------------------------------------------------

int BBMgr_XSR::PageTarget(std::uint32_t blk, std::uint32_t page) {
    if (blk > NumBlocksProgGet() || !PageInBlockBound(page))
        Fail(Site::PageRange, __LINE__, EXC_ADDR_RANGE, nullptr);
    if (blk < m_usUBABlkAmount) return -1;
    const std::uint32_t d = blk - m_usUBABlkAmount;
    if (d >= ManagementBlocks()) Fail(Site::PageMgmt, __LINE__, EXC_ADDR_RANGE, nullptr);
    return static_cast<int>(d);
}

void BBMgr_XSR::PageSizeFault() {
    if (m_page_size == 256) Fail(Site::PageUnderDev, __LINE__, EXC_CONFIG, kUnderDev);
    dbgprintf("m_page_size = %u\n", static_cast<unsigned>(m_page_size));
    Fail(Site::PageNotDefined, __LINE__, EXC_CONFIG, kNotDefined);
}

void BBMgr_XSR::Small22Page(int d, std::uint32_t page, DATA_MODE_E& mode,
                            std::uint8_t* data[4]) {
    if (m_dev_width == 8) {
        if (d == 3 || d == 5 || (d == 2 && page >= 2 && page < 4))
            return HandBlank(mode, data, DATA_PER_DUT);
        if (page < 2) return HandKind(mode, data, d == 2 ? 0u : 2u);
        if (page < 4) return HandKind(mode, data, 1u);
        return HandKind(mode, data, d == 2 ? 3u : 4u);
    }
    if (d == 3 || d == 5) return HandBlank(mode, data, DATA_PER_DUT);
    if (page >= 4) return HandBlank(mode, data, DATA_COMMON);
    int kind = -1;
    if (page == 0) kind = d == 2 ? 0 : 2;
    if (page == 1 && d == 4) kind = 1;
    if (page >= 2) kind = d == 2 ? 3 : 4;
    if (kind < 0) return HandBlank(mode, data, DATA_PER_DUT);
    // The built sector twice, with the built page's spare.
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memcpy(m_work[s], m_kind[s][kind], m_page_buf_bytes);
        std::memcpy(m_work[s] + codes::xsr::kSectorBytes, m_work[s], codes::xsr::kSectorBytes);
    }
    HandWork(mode, data);
}

void BBMgr_XSR::HandKind(DATA_MODE_E& mode, std::uint8_t* data[4], unsigned kind) {
    mode = DATA_PER_DUT;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_kind[s][kind];
}

void BBMgr_XSR::HandBlank(DATA_MODE_E& mode, std::uint8_t* data[4], DATA_MODE_E as) {
    mode = as;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_blank;
}

void BBMgr_XSR::HandWork(DATA_MODE_E& mode, std::uint8_t* data[4]) {
    mode = DATA_PER_DUT;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_work[s];
}

std::uint8_t* BBMgr_XSR::ImagePage(std::uint32_t blk, std::uint32_t page, ImagePageInfo& ipi) {
    const std::uint64_t bytes = m_page_sz_bytes;
    const std::uint64_t offset = (std::uint64_t{blk} * m_pages_per_blk + page) * bytes;
    if (!(offset < std::uint64_t{m_img_blocks} * m_pages_per_blk * bytes) ||
        !PageInBlockBound(page))
        Fail(Site::ExtraRange, __LINE__, EXC_ADDR_RANGE, nullptr);
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(ipi.data_begin_p);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(ipi.data_end_p);
    if (offset >= ipi.image_offset && end >= begin &&
        offset - ipi.image_offset + bytes - 1u <= static_cast<std::uint64_t>(end - begin))
        return ipi.data_begin_p + (offset - ipi.image_offset);
    // Outside the window: the host copies it into a page of our own, never past the window.
    return ImageRead(static_cast<std::uint32_t>(offset), m_extra, m_page_sz_bytes,
                     m_variant.LineOf(Site::ExtraRead), m_variant.file);
}

void BBMgr_XSR::Gbbm2SmallPage(int d, std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                               std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (d == 1 || (d == 0 && page >= 2 && page < 4)) return HandBlank(mode, data, DATA_PER_DUT);
    if (d == 2 && page >= 2 && page < 4) return BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (page < 2) return HandKind(mode, data, d == 0 ? 0u : 2u);
    HandKind(mode, data, d == 0 ? 3u : 4u);
}

void BBMgr_XSR::AssembleOver(std::uint32_t s, const std::uint8_t* base, unsigned kind) {
    if (base != nullptr)
        std::memmove(m_work[s], base, m_page_sz_bytes);
    else
        std::memset(m_work[s], 0xFF, m_page_buf_bytes);
    codes::xsr::AssembleHalf(m_work[s], 0, m_kind[s][kind], KindSpare(s, kind), false);
}

void BBMgr_XSR::AssembleGbbm2Map(std::uint32_t s, unsigned kind) {
    std::uint8_t header_only[codes::xsr::kSectorBytes];
    std::memset(header_only, 0xFF, sizeof header_only);
    std::memcpy(header_only, m_kind[s][kind], 4);
    codes::xsr::AssembleHalf(m_work[s], 0, m_kind[s][kind], KindSpare(s, kind), false);
    codes::xsr::AssembleHalf(m_work[s], 1, header_only, KindSpare(s, kind), false);
}

void BBMgr_XSR::AssembleHalf22(std::uint32_t s, unsigned half, int kind, unsigned sector,
                               int chunk_kind) {
    if (kind < 0) return codes::xsr::AssembleHalf(m_work[s], half, nullptr, nullptr, false);
    codes::xsr::AssembleHalf(m_work[s], half,
                             m_kind[s][kind] + sector * codes::xsr::kSectorBytes,
                             KindSpare(s, static_cast<unsigned>(chunk_kind)), true);
}
