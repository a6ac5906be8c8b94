// DpsSkip: the frame of the skip schemes whose target boots from a DPS header kept in the
// device's last four blocks (bbm/tables/DpsHeader.h), one rewritten copy per socket.
//
// The header area (format.areaPages pages from image block D - 4) is read into the host's work
// area at Initialize; each NewDevicesNotify copies it once per socket behind it (socket s at
// area bytes x (s + 1)), and each BadBlocksReadNotify rebuilds the per-socket maps and rewrites
// every copy: block field = map entry of block D - B - 4, the socket's bad-block count, every
// record in use (tag not 255, block word not all ones) translated by the map, the code again.
//
// Map (codes::dps::BuildMap): logical 0 .. D - B - 1 skipped from block 0, the last four blocks
// walked down from the device end, the blocks between unmapped (all ones; the schemes disable
// them in the program list). The pages of the copies go to pages 0 .. areaPages - 1 of each of
// the last four blocks; everything else is the image. The frame writes no debug line of its own
// and its throws name the registration's file.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/SocketBuffers.h"
#include "bbm/tables/DpsHeader.h"

class DpsSkip : public BBMgr_Skip {
public:
    struct Variant {
        codes::dps::Format format;
        const char* file;  // the registration's "..\Name"
    };

    DpsSkip(const BB_SCHEME_PARAMS& p, const Variant& v);

    // out[s] = socket s's map entry; a block at or beyond the device throws 40.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    using BBMgr_Skip::BlockNumTranslate;
    // The device's blocks: the image covers the whole device.
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    // The base page first; pages 0 .. areaPages - 1 of the last four blocks from each socket's
    // copy (DATA_PER_DUT).
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    // The base, then the image's header area copied for each socket.
    void NewDevicesNotify() override;
    // The base judgement (true ends at once), then the maps and the copies. False.
    bool BadBlocksReadNotify() override;

    // True when the four bytes at offset hold value, little-endian; mismatching byte positions
    // set in *mismatch (bit k: byte k) when given.
    bool CompareWordOutOfWorkspace(std::uint32_t value, std::uint32_t offset,
                                   std::uint32_t* mismatch = nullptr) const;

    std::uint32_t AreaBytes() const { return m_variant.format.areaPages * m_page_bytes; }
    // Socket s's copy (null before Initialize).
    std::uint8_t* CopyOf(std::uint32_t s) const;

    // Set in the constructor.
    std::uint32_t m_main_bytes;
    std::uint32_t m_spare_bytes;
    std::uint32_t m_page_bytes;
    std::uint32_t m_block_bytes;
    SocketBlockMap m_maps;
    std::uint32_t m_rec_tag[codes::dps::kRecords] = {};
    std::uint32_t m_rec_block[codes::dps::kRecords] = {};
    std::uint8_t* m_work = nullptr;

protected:
    // Initialize's shared steps, in the order the schemes call them. TakeMaps: the four maps
    // (545). ReadHeaderArea: the device's size against the header blocks (553), the work area
    // against five copies (545), the header area from image block D - 4 (553 when the host
    // hands out less). ReadRecords: tags and block words; a record in use whose block word is
    // not all ones and lies at or beyond the device throws 553 naming the record.
    void TakeMaps();
    void ReadHeaderArea();
    void ReadRecords();

    [[noreturn]] void Fail(std::uint32_t code, int line, const char* msg) const {
        Throw(code, static_cast<std::uint16_t>(line), m_variant.file, msg);
    }

    const Variant m_variant;
};
