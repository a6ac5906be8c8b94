// "Skip Avaya": "Skip Bad Blocks" from block 0 with up to 16 contiguous partitions ("QMP
// Partition n Start / End / Length"); only each partition's data blocks (Start .. Start + Length
// - 1) and block 0 are programmed. Page 0 of block 0 is, per socket, the target's partition
// header (bytes 0-427, little-endian): magic B005F1AD, count 9, then per partition 0..8 its
// start, length and size in bytes on that socket and a 16-byte name; FF elsewhere, spare bytes
// 1-2 85 19, and per quarter of the page the 13-byte BCH code of its first 512 bytes at spare
// bytes q (spare / 4) + 3 .. + 15.
#include <cstdio>
#include <cstring>

#include "bbm/BBMgr_Skip.h"
#include "bbm/codes/Bch8Lib.h"
#include "bbm/frames/PartitionBody.h"
#include "bbm/frames/SkipCounts.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

// The base's destructor line after this class's own; the translation's throw names this file.
constexpr BBMgr_Skip::Names kOwnNames = {"BBMgr_Skip", "..\\BBMgr_Skip_Avaya"};

}  // namespace

class BBMgr_Skip_Avaya : public BBMgr_Skip {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static constexpr std::uint32_t kEntries = 9;
    static constexpr std::uint32_t kHeaderBytes = 428;
    static constexpr std::uint32_t kHeaderBuffer = 1812;
    static constexpr std::uint32_t kQuarterBytes = 512;
    static constexpr std::uint32_t kCodeBytes = 13;

    using BBMgr_Skip::BBMgr_Skip;
    ~BBMgr_Skip_Avaya() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    std::uint32_t NumBlocksProgGet() override { return SkipBlockCount(*this); }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    void GenerateHead();
    // 13 parity bytes of 512 bytes for m = 13, t = 8; -1 and nothing written otherwise.
    int bch_ecc(const std::uint8_t* data, std::uint32_t bytes, std::uint8_t* out, std::uint32_t m,
                std::uint32_t t);
    static void SwapEndianBuff_4BYTE(std::uint8_t* buffer, std::uint32_t bytes);

    // ---- members, in this order ----
    partition::Partition m_part[kPartitions] = {};
    std::uint8_t* m_page_buf[MAX_SOCKET_NUM] = {};  // page + 100 bytes each, host heap
    std::uint32_t m_blocksize = 0;                 // pages per block x main bytes
    std::uint32_t m_disabled[kPartitions] = {};    // blocks disabled below each partition
    std::uint8_t* m_header = nullptr;              // four 428-byte copies, host heap

private:
    void ReadPartitions();
};

BBM_REGISTER_SCHEME(267, "Skip Avaya", kOwnNames.file, &BBMgr_Skip_Avaya::Construct)

namespace {

const char* const kEntryNames[BBMgr_Skip_Avaya::kEntries] = {
    "boot1", "boot2", "ctrl", "nvdata", "k0", "k1", "root0", "root1", "AvayaFS"};
constexpr std::uint32_t kMagic = 0xB005F1ADu;
constexpr std::uint32_t kEntryBytes = 28;
constexpr std::uint32_t kNameAt = 12;  // within an entry
constexpr std::uint32_t kNameBytes = 16;
const char* const kMemMsg = "No memory for the header buffers";

}  // namespace

BadBlockMgr* BBMgr_Skip_Avaya::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructNamed<kOwnNames, BBMgr_Skip_Avaya>(params);
}

BBMgr_Skip_Avaya::~BBMgr_Skip_Avaya() {
    dbgprintf("BBMgr_Skip: dtor\n");
    for (std::uint8_t*& b : m_page_buf) FreeHostBuffer(b);
    FreeHostBuffer(m_header);
}

void BBMgr_Skip_Avaya::ReadPartitions() {
    char name[64];
    for (std::uint32_t n = 0; n < kPartitions; ++n) {
        unsigned long start = partition::kUnused, end = partition::kUnused, length = 0;
        std::snprintf(name, sizeof name, "QMP Partition %d Start", static_cast<int>(n + 1u));
        m_prog_api_p->SFValueGet(name, &start);
        std::snprintf(name, sizeof name, "QMP Partition %d End", static_cast<int>(n + 1u));
        m_prog_api_p->SFValueGet(name, &end);
        std::snprintf(name, sizeof name, "QMP Partition %d Length", static_cast<int>(n + 1u));
        m_prog_api_p->SFValueGet(name, &length);
        partition::Partition& p = m_part[n];
        p.start = static_cast<std::uint32_t>(start);
        p.end = static_cast<std::uint32_t>(end);
        p.length = static_cast<std::uint32_t>(length);
        p.size = p.end - p.start + 1u;
        p.attribute = 0;
    }
}

void BBMgr_Skip_Avaya::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitions();
    // Four quarters of at least 512 main and 16 spare bytes carry the codes.
    if (m_mainarea_sz_bytes / 4u < kQuarterBytes || m_spare_sz_bytes / 4u < 3u + kCodeBytes)
        BB_THROW(EXC_GENERAL, "Page too small for the partition header codes.");
    // Data running into the next partition or past the device leaves no gap to disable.
    const partition::DataOrder order = partition::CheckDataOrder(m_part, kPartitions, m_dev_blocks);
    if (order.fault != partition::DataOrder::None) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "Partition %d data runs past %s.",
                      static_cast<int>(order.index + 1u),
                      order.fault == partition::DataOrder::Overlap ? "the next partition"
                                                                   : "the device");
        BB_THROW(EXC_GENERAL, msg);
    }
    constexpr partition::GapEdits kEdits{true, partition::GapEdits::Update::EachIndex};
    partition::DisableGaps(*m_prog_api_p, m_part, kPartitions, m_dev_blocks, kEdits, m_disabled);

    m_blocksize = m_pages_per_blk * m_mainarea_sz_bytes;
    dbgprintf("m_blocksize = 0x%X\n", static_cast<unsigned>(m_blocksize));
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, 0, true);
    m_prog_api_p->BlockEnableUpdate();

    for (std::uint32_t j = 0; j + 1u < kPartitions; ++j) {
        const partition::Partition& p = m_part[j];
        const partition::Partition& q = m_part[j + 1u];
        if (!partition::IsUsed(p) || !partition::IsUsed(q) || q.start == p.end + 1u) continue;
        m_prog_api_p->EvtLogPost("BBMgr_Skip_Avaya::Initialize===> Partition table check failed!");
        char msg[128];
        std::snprintf(msg, sizeof msg,
                      "Partition %d start %d not contiguous with Parition %d end %d\n",
                      static_cast<int>(j + 1u), static_cast<int>(q.start), static_cast<int>(j),
                      static_cast<int>(p.end));
        m_prog_api_p->EvtLogPost(msg);
        Throw(EXC_ADDR_RANGE, 425, kOwnNames.file, nullptr);
    }

    if (m_header == nullptr) {
        HostBuffer(m_header, kHeaderBuffer, EXC_NO_MEMORY, __LINE__, kOwnNames.file, kMemMsg);
        std::memset(m_header, 0, kHeaderBuffer);
    }
    for (std::uint8_t*& b : m_page_buf) {
        if (b != nullptr) continue;
        HostBuffer(b, m_page_buf_sz_bytes + 100u, EXC_NO_MEMORY, __LINE__, kOwnNames.file, kMemMsg);
        std::memset(b, 0xFF, m_page_buf_sz_bytes + 100u);
    }
}

bool BBMgr_Skip_Avaya::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    GenerateHead();
    return false;
}

void BBMgr_Skip_Avaya::SwapEndianBuff_4BYTE(std::uint8_t* buffer, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i + 4u <= bytes; i += 4u) {
        std::uint8_t t = buffer[i];
        buffer[i] = buffer[i + 3u];
        buffer[i + 3u] = t;
        t = buffer[i + 1u];
        buffer[i + 1u] = buffer[i + 2u];
        buffer[i + 2u] = t;
    }
}

void BBMgr_Skip_Avaya::GenerateHead() {
    std::uint32_t first[4];
    BlockNumTranslate(m_part[0].start, first);
    std::uint32_t ends[kEntries][4];
    for (std::uint32_t j = 0; j < kEntries; ++j) BlockNumTranslate(m_part[j].end, ends[j]);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* h = m_header + kHeaderBytes * s;
        std::memset(h, 0, kHeaderBytes);
        // Words high byte first, as the target's controller builds them, then each group
        // reversed: the header is little-endian whatever the host.
        PutBE32(h, kMagic);
        PutBE32(h + 4, kEntries);
        std::uint32_t start = m_blocksize * first[s];
        for (std::uint32_t j = 0; j < kEntries; ++j) {
            std::uint8_t* e = h + 8u + kEntryBytes * j;
            const std::uint32_t size = m_blocksize * (ends[j][s] - start / m_blocksize + 1u);
            PutBE32(e, start);
            PutBE32(e + 4, m_blocksize * m_part[j].length);
            PutBE32(e + 8, size);
            start += size;
        }
        SwapEndianBuff_4BYTE(h, kHeaderBytes);
        for (std::uint32_t j = 0; j < kEntries; ++j)
            std::strncpy(reinterpret_cast<char*>(h + 8u + kEntryBytes * j + kNameAt), kEntryNames[j],
                         kNameBytes);
    }
}

int BBMgr_Skip_Avaya::bch_ecc(const std::uint8_t* data, std::uint32_t bytes, std::uint8_t* out,
                              std::uint32_t m, std::uint32_t t) {
    if (m != 13 || t != 8 || bytes != kQuarterBytes) return -1;
    static const codes::codeparams cp = [] {
        codes::codeparams p{};
        codes::decparams d{};
        codes::initialize_BCH(&p, &d);
        return p;
    }();
    codes::bch_compute_checks(&cp, data, out);
    return 0;
}

void BBMgr_Skip_Avaya::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                   std::uint8_t* data[4], ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (blk != 0 || page != 0) return;
    const std::uint32_t quarter = m_mainarea_sz_bytes / 4u;
    const std::uint32_t spareQuarter = m_spare_sz_bytes / 4u;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* buf = m_page_buf[s];
        std::memset(buf, 0xFF, m_page_buf_sz_bytes);
        std::memcpy(buf, m_header + kHeaderBytes * s, kHeaderBytes);
        std::uint8_t* spare = buf + m_mainarea_sz_bytes;
        spare[1] = 0x85;
        spare[2] = 0x19;
        for (std::uint32_t q = 0; q < 4; ++q)
            bch_ecc(buf + q * quarter, kQuarterBytes, spare + q * spareQuarter + 3u, 13, 8);
        data[s] = buf;
    }
    mode = DATA_PER_DUT;
}
