// "MTK WCT/SE2/CS5 Style" (ID 178) and its V306 revision (ID 185): leading image blocks left
// unprogrammed, code partitions on good blocks described by list, space, list-header and
// block-list pages, an optional extension header (feature value 1), and a file system placed by
// the flash-disk manager's own rules: FMD4 regions of 256 blocks with pattern pages, or FMD5
// regions read from the image with replacement records patched into their mapping-table pages.
// Every block number in those pages is the socket's own, so the pages are built per socket.
#pragma once

#include <cstdint>

#include "bbm/SocketBuffers.h"
#include "bbm/frames/QualcommBase.h"
#include "bbm/fs/WctPages.h"

class BBMgr_MTK_WCT : public BBMgr_Qualcomm {
public:
    static constexpr std::uint32_t kParts = 16;
    static constexpr std::uint32_t kUnused = 0xFFFFFFFFu;
    static constexpr std::uint32_t kFmd5 = 0x500;
    static constexpr std::uint32_t kRegionBlocks = 256;
    static constexpr std::uint32_t kRegionPositions = 244;
    static constexpr std::uint32_t kMaxRegions = 256;  // the record's region number is 8-bit

    struct Variant {
        const char* cls;   // debug lines
        const char* file;  // throws
        bool v306;         // B-image, U-image index, rotation, records refilled at new devices
    };

    BBMgr_MTK_WCT(const BB_SCHEME_PARAMS& p, const Variant& v);
    ~BBMgr_MTK_WCT() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;

    void MakeFSData();
    // True when a socket's report was answered stop.
    bool FMD4MapBlocks();
    bool FMD5MapBlocks();
    void MakeExHeaderPage();

    std::uint32_t F() const { return m_Feature & 3u; }
    bool Fmd5() const { return m_FMDVersion == kFmd5; }

    struct RemapBlk {
        std::uint32_t log_blk_num;
        std::uint32_t mapping_table_size;
    };

    // ---- members, in this order ----
    std::uint32_t m_dwPartitionStartBlock[kParts] = {};
    std::uint32_t m_dwPartitionSize[kParts] = {};
    std::uint32_t m_dwPartitionAttribute[kParts] = {};
    std::uint32_t m_dwPartitionMaxblocks[kParts] = {};
    std::uint32_t m_ECCVersion = 0;
    std::uint32_t m_FMDVersion = 0;
    std::uint32_t m_Feature = 0;
    std::uint32_t m_num_code_partitions = 0;
    std::uint32_t m_num_fs_partitions = 0;
    std::uint32_t m_MapTableOffset = 0;
    SocketBlockMap m_dwBlockMap;
    SocketBlockMap m_dwRemapIdxMap;
    SocketPageBuffers m_pPageBuf;
    std::uint8_t* m_pattern_data = nullptr;
    std::uint8_t* m_pExData[MAX_SOCKET_NUM] = {};
    std::uint32_t m_FS_Start_L = 0;
    std::uint32_t m_FS_Start_P = 0;
    std::uint32_t m_FS_Num_P = 0;
    std::uint16_t m_region_num = 0;
    std::uint32_t m_logical_blk_num = 0;
    std::uint32_t m_num_header_blks = 0;
    std::uint32_t* m_BadBlksInRegion[MAX_SOCKET_NUM] = {};
    bool m_bHasFS = false;
    std::uint16_t m_ex_header0 = 0;
    std::uint16_t m_ex_header1 = 0;
    std::uint32_t m_ex_addr = 0;
    wctpages::FmdRemapRecord* m_pRemapRecord[MAX_SOCKET_NUM] = {};
    std::uint32_t m_records[MAX_SOCKET_NUM] = {};  // records used per socket
    RemapBlk* m_logical_remap_blk = nullptr;
    std::int32_t m_UImageIndex = -1;  // V306

private:
    void Debug(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
    [[noreturn]] void Refuse(std::uint16_t line, const char* fmt, std::uint32_t a = 0,
                             std::uint32_t b = 0) const;
    std::uint32_t Setting(const char* name, std::uint32_t missing = 0) const;
    // Image bytes (with swap, each 16-bit word's bytes exchanged on a 16-bit bus).
    void ReadImage(std::uint64_t offset, std::uint8_t* buf, std::uint32_t bytes, std::uint16_t line,
                   bool swap = true) const;
    std::uint32_t ReadImage32(std::uint64_t offset, std::uint16_t line) const;
    void ReadMapTable();
    void EditCodeList();
    bool Listed(std::uint32_t s, std::uint32_t blk) const;
    std::uint32_t SkipFrom(std::uint32_t s, std::uint32_t start, std::uint32_t k) const;
    bool Report(std::uint32_t s, const char* line);
    // The formatted line to the event log and the socket reported; true when told to stop.
    bool Post(std::uint32_t s, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    std::uint32_t CodeEnd() const;
    // Calls f(disk start, disk blocks) for every file-system disk.
    template <class Fn>
    void ForDisks(Fn f) const;
    // The regions of every disk: f(region index, first block, header).
    template <class Fn>
    void ForRegions(Fn f) const;
    bool MapCode4(std::uint32_t s, std::uint32_t* lastCode);
    bool MapFileSystem4(std::uint32_t s);
    bool MapCode5(std::uint32_t s);
    bool MapFileSystem5(std::uint32_t s);
    // The block the pages name for logical blk: the block map (FMD4) or the map-table index (FMD5).
    std::uint32_t Named(std::uint32_t s, std::uint32_t blk) const;
    std::uint32_t Block(std::uint32_t s, std::uint32_t blk) const;
    bool UImage() const;  // the space and list pages' U-image (178: bit 4, V306: B-image bit 7)
    bool UCounted() const;
    void FillEx(std::uint32_t s, std::uint8_t* ex) const;
    void ReadExSource(std::uint8_t* ex) const;
    wctpages::PageBytes Geo() const { return {m_mainarea_sz_bytes, m_spare_sz_bytes}; }
    std::uint8_t* Start(std::uint32_t s, const std::uint8_t* src);
    void Finish(std::uint8_t* page, wctpages::PageKind kind, std::uint32_t value) const;
    bool BuildCode(std::uint32_t blk, std::uint32_t page, std::uint32_t s, std::uint8_t* buf);
    bool BuildBlockList(std::uint32_t blk, std::uint32_t page, std::uint32_t s, std::uint8_t* buf,
                        std::uint32_t from);
    void BuildSpace(std::uint32_t s, std::uint8_t* buf) const;
    void BuildList(std::uint32_t s, std::uint8_t* buf) const;
    bool BuildEx(std::uint32_t blk, std::uint32_t page, std::uint32_t s, std::uint8_t* buf);

    Variant m_variant;
    std::uint32_t m_partitions = 0;       // "Max Partitions"
    std::uint32_t* m_mapTable = nullptr;  // the map table's entries
    std::uint32_t m_mapEntries = 0;
    std::uint32_t m_refused = 0;          // sockets refused before mapping
};
