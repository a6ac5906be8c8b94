#include "bbm/mpf_ecc/ImxHammingBbt.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ImagePageInfo.h"
#include "bbm/codes/Bch.h"
#include "bbm/codes/Hamming.h"
#include "bbm/tables/MtdBbt.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"

namespace {

constexpr char kMallocMsg[] = "Malloc is not successful.";
constexpr std::uint32_t kReadPages = 4;  // page 0 of the last four blocks

}  // namespace

BBMgr_ImxHammingBbt::BBMgr_ImxHammingBbt(const BB_SCHEME_PARAMS& p, const Variant& variant,
                                         const Frame& frame, const Scheme& scheme)
    : BBMgr_MPF_Frame(p, variant, frame), m_scheme(scheme) {
    // The debug level is read at each use and is 0 until then.
    m_DebugLevel = 0;
    m_first = scheme.form == Form::ImageTable ? 0u : 1u;  // 0: the last used partition holds the table
}

void BBMgr_ImxHammingBbt::Line(const char* format, ...) {
    char* buf = m_scheme.line_buffer != nullptr ? m_scheme.line_buffer : m_MsgBuf;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, 100, format, args);
    va_end(args);
    m_prog_api_p->EvtLogPost(buf);
}

void BBMgr_ImxHammingBbt::ReadDebugLevel() {
    unsigned long v = m_DebugLevel;
    if (m_prog_api_p->SFValueGet("Debug Messages in Eventlog", &v)) m_DebugLevel = static_cast<std::uint32_t>(v);
}

void BBMgr_ImxHammingBbt::Initialize() {
    Line(m_scheme.build_line, __DATE__, __TIME__);
    // The body's steps (core, settings, program list, maps, descriptor) without the frame's
    // first settings: these schemes read neither "BBT Enabled" nor a default debug level.
    BBMgr_PartitionBody::Initialize();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        HostBuffer(m_pBBTPage[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, variant().file, kMallocMsg);
    if (m_pBBTInfo == nullptr) {
        HostBuffer(m_pBBTInfo, m_dev_blocks, EXC_GENERAL, __LINE__, variant().file, kMallocMsg);
        std::memset(m_pBBTInfo, 0, m_dev_blocks);
    }
}

void BBMgr_ImxHammingBbt::ReadSettings() {
    // The frame's tests of End, order and overlap (its Frame leaves out the Length test).
    BBMgr_MPF_Frame::ReadSettings();
    // The last four blocks hold the two tables.
    if (m_scheme.form == Form::OwnTables &&
        (m_dev_blocks < 5 || (m_NumPartsUsed != 0 && m_part[m_NumPartsUsed - 1u].end > m_dev_blocks - 5u)))
        Fail(EXC_GENERAL, __LINE__, "There are no enough blocks for BBTs.");
    // The bitmap ends at the signature: blocks from 4S on would overwrite it and the codes.
    if (m_dev_blocks > 4u * SignatureAt() || m_page_sz_bytes < 512u)
        Fail(EXC_GENERAL, __LINE__, "Device blocks exceed the BBT bitmap.");
}

void BBMgr_ImxHammingBbt::EditProgramList() {
    // The table partition keeps its top Length blocks, as the frame's: its Start blocks would
    // leave the table block (logical dev-1) out of the list, and the algorithm programs a
    // pre-programmed block only when the list holds it.
    if (m_scheme.form == Form::ImageTable) {
        BBMgr_MPF_Frame::EditProgramList();
        return;
    }
    FlashProgAPI& host = *m_prog_api_p;
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) host.BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    for (std::uint32_t n = 0; n < m_NumPartsUsed; ++n) {
        const partition::Partition& p = m_part[n];
        if (!partition::IsUsed(p)) continue;
        for (std::uint64_t b = p.start; b < std::uint64_t(p.start) + p.length && b < m_dev_blocks; ++b)
            host.BlockEnableSet(BLOCK_LIST_PROGRAM, static_cast<std::uint32_t>(b), true);
    }
    host.BlockEnableSet(BLOCK_LIST_PROGRAM, m_dev_blocks - 1u, true);
    host.BlockEnableSet(BLOCK_LIST_PROGRAM, m_dev_blocks - 2u, true);
    host.BlockEnableUpdate();
}

void BBMgr_ImxHammingBbt::MapSocket(std::uint32_t s) {
    BBMgr_MPF_Frame::MapSocket(s);
    std::uint32_t* map = m_pBlockMap[s];
    if (m_scheme.form != Form::OwnTables || map == nullptr) return;
    // Main and mirror on the two highest good blocks among the last four.
    const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t listed = list != nullptr ? m_bad_blk_listed[s] : 0u;
    auto listedBad = [&](std::uint32_t b) {
        for (std::uint32_t i = 0; i < listed; ++i)
            if (list[i].block == b) return true;
        return false;
    };
    std::uint32_t found[2] = {kNoBlock, kNoBlock};
    std::uint32_t good = 0;
    for (std::uint32_t j = m_dev_blocks; j-- > m_dev_blocks - 4u && good < 2;)
        if (!listedBad(j)) found[good++] = j;
    // A copy without a good block gets no block (null pages), never a bad one.
    map[m_dev_blocks - 1u] = found[0];
    map[m_dev_blocks - 2u] = found[1];
    if (good == 2) {
        Line("SKT:%d BBT[0] mapped %d --> %d, BBT[1] mapped %d --> %d\n", static_cast<int>(4u - s),
             static_cast<int>(m_dev_blocks - 1u), static_cast<int>(found[0]),
             static_cast<int>(m_dev_blocks - 2u), static_cast<int>(found[1]));
        return;
    }
    Line("Too many bad (%d) blocks in BBTs reserved blocks on DUT%d", static_cast<int>(4u - good),
         static_cast<int>(SocketNumChange(s + 1u)));
    m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 4u - good,
                                kTooFewTableBlocks);
}

bool BBMgr_ImxHammingBbt::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    ReadDebugLevel();
    MapBlocks();
    ReadDebugLevel();
    if (m_DebugLevel == 0) return false;
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t i = MAX_SOCKET_NUM; i-- > 0;)
        if ((active >> i & 1u) != 0)
            for (std::uint32_t n = 0; n < m_NumPartsUsed; ++n) PrintPartitionTable(i, n);
    if (m_scheme.form == Form::ImageTable)
        for (std::uint32_t i = MAX_SOCKET_NUM; i-- > 0;) PrintMappedBlocks(i);
    return false;
}

void BBMgr_ImxHammingBbt::NewDevicesNotify() {
    BBMgr_MPF_Frame::NewDevicesNotify();
    if (m_scheme.form == Form::OwnTables)
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) m_BBTFoundBlk[s] = 0;
}

std::uint32_t BBMgr_ImxHammingBbt::GetPreProgBlock(std::uint32_t index, std::uint32_t* aux) {
    // The main table block first, then (own tables) the mirror.
    const std::uint32_t back = m_scheme.form == Form::OwnTables && index == 1 ? 1u : 0u;
    const std::uint32_t logical = m_dev_blocks - 1u - back;
    BlockNumTranslate(logical, aux);
    Line("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ", static_cast<int>(logical));
    return logical;
}

void BBMgr_ImxHammingBbt::FinishPage(std::uint32_t s, std::uint32_t blk) {
    std::uint8_t* page = m_pBBTPage[s];
    const std::uint32_t sig = SignatureAt();
    std::memset(page, 0xFF, sig);
    codes::mtd::WriteSignature(page + sig,
                               blk == m_dev_blocks - 1u ? codes::mtd::Copy::Main : codes::mtd::Copy::Mirror);
    page[sig + 5u] = 0xFF;
    const std::uint32_t listed = m_bad_blk_list[s] != nullptr ? m_bad_blk_listed[s] : 0u;
    for (std::uint32_t i = 0; i < listed; ++i) {
        const std::uint32_t b = m_bad_blk_list[s][i].block;
        if (b < m_dev_blocks) codes::mtd::MarkBad(page, codes::mtd::kUnbroken, b);
    }
    if (m_dev_word_size == 2) codes::SwapBytePairs(page, m_page_sz_bytes);
    const std::uint32_t bitmap = static_cast<std::uint32_t>(codes::make_ecc_512byte(page));
    const std::uint32_t signature = static_cast<std::uint32_t>(codes::make_ecc_3byte(page + sig));
    page[sig + 6u] = static_cast<std::uint8_t>(bitmap);
    page[sig + 7u] = static_cast<std::uint8_t>(bitmap >> 8);
    page[sig + 8u] = static_cast<std::uint8_t>(bitmap >> 16);
    page[sig + 9u] = static_cast<std::uint8_t>(signature);
    page[sig + 10u] = static_cast<std::uint8_t>(signature >> 8);
}

void BBMgr_ImxHammingBbt::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                      std::uint8_t* data[4], ImagePageInfo& ipi) {
    BBMgr_PartitionBody::PageDataGet(blk, page, mode, data, ipi);
    if (m_scheme.form == Form::ImageTable) {
        if (blk + 1u != m_dev_blocks || page != 0) return;
        // The image's own table page: its signature first, the rest kept.
        std::uint8_t* image[4];
        DATA_MODE_E common = DATA_COMMON;
        BadBlockMgr::PageDataGet(blk, page, common, image, ipi);
        static constexpr std::uint8_t kHead[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
        if (std::memcmp(image[0], kHead, sizeof kHead) != 0) {
            Line("BB-TABLE not found in image.bin - %d", static_cast<int>(page));
            Fail(EXC_CONFIG, __LINE__, "Bbt0 Signature not found in image.bin");
        }
        mode = DATA_PER_DUT;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (data[s] == nullptr) continue;  // no block for the table on that socket
            std::memcpy(m_pBBTPage[s], image[0], m_page_sz_bytes);
            FinishPage(s, blk);
            data[s] = m_pBBTPage[s];
        }
        return;
    }
    // The other pages of the table blocks stay erased.
    if (partition::TopTableBlockPage(blk, page, m_dev_blocks, mode, data) != partition::TopTablePage::PageZero)
        return;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (data[s] == nullptr) continue;
        std::memset(m_pBBTPage[s], 0xFF, m_page_sz_bytes);
        FinishPage(s, blk);
        data[s] = m_pBBTPage[s];
    }
}

int BBMgr_ImxHammingBbt::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) {
    if (index == 0)
        Line("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x", index, static_cast<unsigned>(m_page_size));
    ReadDebugLevel();
    if (index < 0 || static_cast<std::uint32_t>(index) >= kReadPages) return 0;
    const std::uint32_t blk = m_dev_blocks - kReadPages + static_cast<std::uint32_t>(index);
    const std::uint32_t sig = SignatureAt();
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((active >> s & 1u) == 0 || pages[s] == nullptr || m_pBBTPage[s] == nullptr) continue;
        ReadPageBytes(s, pages[s]);
        const std::uint8_t* page = m_pBBTPage[s];
        const bool main = codes::mtd::IsMainTable(page + sig);
        // A lone mirror serves a socket whose main copy is gone.
        const bool mirror = m_scheme.form == Form::OwnTables && m_BBTFoundBlk[s] == 0 &&
                            codes::mtd::SignatureAt(page + sig) == codes::mtd::Copy::Mirror &&
                            page[sig + 4u] == codes::mtd::kVersion && page[sig + 5u] == 0xFF;
        if (!main && !mirror) continue;
        if (m_DebugLevel >= 2)
            Line("BB-Signature found in device: %d  block: %d  index: %d", static_cast<int>(4u - s),
                 static_cast<int>(blk), index);
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << s);
        codes::mtd::ForEachBadRead([page](std::size_t at) { return page[at]; }, m_page_sz_bytes,
                                   codes::mtd::kUnbroken, m_dev_blocks, sig, blk,
                                   [&](std::uint32_t b) { m_pBBTInfo[b] = static_cast<std::uint8_t>(m_pBBTInfo[b] | bit); });
        // A table marking its own block: the debug level decides what the host lists do with
        // the last block (job files rely on it).
        if (codes::mtd::IsBad(page, codes::mtd::kUnbroken, blk) && m_DebugLevel != 0) {
            const bool enable = m_DebugLevel >= 2;
            Line(enable ? "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block."
                        : "BBmark found: s:%d b:%d i:%d, Disabling Erase & Program for BBTABLE block.",
                 static_cast<int>(4u - s), static_cast<int>(blk), index);
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_ERASE, m_dev_blocks - 1u, enable);
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_dev_blocks - 1u, enable);
            m_prog_api_p->BlockEnableUpdate();
        }
        TableFound(s, blk, index);
    }
    if (m_scheme.form == Form::ImageTable) return 1;  // all four pages, their tables merged
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if ((active >> s & 1u) != 0 && m_BBTFoundBlk[s] == 0) return 1;
    return 0;
}
