// "BroadCom XOR Remapping": the QMP partitions in window block numbers. The image is a window
// whose byte A lies at device byte (A + offset) XOR 0x1FC00000, the offset chosen by the device's
// main area (0x18000000 up to 128 MiB, 0x10000000 up to 256 MiB, 0 above). Each socket's bad
// blocks are taken into window numbers and sorted, every partition is skip-walked in window
// order, and each window block it places is translated back to its device block. No mark
// descriptor.
//
// Refused (553): a main area of 4 GiB or more (the window arithmetic is 32-bit), a partition
// starting at or past the window's end, and partitions whose window blocks map beyond the device
// (every layout of a device below 128 MiB).
#include <algorithm>

#include "bbm/frames/PartitionBody.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr partition::GapEdits kStandard = {true, partition::GapEdits::Update::EachIndex};

constexpr B::Variant kVariant = {
    "BBMgr_BH200_Broadcom", "..\\BBMgr_BH200_Broadcom", partition::kQmpNames, 16, B::List::Gaps,
    kStandard,
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::None, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Never, "Not enough blocks in partition %d on DUT%d \n"};

constexpr std::uint32_t kXor = 0x1FC00000u;
constexpr std::uint64_t kWindowBytes = 0x20000000u;

class BBMgr_BH200_Broadcom : public BBMgr_PartitionBody {
public:
    explicit BBMgr_BH200_Broadcom(const BB_SCHEME_PARAMS& p) : BBMgr_PartitionBody(p, kVariant) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_BH200_Broadcom>(params);
    }
    ~BBMgr_BH200_Broadcom() override {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) FreeHostBuffer(m_pWindowBadBlks[s]);
    }

    void Initialize() override {
        BBMgr_PartitionBody::Initialize();
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
            HostBuffer(m_pWindowBadBlks[s],
                       (m_blk_bad_max + 1u) * static_cast<std::uint32_t>(sizeof(BAD_BLK_ENTRY)),
                       EXC_GENERAL, __LINE__, kVariant.file, "Malloc is not successful.");
    }

    bool BadBlocksReadNotify() override {
        if (BadBlockMgr::BadBlocksReadNotify()) return true;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            BAD_BLK_ENTRY* w = m_pWindowBadBlks[s];
            m_window_listed[s] = 0;
            if (w == nullptr) continue;
            const std::uint32_t n = std::min(m_bad_blk_listed[s], m_blk_bad_max + 1u);
            for (std::uint32_t j = 0; j < n; ++j) w[j] = {Window(m_bad_blk_list[s][j].block), 0};
            std::sort(w, w + n, [](const BAD_BLK_ENTRY& a, const BAD_BLK_ENTRY& b) {
                return a.block < b.block;
            });
            m_window_listed[s] = n;
        }
        MapBlocks();
        return false;
    }

protected:
    void ReadSettings() override {
        BBMgr_PartitionBody::ReadSettings();
        const std::uint64_t bb = static_cast<std::uint64_t>(m_page_size) * m_dev_word_size * m_pages_per_blk;
        const std::uint64_t d = bb * m_dev_blocks;
        if (bb == 0 || d > 0xFFFFFFFFu)
            Fail(EXC_GENERAL, __LINE__, "Device size is not supported by XOR remapping.");
        m_bb = static_cast<std::uint32_t>(bb);
        m_dwStartOffset = d <= 0x08000000u ? 0x18000000u : d <= 0x10000000u ? 0x10000000u : 0u;
        dbgprintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", static_cast<int>(m_dev_blocks),
                  static_cast<unsigned>(m_dwStartOffset));
        const std::uint64_t windowEnd = kWindowBytes / bb;
        for (std::uint32_t n = 0; n < m_count; ++n) {
            const partition::Partition& p = m_part[n];
            if (!IsPartitionUsed(n)) continue;
            if (p.start >= windowEnd)
                Fail(EXC_GENERAL, __LINE__, "Partition Start Address is beyond the XOR window.");
            for (std::uint32_t b = p.start; b <= p.end && b < m_dev_blocks; ++b)
                if (Device(b) >= m_dev_blocks)
                    Fail(EXC_GENERAL, __LINE__, "Partition maps beyond device size.");
        }
    }

    BadList BadListOf(std::uint32_t s) const override {
        return {m_pWindowBadBlks[s], m_window_listed[s]};
    }

    partition::Walk WalkOf(std::uint32_t n) const override {
        partition::Walk w = partition::SkipWalk(m_part[n]);
        w.to_device = [](std::uint32_t block, const void* ctx) {
            return static_cast<const BBMgr_BH200_Broadcom*>(ctx)->Device(block);
        };
        w.ctx = this;
        return w;
    }

private:
    // Device block b seen from the window, and window block P on the device (32-bit, as the
    // target computes them).
    std::uint32_t Window(std::uint32_t b) const {
        return (((b * m_bb) ^ kXor) - m_dwStartOffset) / m_bb;
    }
    std::uint32_t Device(std::uint32_t p) const {
        return ((p * m_bb + m_dwStartOffset) ^ kXor) / m_bb;
    }

    std::uint32_t m_bb = 1;             // main-area bytes of a block
    std::uint32_t m_dwStartOffset = 0;  // the window offset
    BAD_BLK_ENTRY* m_pWindowBadBlks[MAX_SOCKET_NUM] = {};  // host heap, ascending window blocks
    std::uint32_t m_window_listed[MAX_SOCKET_NUM] = {};
};

}  // namespace

BBM_REGISTER_SCHEME(86, "BroadCom XOR Remapping", kVariant.file, &BBMgr_BH200_Broadcom::Construct)
