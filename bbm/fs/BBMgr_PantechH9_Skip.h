// "Pantech Bad Block Management": three fixed drives (blocks 0-383, 384-1023, 1024 on), each
// drive's data on its good blocks from the drive's start, and in pages 0-7 of block 0 the NFS
// system block with each drive's bad blocks, per 528-byte sector word-reversed with an 8-byte
// Reed-Solomon code.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/SocketBuffers.h"

class BBMgr_PantechH9_Skip : public BadBlockMgr {
public:
    static constexpr std::uint32_t kDrives = 3;
    static constexpr std::uint32_t kSystemBytes = 16384;  // 8 pages of 2048
    static constexpr std::uint32_t kPageBytes = 2112;
    static constexpr std::uint32_t kSystemPages = 8;
    static constexpr std::uint32_t kImageBytes = kSystemPages * kPageBytes;
    static constexpr std::uint32_t kMinBlocks = 2048;
    static constexpr std::uint32_t kRecordEntries = 507;

    explicit BBMgr_PantechH9_Skip(const BB_SCHEME_PARAMS& p);
    ~BBMgr_PantechH9_Skip() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    bool BMPBufferGenerate();
    void init_system_block(std::uint32_t s);
    void fill_h9_system_parameters(std::uint32_t s);
    void MapBlocks(std::uint32_t s);
    void gen_nand_system_block_image(std::uint32_t s);
    // Appends block x 16 to the drive's record; false when the record is full.
    bool add_bad_block(std::uint32_t drive, std::uint32_t block);
    static std::uint32_t getLogicalPartion(std::uint32_t block);
    // The 8-byte code of 520 written bytes.
    static void shm_gen_ecc520(const std::uint8_t* data, std::uint8_t* ecc);

    // ---- members, in this order ----
    std::uint32_t m_drive_end[kDrives] = {384, 1024, 2047};
    std::uint32_t m_size[kDrives] = {};  // data blocks of each drive
    SocketBlockMap m_map;
    SocketPageBuffers m_system;  // kSystemBytes each
    SocketPageBuffers m_image;   // kImageBytes each
    std::uint8_t* m_cur_system = nullptr;  // the system block being filled
    bool m_record_full = false;            // a drive met more bad blocks than its record holds
};
