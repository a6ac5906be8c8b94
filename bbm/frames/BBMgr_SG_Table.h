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

#include <cstddef>

#include "bbm/BBMgr_Skip.h"
#include "bbm/frames/PartitionBody.h"

class BBMgr_SG_Table : public BBMgr_Skip {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;
    static constexpr std::uint32_t kMinWorkArea = 0x8400;

    // What a registration does: named option bits, the table pages it hands out, and the
    // table of its throw sites (the lines the host is told; a site not listed reports the
    // frame's own line). Check() says at compile time whether the options and the sites agree;
    // every registration static_asserts it.
    struct Variant {
        enum Option : std::uint32_t {
            kSecondGen = 1u << 0,        // BCH-era tables, read-back, gap rule; no "Hardware ECC"
            kPartitions = 1u << 1,       // "QMP Partition" mapping instead of the plain skip
            kGeometryCheck = 1u << 2,    // 2048 main words required; mark offset 48
            kBuildTables = 1u << 3,      // table pages built in the work area at power-up
            kBch = 1u << 4,              // second generation: BCH layout on the table pages
            kReadBack = 1u << 5,         // BB_QueryStyle answers BBMARK_TABLE
            kWorkArea = 1u << 6,         // work area fetched and checked at Initialize
            kEnableTableBlocks = 1u << 7,  // blocks dev-1 and dev-2 enabled without table pages
        };
        enum class Site : std::uint8_t {
            None,         // an unused slot of the table
            Geometry,     // "Not supported NAND GEOMETRY " (kGeometryCheck)
            HwEcc,        // "Hardware ECC" missing (first generation)
            PartStart,    // "QMP Partition n Start" missing (kPartitions) ...
            PartEnd,
            PartLength,
            PartAttr,
            EndCheck,     // "Partition End Address exceeds device size." (kPartitions)
            StartCheck,   // "Partition Start Address is invalid value." (first generation)
            LengthCheck,  // "Partition Length is invalid value." (first generation)
            WorkArea,     // work area too small (kWorkArea)
            OnePage,      // map larger than one page (second generation)
            AssertEnd,    // partition end past the device (kPartitions)
            AssertStart,  // partition start negative (kPartitions)
        };
        struct SiteLine {
            Site site;
            std::uint16_t line;
        };
        static constexpr std::size_t kSites = 13;

        const char* class_name;     // "<class>: dtor\n"
        const char* file;           // "..\BBMgr_Skip_SG_BBT" ...
        std::uint32_t options;      // Option bits
        std::uint32_t table_pages;  // pages of each table block handed out (0, 2 or 4)
        SiteLine sites[kSites];     // in any order

        constexpr bool Has(std::uint32_t option) const { return (options & option) == option; }
        // The line listed for a site, 0 when it is not listed.
        constexpr std::uint16_t LineOf(Site site) const {
            for (const SiteLine& l : sites)
                if (l.site == site) return l.line;
            return 0;
        }
    };

    // What is wrong with a descriptor, if anything.
    enum class VariantFault {
        None,
        NoFile,             // the file is not in the "..\Name" form
        TablePages,         // table_pages is not 0, 2 or 4
        NeedsSecondGen,     // kBch or kReadBack without kSecondGen
        NeedsBuiltTables,   // table pages or kBch without kBuildTables and kWorkArea
        MissingSite,        // an option's throw site is not listed
        SiteWithoutOption,  // a listed site that the options never reach
        RepeatedSite,       // a site listed twice
    };
    static constexpr VariantFault Check(const Variant& v);

    using Partition = partition::Partition;

    BBMgr_SG_Table(const BB_SCHEME_PARAMS& p, const Variant& variant);
    // The frame as a registration's scheme, on its descriptor alone.
    template <const Variant& V>
    static BadBlockMgr* ConstructWith(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_SG_Table>(params, V);
    }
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
    // The line the descriptor lists for a throw site, else the frame's own.
    std::uint16_t At(Variant::Site site, int here) const {
        const std::uint16_t given = m_variant.LineOf(site);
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

    Variant m_variant;
};

constexpr BBMgr_SG_Table::VariantFault BBMgr_SG_Table::Check(const Variant& v) {
    using V = Variant;
    using S = Variant::Site;
    if (v.file == nullptr || v.file[0] != '.' || v.file[1] != '.' || v.file[2] != '\\')
        return VariantFault::NoFile;
    if (v.table_pages != 0 && v.table_pages != 2 && v.table_pages != 4)
        return VariantFault::TablePages;
    if ((v.Has(V::kBch) || v.Has(V::kReadBack)) && !v.Has(V::kSecondGen))
        return VariantFault::NeedsSecondGen;
    if ((v.table_pages != 0 || v.Has(V::kBch)) && !v.Has(V::kBuildTables | V::kWorkArea))
        return VariantFault::NeedsBuiltTables;
    const bool second = v.Has(V::kSecondGen);
    const bool parts = v.Has(V::kPartitions);
    // Sites each option needs (true) or never reaches (false); the partition settings and
    // asserts may be left to the frame's own lines.
    struct Rule {
        S site;
        bool reached;
        bool needed;
    };
    const Rule rules[] = {
        {S::Geometry, v.Has(V::kGeometryCheck), v.Has(V::kGeometryCheck)},
        {S::HwEcc, !second, !second},
        {S::PartStart, parts, false},
        {S::PartEnd, parts, false},
        {S::PartLength, parts, false},
        {S::PartAttr, parts, false},
        {S::EndCheck, parts, false},
        {S::StartCheck, parts && !second, parts && !second},
        {S::LengthCheck, parts && !second, parts && !second},
        {S::WorkArea, v.Has(V::kWorkArea), v.Has(V::kWorkArea)},
        {S::OnePage, second, second},
        {S::AssertEnd, parts, false},
        {S::AssertStart, parts, false},
    };
    for (std::size_t i = 0; i < Variant::kSites; ++i) {
        const S site = v.sites[i].site;
        if (site == S::None) continue;
        for (std::size_t j = i + 1; j < Variant::kSites; ++j)
            if (v.sites[j].site == site) return VariantFault::RepeatedSite;
        for (const Rule& r : rules)
            if (r.site == site && !r.reached) return VariantFault::SiteWithoutOption;
    }
    for (const Rule& r : rules)
        if (r.needed && v.LineOf(r.site) == 0) return VariantFault::MissingSite;
    return VariantFault::None;
}
