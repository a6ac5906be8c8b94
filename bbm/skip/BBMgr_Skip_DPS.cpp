// "Skip with DPS": a target booting from a DPS header in page 0 of the last four image blocks,
// 2112-byte pages on an 8-bit bus. Those four blocks go to the last four good blocks of each
// socket; every other block is skipped from block 0. Page 0 of each header block is patched per
// socket on every call: the block field moved past the socket's bad blocks, its bad-block count,
// the ascending run of records (never record 14) moved likewise, the end block in record 15
// moved down, and the 3-byte code of each 528-byte sector.
#include <cstdint>
#include <cstring>

#include "bbm/SpecialBBmark.h"
#include "bbm/frames/SkipCounts.h"
#include "bbm/tables/DpsHeader.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

namespace dps = codes::dps;

const char kFile[] = "..\\BBMgr_Skip_DPS";
const char kNoMemory[] = "Allocation of DPS Failed.";

const dps::Format kFormat = {16, 1, false, dps::Seal::Hamming, 4};

constexpr std::uint32_t kHeaderBlocks = 4;
constexpr std::uint32_t kRunRecords = 14;  // records 0..13 may be in the run
constexpr std::uint32_t kEndRecord = 15;

const BBMarkCode kMark8[] = {{0, SBBM_LOW_AND}, {53, SBBM_LOW_AND}};
const BBMarkDescSpec kMark = {56, 54, 54, kMark8, {}};

class BBMgr_Skip_DPS : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_DPS>(p); }
    ~BBMgr_Skip_DPS() override {
        dbgprintf("BBMgr_Skip_DPS: dtor\n");
        for (std::uint8_t*& b : m_pages) FreeHostBuffer(b);
        FreeSpecialBBmark(m_prog_api_p, m_mark);
    }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override {
        BlockNumTranslate(blk, phys, 0);
    }
    std::uint32_t NumBlocksProgGet() override { return SkipBlockCount(*this); }
    // The header blocks are not read back.
    std::uint32_t NumBlocksReadGet() override {
        const std::uint32_t n = NumBlocksProgGet();
        return n > kHeaderBlocks ? n - kHeaderBlocks : 0;
    }
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool HasSpecialBBmark() override { return true; }
    std::uint16_t* GetSpecialBBmark() override { return m_mark; }

    // Below the header blocks the skip from `start`; the header blocks walked down from the
    // device end. A block outside the device on any socket throws 40.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4], std::uint32_t start);

private:
    void Patch(std::uint32_t s, std::uint8_t* page) const;

    std::uint8_t* m_pages[MAX_SOCKET_NUM] = {};
    std::uint16_t* m_mark = nullptr;
};

void BBMgr_Skip_DPS::Initialize() {
    BadBlockMgr::Initialize();
    switch (BuildSpecialBBmark(m_prog_api_p, m_mark, kMark, m_dev_word_size)) {
        case BBMarkBuild::Built:
        case BBMarkBuild::Kept: break;
        case BBMarkBuild::NoMemory: BB_THROW(EXC_GENERAL, kNoMemory);
        case BBMarkBuild::WidthRefused:
        case BBMarkBuild::BadSpec:
            BB_THROW(EXC_GENERAL, "device data width specified niether 16 nor 8!?");
    }
    // The patch reaches record 15 and the fourth sector's code.
    if (m_page_sz_bytes < dps::SpanBytes(kFormat))
        BB_THROW(EXC_GENERAL, "DPS header does not fit the page layout.");
    for (std::uint8_t*& b : m_pages) HostBuffer(b, m_page_sz_bytes, EXC_GENERAL, __LINE__, HOST_FILE, kNoMemory);
}

void BBMgr_Skip_DPS::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4],
                                       std::uint32_t start) {
    const std::uint32_t n = NumBlocksProgGet();
    if (blk + kHeaderBlocks < n) {
        SkipTranslate(blk, phys, start);
    } else {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            const std::uint32_t from = n - blk <= m_dev_blocks ? m_dev_blocks - (n - blk) : dps::kNoBlock;
            phys[s] = from == dps::kNoBlock ? from : dps::TopWalk(from, m_bad_blk_list[s], m_bad_blk_listed[s]);
        }
    }
    if (AnyPastDevice(*this, phys)) BB_THROW(EXC_ADDR_RANGE, nullptr);
}

void BBMgr_Skip_DPS::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                 std::uint8_t* data[4], ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (page != 0 || blk + kHeaderBlocks < NumBlocksProgGet()) return;
    const std::uint8_t* image = data[0];
    mode = DATA_PER_DUT;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memcpy(m_pages[s], image, m_page_sz_bytes);
        Patch(s, m_pages[s]);
        data[s] = m_pages[s];
    }
}

void BBMgr_Skip_DPS::Patch(std::uint32_t s, std::uint8_t* page) const {
    const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t listed = m_bad_blk_listed[s];
    dps::SocketFields fields = {};

    std::uint32_t h = dps::Field(kFormat, page, dps::kBlockField);
    for (std::uint32_t i = 0; i < listed && list[i].block <= h; ++i) ++h;
    fields.block = h;
    fields.badCount = listed;

    std::uint32_t* rec = fields.records;
    for (std::uint32_t j = 0; j < dps::kRecords; ++j)
        rec[j] = dps::Field(kFormat, page, dps::RecordBlockOffset(j));
    std::uint32_t run = 1;
    while (run < kRunRecords && rec[run] > rec[run - 1]) ++run;
    for (std::uint32_t i = 0; i < listed; ++i)
        for (std::uint32_t j = 0; j < run; ++j)
            if (rec[j] >= list[i].block) ++rec[j];
    for (std::uint32_t i = listed; i-- > 0;)
        if (list[i].block >= rec[kEndRecord]) --rec[kEndRecord];
    fields.recordMask = ((1u << run) - 1u) | (1u << kEndRecord);
    dps::Rewrite(kFormat, page, fields);
}

}  // namespace

BBM_REGISTER_SCHEME(84, "Skip with DPS", kFile, &BBMgr_Skip_DPS::Construct)
