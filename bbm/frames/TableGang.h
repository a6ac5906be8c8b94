// The gang rule of frames that read a bad-block table back from the device: the sockets that
// delivered a table keep its entries whatever their marks say, and a fresh socket the host kept
// in the job is reported ("Fresh and Reprogram devices are mixed") and reads its factory marks.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace tablegang {

constexpr std::uint32_t kMixedAddress = 0x4242;

// BB_GetBadBlockInfo's answer: reports each active socket without a table, sets `sockets` to
// those with one, copies the table (dev blocks bytes, bit s = bad on socket s) and answers 1 only
// when every active socket had one. mixed_line, when given, is the report's line formatted with
// the socket number, the socket's bit and index (else "... mixed %x" with index).
int Deliver(BadBlockMgr& m, const std::uint32_t found_block[BadBlockMgr::MAX_SOCKET_NUM], int index,
            const std::uint8_t* bb_table, std::uint8_t* table, std::uint8_t& sockets,
            const char* mixed_line = nullptr);

// ReportBackBadBlock: the table's bits for its sockets, the marks' for the others.
void MergeBack(std::uint8_t* table, const std::uint8_t* bb_table, std::uint32_t blocks,
               std::uint8_t sockets);

// NewDevicesNotify: the table sockets' bad blocks listed from the table, ascending as the
// reports come.
void Replay(BadBlockMgr& m, const std::uint8_t* bb_table, std::uint32_t blocks,
            std::uint8_t sockets);

// The three reports of the rule for a scheme on another base (the generic partition frame has
// its own): marks of the table sockets are not listed, the table's bits go back to the
// algorithm for them, and each power-up lists them from the table. The scheme sets `m_gang` in
// its BB_GetBadBlockInfo (Deliver) and clears it when a scan starts; GangTable is the per-block
// table its reader filled.
template <class Base>
class Sockets : public Base {
public:
    using Base::Base;

    int ReportBadBlock(std::uint16_t socket_mask, std::uint32_t blk) override {
        const std::uint16_t rest = static_cast<std::uint16_t>(socket_mask & ~m_gang);
        return rest == 0 ? 0 : Base::ReportBadBlock(rest, blk);
    }
    int ReportBackBadBlock(std::uint8_t* table) override {
        if (table != nullptr && m_gang != 0 && GangTable() != nullptr)
            MergeBack(table, GangTable(), this->m_dev_blocks, m_gang);
        return 0;
    }
    void NewDevicesNotify() override {
        Base::NewDevicesNotify();
        if (m_gang != 0 && GangTable() != nullptr) Replay(*this, GangTable(), this->m_dev_blocks, m_gang);
    }

protected:
    virtual const std::uint8_t* GangTable() const = 0;
    std::uint8_t m_gang = 0;  // sockets whose bad blocks come from their table
};

}  // namespace tablegang
