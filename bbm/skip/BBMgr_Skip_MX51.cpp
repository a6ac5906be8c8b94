// "Skip_MX51": a target with 4096 + 224-byte pages booting from a DPS header in the last four
// blocks. Besides the per-socket header copies (four pages; boot fields 40, 56, 60; the 14-byte
// BCH of the first two 538-byte chunks), page 0 of the block the header names as its table
// block becomes each socket's bad-block list page:
//
//   0..3 "BADT" (as the image has it), 4..7 the socket's bad-block count, from 8 its listed
//   blocks ascending as far as they fit below byte 524, then the image's bytes; 524..537 the BCH
//   of bytes 0..523.
//
// The table block is the block word of the last record followed by one whose block word is 0.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bbm/SpecialBBmark.h"
#include "bbm/frames/DpsSkip.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

namespace dps = codes::dps;

const char kFile[] = "..\\BBMgr_Skip_MX51";
const char kMarkSetting[] = "Bad Block Marker Offset";
const char kMarkValidSetting[] = "Special BB Mark Valid";
const char kNoMemory[] = "No Enough memory allocated\n";
const char kBadMarkOffset[] = "Invalid setting for \"BB Marker Offset\"";

const DpsSkip::Variant kVariant = {{26, 4, true, dps::Seal::Bch14, 2}, kFile};

constexpr std::uint32_t kMarkEntries = 200;
constexpr std::uint32_t kMarkEnd = kMarkEntries - 1;
constexpr std::uint8_t kTableSignature[4] = {'B', 'A', 'D', 'T'};
constexpr std::uint32_t kListFirst = 8;

class BBMgr_Skip_MX51 : public DpsSkip {
public:
    explicit BBMgr_Skip_MX51(const BB_SCHEME_PARAMS& p) : DpsSkip(p, kVariant) {
        dbgprintf("page pattern: %d + %d\n", static_cast<int>(m_main_bytes),
                  static_cast<int>(m_spare_bytes));
        unsigned long value = 0;
        if (!m_prog_api_p->SFValueGet(kMarkSetting, &value)) return;
        std::uint32_t offset = 0;
        switch (value) {
            case 0: offset = 0; break;
            case 2: offset = 96; break;
            case 3: offset = 183; break;
            default: return;  // other values change nothing
        }
        if (m_page_size != 4096) BB_THROW(EXC_GENERAL, kBadMarkOffset);
        m_bb_mark_offset = offset;
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_MX51>(p); }
    ~BBMgr_Skip_MX51() override {
        dbgprintf("BBMgr_Skip_MX51: dtor\n");
        for (std::uint8_t*& b : m_pages) FreeHostBuffer(b);
        FreeSpecialBBmark(m_prog_api_p, m_mark);
    }

    void Initialize() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool HasSpecialBBmark() override { return true; }
    std::uint16_t* GetSpecialBBmark() override { return m_mark; }

private:
    void BuildMark();
    // Socket s's list page from the image page; false (nothing to hand out) when the signature
    // did not match.
    bool BuildListPage(std::uint32_t s, const std::uint8_t* image);

    std::uint16_t* m_mark = nullptr;
    std::uint32_t m_table_block = dps::kNoBlock;
    std::uint8_t* m_pages[MAX_SOCKET_NUM] = {};
};

void BBMgr_Skip_MX51::Initialize() {
    BadBlockMgr::Initialize();
    if (m_main_bytes != 4096 || m_spare_bytes != 224) {
        dbgprintf("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n");
        BB_THROW(EXC_ADDR_RANGE, nullptr);
    }
    TakeMaps();
    // The reserve above D - B - 4 is never programmed; D - B - 4 and D - 4 stay as the host has
    // them.
    for (std::uint32_t b = m_dev_blocks - m_blk_bad_max - 3u; b < m_dev_blocks - 4u; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    for (std::uint32_t b = m_dev_blocks - 3u; b < m_dev_blocks; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, true);
    m_prog_api_p->BlockEnableUpdate();

    ReadHeaderArea();
    if (!CompareWordOutOfWorkspace(dps::kSignature, 0)) {
        m_prog_api_p->EvtLogPost("Wrong DPS Signature in data file");
        dbgprintf("Wrong DPS Signature.\n");
        BB_THROW(EXC_ADDR_RANGE, nullptr);
    }
    ReadRecords();
    m_table_block = dps::kNoBlock;
    for (std::uint32_t j = 1; j < dps::kRecords; ++j)
        if (m_rec_block[j] == 0 && m_rec_block[j - 1] != 0) m_table_block = m_rec_block[j - 1];
    if (m_table_block >= m_dev_blocks - 4u) {
        m_table_block = dps::kNoBlock;
        m_prog_api_p->EvtLogPost("No BADT block named in the DPS header: no bad-block list page written");
    }

    BuildMark();
    for (std::uint8_t*& b : m_pages) HostBuffer(b, m_page_bytes, EXC_GENERAL, __LINE__, HOST_FILE, kNoMemory);
}

void BBMgr_Skip_MX51::BuildMark() {
    unsigned long valid = 0;
    unsigned long offset = 0;
    m_prog_api_p->SFValueGet(kMarkValidSetting, &valid);
    m_prog_api_p->SFValueGet(kMarkSetting, &offset);
    // The end code holds the last entry: a mark there would never be compared.
    if (valid != 0 && offset >= kMarkEnd) BB_THROW(EXC_GENERAL, kBadMarkOffset);
    const std::uint16_t code = m_dev_width == 16 ? SBBM_WORD_AND : SBBM_LOW_AND;
    const BBMarkCode codes[] = {{0, code}, {static_cast<std::uint32_t>(offset), code}};
    const BBMarkCodes width(codes, valid != 0 ? 2u : 1u);
    const BBMarkDescSpec spec = {kMarkEntries, kMarkEnd, kMarkEnd, width, width};
    switch (BuildSpecialBBmark(m_prog_api_p, m_mark, spec, m_dev_word_size)) {
        case BBMarkBuild::Built:
        case BBMarkBuild::Kept: return;
        case BBMarkBuild::NoMemory: BB_THROW(EXC_GENERAL, kNoMemory);
        case BBMarkBuild::WidthRefused:
        case BBMarkBuild::BadSpec: break;
    }
    BB_THROW(EXC_GENERAL, "device data width specified neither 16 nor 8!?");
}

void BBMgr_Skip_MX51::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                  std::uint8_t* data[4], ImagePageInfo& ipi) {
    DpsSkip::PageDataGet(blk, page, mode, data, ipi);
    if (blk != m_table_block || page != 0) return;
    std::uint8_t* const image = data[0];
    mode = DATA_PER_DUT;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        data[s] = image;
        if (m_bad_blk_listed[s] == 0) continue;
        data[s] = BuildListPage(s, image) ? m_pages[s] : nullptr;
    }
}

bool BBMgr_Skip_MX51::BuildListPage(std::uint32_t s, const std::uint8_t* image) {
    std::uint8_t* page = m_pages[s];
    std::memcpy(page, image, m_page_bytes);
    bool ok = true;
    char msg[64];
    std::snprintf(msg, sizeof msg, "BBT Signature is not correct in SKT%d",
                  static_cast<int>(SocketNumChange(s + 1u)));
    for (std::uint32_t k = 0; k < sizeof kTableSignature; ++k) {
        if (page[k] == kTableSignature[k]) continue;
        ok = false;
        m_prog_api_p->EvtLogPost(msg);
        if (!m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s),
                                         0, 1))
            BB_THROW(EXC_GENERAL, msg);
    }
    if (!ok) return false;
    const std::uint32_t listed = m_bad_blk_listed[s];
    PutLE32(page + 4, listed);
    for (std::uint32_t i = 0; i < listed && kListFirst + 4u * (i + 1u) <= dps::kChunkProtected; ++i)
        PutLE32(page + kListFirst + 4u * i, m_bad_blk_list[s][i].block);
    dps::SealChunk(page);
    return true;
}

}  // namespace

BBM_REGISTER_SCHEME(177, "Skip_MX51", kFile, &BBMgr_Skip_MX51::Construct)
