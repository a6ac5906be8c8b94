// "MTK File Trans format" (ID 99) and "MTK NAND FDM 4.5" (ID 157): code partitions skip-mapped
// from block 0 (or, FDM 4.5 FOTA layout, placed behind each other's reserved windows), a file
// system of 256-block regions behind them, each opening with a header block, its blocks placed
// region by region by the image's placement table. Per socket the scheme rebuilds the boot
// header page, the partition table page (FOTA: list header, space and list pages), the
// block-list pages and the region header pages, each with the MTK parity code in its spare area.
#pragma once

#include <cstdint>

#include "bbm/SocketBuffers.h"
#include "bbm/frames/QualcommBase.h"

class BBMgr_MTK : public BBMgr_Qualcomm {
public:
    static constexpr std::uint32_t kParts = 16;
    static constexpr std::uint32_t kUnused = 0xFFFFFFFFu;
    static constexpr std::uint32_t kRegionBlocks = 256;
    static constexpr std::uint32_t kRegionPositions = 244;

    // What distinguishes the two registrations.
    struct Variant {
        const char* cls;   // debug lines ("BBMgr_MTK")
        const char* file;  // throws ("..\BBMgr_MTK")
        bool fdm45;        // five settings per partition, "Version", "Feature set", no debug lines
    };

    BBMgr_MTK(const BB_SCHEME_PARAMS& p, const Variant& v);
    ~BBMgr_MTK() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    // True when a socket's report was answered stop.
    bool MapBlocks();
    bool IsPartitionUsed(std::uint32_t i) const { return m_dwPartitionStartBlock[i] != kUnused; }
    bool Fota() const { return m_variant.fdm45 && (m_Feature & 1u) == 0; }

    // ---- members, in this order ----
    std::uint32_t m_dwPartitionStartBlock[kParts] = {};
    std::uint32_t m_dwPartitionSize[kParts] = {};
    std::uint32_t m_dwPartitionCodeFlag[kParts] = {};
    std::uint32_t m_dwPartitionMFlag[kParts] = {};  // FDM 4.5: the MRFlag
    std::uint32_t m_dwPartitionMaxblocks[kParts] = {};
    std::uint32_t m_Version = 0;
    std::uint32_t m_Feature = 1;
    SocketBlockMap m_dwBlockMap;
    SocketPageBuffers m_pPageBuf;
    std::uint32_t m_Codepart_num = 0;
    std::uint32_t m_FS_Start = 0;
    std::uint32_t m_region_num = 0;
    std::uint32_t m_logical_blk_num = 0;
    std::uint32_t* m_BadBlksInRegion[MAX_SOCKET_NUM] = {};
    bool m_bHasFS = false;

private:
    void Debug(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
    [[noreturn]] void Refuse(std::uint16_t line, const char* fmt, std::uint32_t a,
                             std::uint32_t b = 0) const;
    void CheckLayout() const;
    // One past the last block of the last used code partition (the end of the code data).
    std::uint32_t CodeEnd() const;
    void EditProgramList();
    void ReadPlacementTable();
    // Per socket: false when a block would lie past the device.
    bool MapCode(std::uint32_t s);
    bool MapFileSystem(std::uint32_t s);
    std::uint32_t SkipFrom(std::uint32_t s, std::uint32_t start, std::uint32_t k) const;
    std::uint32_t Map(std::uint32_t s, std::uint32_t blk) const;
    // The page to build on socket s: the image page in the socket's buffer.
    std::uint8_t* Copy(std::uint32_t s, const std::uint8_t* image);
    void Finish(std::uint8_t* page, bool header, std::uint32_t value) const;
    bool BuildCodePage(std::uint32_t blk, std::uint32_t page, std::uint32_t s, std::uint8_t* buf);

    Variant m_variant;
    std::uint32_t* m_placement = nullptr;  // the placement table, L entries
    std::uint32_t m_refused = 0;           // sockets reported for too many file-system bad blocks
};
