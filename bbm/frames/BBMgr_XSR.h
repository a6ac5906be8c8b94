// The frame of the XSR GBBM schemes: the image in the user block area (UBA), a reserved block
// area (RBA) at the device end, and per socket three (GBBM 2) or six (GBBM 2.2) management
// blocks inside the RBA carrying the PCB pages, the two block maps and, in GBBM 2.2, the
// partition table and the information page (formats: bbm/tables/XsrPages.h, bbm/LAYOUT.md).
//
// Per socket, from its bad-block list at power-up: the management blocks are the first good
// blocks from the RBA start up (2 or 4) and from the device end down (1 or 2); a listed block of
// the locked area (below "Unlocked area: Start block") is replaced by the next good block
// going down from the lowest top block, one of the unlocked area by the next good block going up
// from the highest bottom block, one inside the RBA by itself. Image block b goes to UBA start +
// b, or to its replacement where that block is bad. The schemes add how the built pages are
// handed out per page size (PageDataGet).
#pragma once

#include <cstddef>

#include "bbm/BadBlockMgr.h"
#include "bbm/tables/XsrPages.h"

// Per-socket list steps the reserved-area schemes share, over any scheme's lists.
namespace reserve {
bool Listed(const BadBlockMgr& m, std::uint32_t s, std::uint32_t blk);
// The first block from x on, stepping by `step` (+1 or -1), that socket s does not list.
std::uint32_t NextUnlisted(const BadBlockMgr& m, std::uint32_t s, std::uint32_t x, int step);
// Posts format (listed blocks of s, DUT number s + 1) and reports socket s failed (read
// operation, value 1); true = the host said stop.
bool ReportSocket(BadBlockMgr& m, std::uint32_t s, const char* format);
}  // namespace reserve

class BBMgr_XSR : public BadBlockMgr {
public:
    static constexpr std::uint32_t kMaxKinds = 7;

    // Throw sites whose line the host is told (a site not listed reports the frame's line).
    enum class Site : std::uint8_t {
        None,
        Unlocked, RbaCount, RbaStart, RbaSize, UbaStart, OsStart, OsCount, Lpcb,
        PartCount, PartId, PartAttr, PartStart, PartLength, EpiaId, EpiaSize,
        ImgBlks, UbaExceeds, RbaExceeds, RbaNotAtEnd, UbaInRba, UnlockedBelow, UnlockedOverlaps,
        GenUnderDev, GenNotDefined, Overflow, NotSpecial,
        XlateRange, XlateMgmt, XlateEffective,
        PageRange, PageMgmt, Page2048, PageUnderDev, PageNotDefined, ExtraRange, ExtraRead,
        PartFormat, BootCode, RbaMismatch, BootOverlaps,
    };
    struct SiteLine {
        Site site;
        std::uint16_t line;
    };
    static constexpr std::size_t kSites = 40;

    struct Variant {
        enum Option : std::uint32_t {
            k22 = 1u << 0,             // GBBM 2.2: six blocks, seven kinds, table and info page
            kOsSettings = 1u << 1,     // "OS: Start block" / "OS: Number of blocks" required
            kLpcbLocation = 1u << 2,   // "LPCB location in image file"
            kReadMgmt = 1u << 3,       // read jobs read the management blocks back too
            kEnableLogical = 1u << 4,  // the logical management blocks enabled in both lists
            kEnableRba = 1u << 5,      // physical blocks RBA start .. + 5 enabled in both lists
            kLarge2048 = 1u << 6,      // 2048-word pages supported (else "Under development.")
            kSmallSpareWide = 1u << 7, // 512 words on 16 bits: the 8-bit small-page values
            kRebuildAtStart = 1u << 8, // pages rebuilt whenever block 0 page 0 is asked for
            // Partitions 1 to 31 read until the first missing setting (no "NumOfPartEntry", no
            // information page); five kinds, one map sector, the table built with "Partition
            // Table Format start size"; GBBM 2 variants then write the table as kind 1 too.
            kPartScan = 1u << 9,
            kPartCountAsRead = 1u << 10,  // table count = partitions read (else 1 + those
                                          // with a non-zero start and length)
            kLpcbFieldFirst = 1u << 11,   // "LOCKPCHD" names the first LPCB block on GBBM 2.2
            kBootArea = 1u << 12,         // blocks 0-7 a skipped boot area, outside the maps;
                                          // kind 5 the map header alone
            kLockedMapHeader0 = 1u << 13, // the locked-area map's header FE FC 00 00
            kTableZeroFill = 1u << 14,    // the table page's main area 0x00 behind the entries
            kPartTrace = 1u << 15,        // debug lines around and per partition read
            kSectorEccWords = 1u << 16,   // 1024 words: each sector's word-parity code in its chunk
        };
        // The code large-page spares carry at bytes 8 on (kinds built, not assembled).
        enum class LargeEcc : std::uint8_t { None, Hamming4, WordParity3 };
        const char* class_name;  // "<class>: dtor\n"
        const char* file;        // "..\BBMgr_GBBM2" ...
        std::uint32_t options;
        SiteLine sites[kSites];
        const char* ctor_line = nullptr;  // debug line of the constructor, if any
        LargeEcc large_ecc = LargeEcc::None;
        codes::xsr::PartitionTableForm table = codes::xsr::kXsrParti;

        constexpr bool Has(std::uint32_t o) const { return (options & o) == o; }
        constexpr std::uint16_t LineOf(Site s) const {
            for (const SiteLine& l : sites)
                if (l.site == s) return l.line;
            return 0;
        }
    };

    BBMgr_XSR(const BB_SCHEME_PARAMS& p, const Variant& variant);
    ~BBMgr_XSR() override;

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;  // UBA blocks + management blocks
    std::uint32_t NumBlocksReadGet() override;  // UBA blocks (+ management blocks: kReadMgmt)
    std::uint32_t NumWordsProgPerPageGet(std::uint32_t blk, std::uint32_t page) override;
    std::uint32_t NumWordsReadPerPageGet(std::uint32_t blk, std::uint32_t page) override;
    // The base judgement; when it lets power-up go on, PCBBufferGenerate.
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;

    // Chooses the blocks and builds every page kind for every socket; true = the host said stop.
    virtual bool PCBBufferGenerate();
    // Management blocks and replacements per socket; true = the host said stop.
    virtual bool CalculateReplacementBlks();

    // The first block from x on, stepping by `step` (+1 or -1), that socket s does not list.
    std::uint32_t NextUnlisted(std::uint32_t s, std::uint32_t x, int step) const;
    bool Listed(std::uint32_t s, std::uint32_t blk) const;

    static constexpr std::uint32_t kBootBlocks = 8;  // the boot area of kBootArea

    std::uint32_t ManagementBlocks() const { return m_variant.Has(Variant::k22) ? 6u : 3u; }
    std::uint32_t Kinds() const {
        if (m_variant.Has(Variant::kPartScan)) return m_variant.Has(Variant::kBootArea) ? 6u : 5u;
        return m_variant.Has(Variant::k22) ? 7u : 5u;
    }
    // Listed blocks a socket's maps can take: 127, or 254 on GBBM 2.2 pages above 512 words
    // (the four-sector maps).
    std::uint32_t MapLimit() const;

    // ---- members ----
    std::uint32_t m_usRBAStartNo = 0;
    std::uint32_t m_usRBABlkAmount = 0;
    std::uint32_t m_usUBAStartNo = 0;
    std::uint32_t m_usUBABlkAmount = 0;
    std::uint32_t m_UnlockedAreaStartBlk = 0;
    std::uint32_t m_unlocked_start = 0;
    std::uint32_t m_LPCB_Location = 0;
    std::uint32_t m_first_blank_blk[MAX_SOCKET_NUM] = {};
    std::uint32_t m_second_blank_blk[MAX_SOCKET_NUM] = {};
    std::uint32_t m_first_UPCB_blk[MAX_SOCKET_NUM] = {};
    std::uint32_t m_second_UPCB_blk[MAX_SOCKET_NUM] = {};
    std::uint32_t m_first_LPCB_blk[MAX_SOCKET_NUM] = {};
    std::uint32_t m_second_LPCB_blk[MAX_SOCKET_NUM] = {};
    std::uint32_t m_page_buf_bytes = 0;
    // Page kind k of socket s (GBBM 2: runtime heap; GBBM 2.2: the host work area).
    std::uint8_t* m_kind[MAX_SOCKET_NUM][kMaxKinds] = {};
    std::uint8_t* m_work[MAX_SOCKET_NUM] = {};  // assembled pages, runtime heap
    std::uint8_t* m_blank = nullptr;            // all 0xFF, main and spare
    std::uint8_t* m_extra = nullptr;            // image pages outside the request's window
    // GBBM 2.2 settings.
    std::uint32_t m_part_count = 0;     // partitions read
    std::uint32_t m_partition_num = 0;  // kPartScan: entries the table lists
    codes::xsr::Partition m_parts[codes::xsr::kMaxPartitions] = {};
    codes::xsr::Partition* m_part_entries = nullptr;  // what the table page is built from
    std::uint32_t m_EPIA_id = 0;
    std::uint32_t m_EPIA_size = 0;
    std::uint8_t m_EPIA_info[512] = {};

protected:
    [[noreturn]] void Fail(Site site, std::uint16_t own_line, std::uint32_t code,
                           const char* msg) const;
    std::uint32_t Setting(const char* name, Site site);
    // Range checks of PageDataGet: -1 for an image block, else d = blk - UBA blocks.
    int PageTarget(std::uint32_t blk, std::uint32_t page);
    // The page size check of PageDataGet's hand-out (256: "Under development.", others not
    // handled by the caller: "Not defined spare area.").
    [[noreturn]] void PageSizeFault();
    void HandKind(DATA_MODE_E& mode, std::uint8_t* data[4], unsigned kind);
    void HandBlank(DATA_MODE_E& mode, std::uint8_t* data[4], DATA_MODE_E as);
    void HandWork(DATA_MODE_E& mode, std::uint8_t* data[4]);
    // The image page of any logical block (inside the window: a pointer into it; else copied
    // through the checked image read into a page of our own).
    std::uint8_t* ImagePage(std::uint32_t blk, std::uint32_t page, ImagePageInfo& ipi);
    // GBBM 2 small pages (both schemes): d = 0 "ULOCKPCH" (pages 0-1), blank (2-3), unlocked
    // map (4 on); d = 1 blank; d = 2 "LOCKPCHD", the image page of blk (2-3), locked map.
    void Gbbm2SmallPage(int d, std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                        std::uint8_t* data[4], ImagePageInfo& ipi);
    // Socket s's work page = base (whole page; null: all 0xFF), then sectors 0-1 and chunks 0-1
    // from the first sector and spare of `kind`, without ECC.
    void AssembleOver(std::uint32_t s, const std::uint8_t* base, unsigned kind);
    // GBBM 2 map page: sectors 0-1 the map's first sector, sectors 2-3 0xFF but for the map
    // header, all four chunks from the map's spare; no ECC.
    void AssembleGbbm2Map(std::uint32_t s, unsigned kind);
    // One half of socket s's work page from sector `sector` of kind `kind` (-1: all 0xFF) with
    // the chunk from kind `chunk_kind` and the sector's inverted ECC.
    void AssembleHalf22(std::uint32_t s, unsigned half, int kind, unsigned sector,
                        int chunk_kind);
    std::uint8_t* KindSpare(std::uint32_t s, unsigned kind) const {
        return m_kind[s][kind] + m_mainarea_sz_bytes;
    }
    bool ExchangeBytes() const;
    bool Small() const { return m_page_size == 512; }
    bool Large() const { return m_page_size == 1024 || m_page_size == 2048; }

    // The management block d of every socket.
    void ManagementTranslate(std::uint32_t d, std::uint32_t phys[4]) const;
    // Physical block x on every socket, or its replacement where the socket lists it.
    void ImageTranslate(std::uint32_t x, std::uint32_t phys[4]);
    // GBBM 2.2 small pages of management block d (2 to 5) as the built kinds are handed out:
    // 8-bit bus as built, 16-bit bus the built sector twice.
    void Small22Page(int d, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4]);
    // m_blk_bad_max = RBA blocks - management blocks; an RBA smaller than those is refused.
    void SetBadMax(std::uint32_t rba);
    void CheckGeometry();
    void InitializePartInfo();
    void AllocateBuffers();
    // Posts format (listed blocks, DUT number) and reports socket s failed; true = stop.
    bool ReportSocket(std::uint32_t s, const char* format);

    const Variant& m_variant;

private:
    void ScanPartitions();
    // "Partition n ID", "... Attribute", "... Start", "... Length" of n = i + 1 into m_parts[i].
    void ReadPartition(std::uint32_t i);
    void ReadEpia();
    void CheckAreas();
    void BuildKind(std::uint32_t s, unsigned kind);
    void SetSpareAreaValues(std::uint8_t* page, std::uint8_t* spare, unsigned kind);
    void SetSpareAreaValuesLargeDW(std::uint8_t* page, std::uint8_t* spare, unsigned kind);
    void FreeBuffers();
    bool m_work_area_kinds = false;
};
