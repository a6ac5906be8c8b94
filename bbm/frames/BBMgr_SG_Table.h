// The frame of the SG bad-block-table schemes: a per-socket block map built at power-up (skip
// translation over the device, or up to 16 "QMP Partition" partitions skip-mapped inside each),
// the two table blocks sent to each socket's highest and second-highest good blocks, and the
// table pages kept in the host's work area.
//
// Work area: per socket s, four pages from byte 4 s x page bytes: BBT0 header, BBT0 map, BBT1
// header, BBT1 map. Header page (little-endian fields):
//   0-3 "BBT" 00 | 4-7 00 | 8-11 copy number (0, 1) | 12-15 00 02 00 00 (first generation) or
//   device blocks / 4 (second generation) | 16-19 listed bad blocks | then 00 up to byte 30
//   (first generation) or 63 (second), FF to the end of the page.
// Map page: two bits per device block from byte 0 (00 bad, 11 good), FF elsewhere.
// First generation: "Hardware ECC" 0 puts the 16-bit parity code of every 256-byte chunk of the
// main area into spare bytes 2l / 2l+1. Second generation: the BCH layout of 32 bytes per 1 KB
// (bytes 1024-2047 move to 1056-2079, ECC at 1024 and 2080).
//
// Second-generation read-back (detection style "table"): from the top of the device downward,
// each socket takes the first block whose page 0 starts "BBT" 00 and whose page 1 is the map;
// the writer puts the tables on the top good blocks, so a device whose last blocks are bad is
// still recognised. Sockets that took their bad blocks from a table keep them (their marks are
// not used); a fresh socket among them is reported with address 0x4242.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_SG_Table : public BBMgr_Skip {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;
    static constexpr std::uint32_t kMinWorkArea = 0x8400;
    static constexpr std::uint32_t kMixedAddress = 0x4242;

    // What a registration does; lines are the throw sites reported to the host (0: this file's).
    struct Variant {
        const char* class_name;     // "<class>: dtor\n"
        const char* file;           // "..\BBMgr_Skip_SG_BBT" ...
        bool second_gen;            // BCH tables, read-back, gap rule; no "Hardware ECC"
        bool partitions;            // "QMP Partition" mapping instead of the plain skip
        bool geometry_check;        // 2048 main words required; mark offset 48
        bool build_tables;          // table pages built in the work area at power-up
        bool bch;                   // second generation: BCH layout on the table pages
        std::uint32_t table_pages;  // pages of each table block handed out (0, 2 or 4)
        bool read_back;             // BB_QueryStyle answers BBMARK_TABLE
        bool use_work_area;         // work area fetched and checked at Initialize
        std::uint16_t line_geometry;
        std::uint16_t line_hw_ecc;
        std::uint16_t line_part_start, line_part_end, line_part_length, line_part_attr;
        std::uint16_t line_end_check;
        std::uint16_t line_start_check, line_length_check;
        std::uint16_t line_work_area;
        std::uint16_t line_one_page;
        std::uint16_t line_assert_end, line_assert_start;
        bool enable_table_blocks;   // blocks dev-1 and dev-2 enabled even without table pages
    };

    struct Partition {
        std::uint32_t start;      // all ones: not used
        std::uint32_t end;        // inclusive
        std::uint32_t length;     // image blocks
        std::uint32_t size;       // end - start + 1
        std::uint32_t attribute;  // kept, no effect
    };

    BBMgr_SG_Table(std::uint32_t dev_blks, std::uint32_t img_blks, std::uint32_t pages_per_blk,
                   std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                   FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_dev_start,
                   std::uint32_t die_img_start, std::uint32_t die_dev_end,
                   std::uint32_t die_img_end, std::uint32_t whole_dev_size,
                   std::uint32_t bb_mark_offset, const Variant& variant);
    ~BBMgr_SG_Table() override;

    void Initialize() override;
    // physical[s] = the socket's map entry; all ones = no block on that socket.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    using BBMgr_Skip::BlockNumTranslate;
    std::uint32_t NumBlocksProgGet() override;  // device blocks
    std::uint32_t NumBlocksReadGet() override;
    // Table pages of the two top logical blocks per socket (DATA_PER_DUT), else the image; a
    // socket without a physical block for the logical block gets a null pointer.
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    // Sockets whose bad blocks came from their table get their lists from it.
    int ReportBadBlock(std::uint16_t socket_mask, std::uint32_t blk) override;
    // The algorithm's table takes those sockets' entries from their tables too (erase and the
    // program loop read it), also when the marks were read for a fresh socket among them.
    int ReportBackBadBlock(std::uint8_t* table) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;

    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& blk, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_TableGetNumPages() override;
    int BB_GetBadBlockInfo(std::uint8_t* table) override;

    // The 16-bit parity code of each 256-byte chunk of data (length / 256 codes).
    static void NAND_m_Ecc1Calculate(const std::uint8_t* data, std::uint16_t* codes,
                                     std::uint32_t length);
    // Whether partition p's Start is not all ones.
    bool IsPartitionUsed(std::uint32_t p) const { return m_part[p].start != kNoBlock; }

    // Socket s's table page k (0 BBT0 header, 1 BBT0 map, 2 BBT1 header, 3 BBT1 map).
    std::uint8_t* TablePage(std::uint32_t s, std::uint32_t k) const {
        return m_work_area + (4u * s + k) * m_page_bytes;
    }
    // Work area the scheme needs: 16 pages, at least 0x8400 bytes.
    virtual std::uint32_t WorkAreaNeeded() const;
    // Device blocks whose entries the written map page keeps whole (0: the one-page check
    // alone). A device above it is refused with the one-page check.
    virtual std::uint32_t MapBlocksHeld() const { return 0; }

    std::uint32_t m_main_bytes;
    std::uint32_t m_spare_bytes;
    std::uint32_t m_page_bytes;
    std::uint32_t m_block_bytes;
    Partition m_part[kPartitions];
    std::uint32_t m_part_bad[MAX_SOCKET_NUM][kPartitions];
    std::uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];  // m_dev_blocks entries each (host heap)
    std::uint8_t* m_work_area;
    std::uint32_t m_work_area_bytes;
    std::uint32_t m_hw_ecc;                   // "Hardware ECC" (first generation)
    // Read-back state (second generation).
    std::uint8_t* m_bb_table;                 // m_dev_blocks bytes, bit s = bad on socket s
    std::uint8_t m_header_ok[MAX_SOCKET_NUM]; // page 0 of the block just read is a header
    std::uint32_t m_found_block[MAX_SOCKET_NUM];  // block the socket's table was read from
    int m_last_table_index;                   // -1: no socket had a table
    std::uint8_t m_table_sockets;             // sockets whose bad blocks come from their table

protected:
    const Variant& variant() const { return m_variant; }
    [[noreturn]] void Fail(std::uint32_t code, std::uint16_t line, const char* msg) const;
    std::uint16_t Line(std::uint16_t given, int here) const {
        return given != 0 ? given : static_cast<std::uint16_t>(here);
    }
    void ReadPartitions();
    void EnablePartitionBlocks();  // first generation: only the partitions' data are programmed
    void DisableGaps();            // second generation: the program-list gap rule
    void MapSkip();
    // Socket s's map of every used partition (fails the socket when a partition overflows).
    void MapPartitions(std::uint32_t s);
    // Logical dev-1 / dev-2 to the socket's highest / second-highest good block.
    void MapTableBlocks(std::uint32_t s);

private:
    void PresetPages(std::uint32_t s);
    void BuildPages(std::uint32_t s);
    std::uint32_t ScanBlocks() const;
    std::uint8_t PageByte(const std::uint16_t* entries, std::uint32_t k) const;

    Variant m_variant;
};

// One registration of the frame: hands the frame the class's own Variant and builds the class
// from the registry's parameters.
template <class Scheme>
class BBMgr_SG_Scheme : public BBMgr_SG_Table {
public:
    BBMgr_SG_Scheme(std::uint32_t dev_blks, std::uint32_t img_blks, std::uint32_t pages_per_blk,
                    std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                    FlashProgAPI* flashapi_p, std::uint8_t dev_width,
                    std::uint32_t die_dev_start, std::uint32_t die_img_start,
                    std::uint32_t die_dev_end, std::uint32_t die_img_end,
                    std::uint32_t whole_dev_size, std::uint32_t bb_mark_offset)
        : BBMgr_SG_Table(dev_blks, img_blks, pages_per_blk, blk_bad_max, page_size, spare_size,
                         flashapi_p, dev_width, die_dev_start, die_img_start, die_dev_end,
                         die_img_end, whole_dev_size, bb_mark_offset, Scheme::kVariant) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<Scheme>(params);
    }
};
