#include "bbm/frames/DpsSkip.h"

#include <cstdio>
#include <cstring>

#include "framework/LM_Throw.h"

namespace dps = codes::dps;

namespace {

// The header blocks at the device's top.
constexpr std::uint32_t kTopBlocks = 4;

}  // namespace

DpsSkip::DpsSkip(const BB_SCHEME_PARAMS& p, const Variant& v)
    : BBMgr_Skip(p),
      m_main_bytes(m_mainarea_sz_bytes),
      m_spare_bytes(m_spare_sz_bytes),
      m_page_bytes(m_page_sz_bytes),
      m_block_bytes(m_page_sz_bytes * m_pages_per_blk),
      m_variant(v) {}

void DpsSkip::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk >= m_dev_blocks || m_maps[0] == nullptr) Fail(EXC_ADDR_RANGE, __LINE__, nullptr);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_maps[s][blk];
}

std::uint32_t DpsSkip::NumBlocksProgGet() { return m_dev_blocks; }

std::uint32_t DpsSkip::NumBlocksReadGet() { return NumBlocksProgGet(); }

std::uint8_t* DpsSkip::CopyOf(std::uint32_t s) const {
    return m_work == nullptr ? nullptr : m_work + std::size_t{AreaBytes()} * (s + 1u);
}

void DpsSkip::TakeMaps() {
    m_maps.Take(*this, static_cast<std::uint16_t>(__LINE__), m_variant.file,
                "No memory for the DPS block maps");
}

void DpsSkip::ReadHeaderArea() {
    // The block field reads the map at D - B - 4, and the walk from D - 4 may pass B blocks.
    if (m_dev_blocks < m_blk_bad_max + kTopBlocks)
        Fail(EXC_GENERAL, __LINE__, "Device too small for the DPS header blocks.");
    const std::uint32_t area = AreaBytes();
    if (area < dps::SpanBytes(m_variant.format))
        Fail(EXC_GENERAL, __LINE__, "DPS header does not fit the page layout.");

    void* work = nullptr;
    const std::uint32_t have = m_prog_api_p->WorkspaceGet(&work);
    if (work == nullptr || have / (MAX_SOCKET_NUM + 1u) < area)
        Fail(EXC_NO_MEMORY, __LINE__, "Work area too small for the DPS header copies.");
    m_work = static_cast<std::uint8_t*>(work);

    const std::uint64_t offset = std::uint64_t{m_block_bytes} * (m_dev_blocks - kTopBlocks);
    std::uint8_t* got = m_work;
    if (offset > 0xFFFFFFFFu ||
        m_prog_api_p->ImageBufGet(static_cast<std::uint32_t>(offset), &got, area) < area ||
        got == nullptr)
        Fail(EXC_GENERAL, __LINE__, "DPS header area not in the image.");
    if (got != m_work) std::memmove(m_work, got, area);
}

void DpsSkip::ReadRecords() {
    const dps::Format& f = m_variant.format;
    for (std::uint32_t j = 0; j < dps::kRecords; ++j) {
        m_rec_tag[j] = dps::Field(f, m_work, dps::RecordTagOffset(j));
        m_rec_block[j] = dps::Field(f, m_work, dps::RecordBlockOffset(j));
        if (m_rec_tag[j] != dps::kUnusedTag && m_rec_block[j] != dps::kNoBlock &&
            m_rec_block[j] >= m_dev_blocks) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "DPS header record %u names block %lu beyond the device.",
                          static_cast<unsigned>(j), static_cast<unsigned long>(m_rec_block[j]));
            Fail(EXC_GENERAL, __LINE__, msg);
        }
    }
}

void DpsSkip::NewDevicesNotify() {
    BBMgr_Skip::NewDevicesNotify();
    if (m_work == nullptr) return;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) std::memcpy(CopyOf(s), m_work, AreaBytes());
}

bool DpsSkip::BadBlocksReadNotify() {
    if (BBMgr_Skip::BadBlocksReadNotify()) return true;
    const std::uint32_t skipped = m_dev_blocks - m_blk_bad_max;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint32_t* map = m_maps[s];
        dps::BuildMap(map, m_dev_blocks, skipped, kTopBlocks, m_bad_blk_list[s],
                      m_bad_blk_listed[s]);
        if (m_work == nullptr) continue;
        dps::SocketFields fields = {};
        fields.block = map[skipped - kTopBlocks];
        fields.badCount = m_bad_blk_listed[s];
        for (std::uint32_t j = 0; j < dps::kRecords; ++j) {
            if (m_rec_tag[j] == dps::kUnusedTag || m_rec_block[j] == dps::kNoBlock) continue;
            fields.records[j] = map[m_rec_block[j]];
            fields.recordMask |= 1u << j;
        }
        dps::Rewrite(m_variant.format, CopyOf(s), fields);
    }
    return false;
}

void DpsSkip::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                          std::uint8_t* data[4], ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (blk < m_dev_blocks - kTopBlocks || page >= m_variant.format.areaPages || m_work == nullptr)
        return;
    mode = DATA_PER_DUT;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        data[s] = CopyOf(s) + std::size_t{page} * m_page_bytes;
}

bool DpsSkip::CompareWordOutOfWorkspace(std::uint32_t value, std::uint32_t offset,
                                        std::uint32_t* mismatch) const {
    std::uint8_t want[4];
    PutLE32(want, value);
    std::uint32_t bits = 0;
    for (unsigned k = 0; k < 4; ++k)
        if (m_work[offset + k] != want[k]) bits |= 1u << k;
    if (mismatch != nullptr) *mismatch = bits;
    return bits == 0;
}
