// The partition body: partitions taken from job settings ("QMP Partition n Start" and the like),
// each skip-mapped on every socket from its own first block, and the program-list rule that
// leaves only the partitions' image data (Start .. Start + Length - 1) to be programmed.
//
// The pieces here take the partition list as an argument, so that frames and schemes on other
// bases (the SG table frame, skip schemes with a partition list) use the same rule.
#pragma once

#include <cstdint>

#include "FlashProgAPI.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/SpecialBBmark.h"
#include "bbm/frames/QualcommBase.h"

namespace partition {

constexpr std::uint32_t kUnused = 0xFFFFFFFFu;  // a Start of all ones: partition not used

struct Partition {
    std::uint32_t start;      // kUnused: not used
    std::uint32_t end;        // inclusive
    std::uint32_t length;     // image blocks
    std::uint32_t size;       // end - start + 1 (modulo 2^32)
    std::uint32_t attribute;  // kept, no effect
};

inline bool IsUsed(const Partition& p) { return p.start != kUnused; }

// How a scheme edits the program list around the gap rule.
struct GapEdits {
    enum class Update : std::uint8_t {
        EachIndex,  // BlockEnableUpdate after every partition index, used or not
        Once,       // one BlockEnableUpdate after the last edit
    };
    // A used last partition (index count - 1) also drops the device's tail behind its data.
    bool tail_behind_last_index;
    Update update;
};

// Gap rule: walking the partition indexes from the last down, disables in the program list
// (highest block first) the blocks below each used partition's Start down to the previous used
// partition's data end (block 0 below the first used one), and behind the last used partition's
// data the device's tail. Unused partitions between used ones end nothing, so exactly the used
// partitions' data stay enabled; a data end past the next Start or past the device disables
// nothing there. gaps, when given, gets per index the blocks disabled below it (the tail counted
// at the index behind the last used partition). The erase list is not touched.
void DisableGaps(FlashProgAPI& host, const Partition* parts, std::uint32_t count,
                 std::uint32_t dev_blocks, const GapEdits& edits, std::uint32_t* gaps = nullptr);

// Whether the used partitions' data lie in ascending order inside the device.
struct DataOrder {
    enum Fault : std::uint8_t {
        None,
        Overlap,     // a used partition starts below the previous used one's Start + Length
        PastDevice,  // Start + Length lies beyond the device
    };
    Fault fault;
    std::uint32_t index;  // the partition index at fault
};
DataOrder CheckDataOrder(const Partition* parts, std::uint32_t count, std::uint32_t dev_blocks);

// The all-off-then-on list: every block of the device out of the program list, then each used
// partition's data back in. Stops at the first used partition whose Start lies beyond the device
// (negative as a signed value included) or whose data end past it, and names it.
struct DataCheck {
    enum Fault : std::uint8_t { None, StartInvalid, LengthInvalid };
    Fault fault;
    std::uint32_t index;
};
DataCheck EnableOnlyData(FlashProgAPI& host, const Partition* parts, std::uint32_t count,
                         std::uint32_t dev_blocks);

// A family of partition settings: printf formats with one %d, the partition number from
// `first` ("QMP Partition %d Start"); attribute null when the family has none.
struct SettingNames {
    const char* start;
    const char* end;
    const char* length;
    const char* attribute;
    int first = 1;  // the number of the first partition in the names (the v2.1 family counts from 0)
};
// "QMP Partition %d Start", "... End", "... Length".
inline constexpr SettingNames kQmpNames = {"QMP Partition %d Start", "QMP Partition %d End",
                                           "QMP Partition %d Length", nullptr};
// The lines a missing setting's throw names, per kind.
struct SettingLines {
    std::uint16_t start, end, length, attribute;
};
// Reads partitions first .. first + count - 1, each Start, End, Length (and Attribute) in turn, all required
// (553 "Missing parameter: %s" naming file and the kind's line); size = End - Start + 1. Stops
// after the first partition whose End is not all ones and lies beyond last_end, and returns its
// index; count when every End passed.
std::uint32_t ReadPartitions(BadBlockMgr& m, const SettingNames& names, const SettingLines& lines,
                             const char* file, std::uint32_t last_end, Partition* parts,
                             std::uint32_t count);

// Listed blocks b with start <= b <= end.
std::uint32_t CountBad(const BAD_BLK_ENTRY* list, std::uint32_t listed, std::uint32_t start,
                       std::uint32_t end);

// Socket s's check of used partition n before its walk: the listed bad blocks inside
// [Start, End] go to *bad; more of them than Size - Length (signed, so that a Length above the
// Size, or an End below Start, counts as short) posts the shortage line (a format of the partition index and the socket
// number users see) and fails the socket as a READ failure, and the mapping goes on. An End at
// or past the device or a negative Start throws code 32 with the lines given. Returns whether
// the partition can be walked.
struct CheckLines {
    std::uint16_t end, start;
};
// most_bad: a cap of the partition's own (an attribute setting); more bad blocks than that are
// short as well.
bool CheckPartition(BadBlockMgr& m, std::uint32_t s, std::uint32_t n, const Partition& p,
                    const char* shortage, const CheckLines& lines, const char* file,
                    std::uint32_t* bad, std::uint32_t most_bad = 0xFFFFFFFFu);
// The same over a list of the caller's (bad blocks in another numbering); a null shortage line
// makes no shortage report.
bool CheckPartition(BadBlockMgr& m, std::uint32_t s, std::uint32_t n, const Partition& p,
                    const char* shortage, const CheckLines& lines, const char* file,
                    std::uint32_t* bad, const BAD_BLK_ENTRY* list, std::uint32_t listed,
                    std::uint32_t most_bad = 0xFFFFFFFFu);

// One partition's walk on one socket: logical blocks onto the good blocks of [first, last],
// never past them, so a partition short of good blocks leaves its last logical blocks (its
// first ones when walking down) without a block.
struct Walk {
    enum class Mode : std::uint8_t {
        Skip,     // logical + i onto the (i+1)-th good block from the walk's start
        InPlace,  // logical + i onto first + i when good, else no block (a hole)
        Pairs,    // two logical blocks onto each pair (first + 2k, first + 2k + 1) good in both
        PairsInPlace,  // logical + 2k, + 2k + 1 onto first + 2k, + 2k + 1 when both good, else
                       // neither gets a block
    };
    Mode mode;
    bool downward;            // from last down: the last logical block onto the highest good one
    std::uint32_t first;      // physical cursor's range, inclusive, in walk space
    std::uint32_t last;
    std::uint32_t logical;    // first logical block
    std::uint32_t blocks;     // logical blocks to place
    // Walk space to device block; null: the same. The bad list is given in walk space.
    std::uint32_t (*to_device)(std::uint32_t block, const void* ctx);
    const void* ctx;
};
// The usual walk of a partition: Skip upward over Start .. End for its End - Start + 1 blocks.
inline Walk SkipWalk(const Partition& p) {
    return {Walk::Mode::Skip, false, p.start, p.end, p.start, p.size, nullptr, nullptr};
}
// Writes map[logical] = device block for each block placed (logical blocks at or beyond
// map_blocks are passed over) and returns how many got a block. The list is ascending.
// after, when given, gets the physical position (walk space) behind the last block placed of an
// upward walk, first when none was placed: where a following walk goes on.
std::uint32_t WalkPartition(const BAD_BLK_ENTRY* list, std::uint32_t listed, const Walk& w,
                            std::uint32_t* map, std::uint32_t map_blocks,
                            std::uint32_t* after = nullptr);

// The shortage of partition n on socket s: the line (a format of the partition index and the
// socket number users see) to the event log, then socket s failed as a READ failure. Returns the
// host's answer.
bool ReportShortage(BadBlockMgr& m, std::uint32_t s, std::uint32_t n, const char* shortage);

// The null-page rule: a socket in the job whose map (maps[s], when present) has no block for blk
// gets a null pointer in DATA_PER_DUT, so it leaves the page out.
void DropUnmapped(std::uint32_t* const maps[4], std::uint32_t blk,
                  BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4]);

// Schemes whose two table copies are logical blocks dev-1 and dev-2 and hold only page 0: for
// another page of those blocks every pointer is nulled (DATA_COMMON: no socket programs or
// verifies it) and the answer is Dropped; for their page 0 the mode becomes DATA_PER_DUT and the
// answer is PageZero, the caller putting its pages in; any other block: Image, nothing changed.
enum class TopTablePage : std::uint8_t { Image, Dropped, PageZero };
TopTablePage TopTableBlockPage(std::uint32_t blk, std::uint32_t page, std::uint32_t dev_blocks,
                               BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4]);

}  // namespace partition

// ---- the frame -------------------------------------------------------------------------------

// The partition scheme of the Qualcomm family as one class that a registration configures with
// a descriptor: the setting family and count, the program-list rule, the page-size check, the
// special bad-block-mark descriptor, its HasSpecialBBmark answer and the shortage line. Later
// partition schemes derive from it and replace the hooks (settings, list edits, a partition's
// walk) instead of copying the body.
//
// Initialize reads the partitions (all settings required), refuses an End past the device and,
// when the descriptor asks, data out of order (a used partition starting below the previous
// used one's Start + Length, or data past the device); edits the program list; takes the four
// maps once and builds the descriptor once. Each power-up maps every socket from scratch: per
// used partition the walk of WalkOf (Skip over Start .. End), which never passes End, so a
// socket short of good blocks keeps its report and its last image blocks get no block; such a
// block gets a null page on the sockets in the job.
//
// Mark descriptor: one 16-bit code per spare-area byte position (bus word per entry), 0 not
// compared, 1 the whole word, 3 the low byte, 5 the high byte, 15 the end.
class BBMgr_PartitionBody : public BBMgr_Qualcomm {
public:
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

    // A fixed descriptor's codes on one bus width, and where its end code stands.
    struct MarkCodes {
        BBMarkCodes codes;
        std::uint16_t end;
    };
    struct Descriptor {
        enum class Kind : std::uint8_t {
            None,      // no descriptor
            Settings,  // "Special BB Mark Valid", "Bad Block Marker Offset", "Bad Block Mark Masks"
            Fixed,     // the columns below, no setting read
            // "BB Mark position" P, by default 5 on an 8-bit bus with a 512-byte main area, else
            // 0: on an 8-bit bus that default and P compare the low byte, on a 16-bit bus entry
            // 0 and P / 2 (P with position_in_words) the whole word. A position on or past the
            // end code is refused.
            Position,
        };
        enum class Entries : std::uint8_t {
            SpareBytes,  // the spare area in bytes
            Count,       // `count`
            ByMainArea,  // 16 / 64 / 224 for 512 / 2048 / 4096-byte main areas, else spare bytes
        };
        Kind kind;
        Entries entries;      // Settings: the entry count E
        std::uint16_t count;  // Entries::Count, and the buffer of a Fixed descriptor
        MarkCodes narrow;     // Fixed: 8-bit bus
        MarkCodes wide;       // Fixed: 16-bit bus
        bool position_in_words = false;  // Position: P counts bus words on a 16-bit bus
    };
    enum class Special : std::uint8_t {
        Always,         // HasSpecialBBmark 1
        Never,          // 0
        AboveSmallPage,  // 1 when the main area is above 512 bus words
        UpToSmallPage    // 1 when the main area is at most 512 bus words
    };
    enum class List : std::uint8_t {
        Gaps,      // the gap rule (partition::DisableGaps)
        DataOnly,  // every block off, then the data on (partition::EnableOnlyData), one update
    };
    struct Variant {
        const char* class_name;  // "<class>: dtor\n"
        const char* file;        // "..\Name", named by the frame's throws
        partition::SettingNames names;
        std::uint32_t partitions;
        List list;
        partition::GapEdits gaps;  // List::Gaps
        bool page_size_check;      // main area 512, 2048, 4096 or 8192 bytes
        bool refuse_data_overlap;  // 553 for data out of order (partition::CheckDataOrder)
        Descriptor descriptor;
        Special special;
        const char* shortage;  // "Not enough blocks in partition %d on SKT %d \n"
    };

    BBMgr_PartitionBody(const BB_SCHEME_PARAMS& p, const Variant& variant);
    template <const Variant& V>
    static BadBlockMgr* ConstructWith(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_PartitionBody>(params, V);
    }
    ~BBMgr_PartitionBody() override;

    void Initialize() override;
    // phys[s] = socket s's map entry; kNoBlock: no block there. 40 at or past the device.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    using BBMgr_Skip::BlockNumTranslate;
    std::uint32_t NumBlocksProgGet() override;  // the whole device
    // The image's page; a socket in the job without a block for blk gets a null pointer.
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    std::uint16_t* GetSpecialBBmark() override;

    std::uint32_t PartitionCount() const { return m_count; }
    bool IsPartitionUsed(std::uint32_t n) const { return partition::IsUsed(m_part[n]); }
    const partition::Partition& PartitionAt(std::uint32_t n) const { return m_part[n]; }
    // Listed bad blocks of socket s inside partition n at the last mapping.
    std::uint32_t BadBlocksIn(std::uint32_t s, std::uint32_t n) const {
        return m_bad_in_part[s * m_count + n];
    }
    // Blocks the gap rule took out of the program list for index n.
    std::uint32_t GapBlocks(std::uint32_t n) const { return m_gap_blks[n]; }
    // Entries of the descriptor built (0: none).
    std::uint32_t MarkEntries() const { return m_mark_entries; }

protected:
    const Variant& variant() const { return m_variant; }
    [[noreturn]] void Fail(std::uint32_t code, std::uint16_t line, const char* msg) const;
    // Partitions the object holds; the arrays are taken again when it changes.
    virtual std::uint32_t PartitionsWanted() { return m_variant.partitions; }
    // Reads and checks the partition settings.
    virtual void ReadSettings();
    // The program-list edits of Initialize.
    virtual void EditProgramList();
    // The walk of used partition n.
    virtual partition::Walk WalkOf(std::uint32_t n) const { return partition::SkipWalk(m_part[n]); }
    // The shortage line of used partition n (the Variant's); null: no shortage report.
    virtual const char* ShortageLine(std::uint32_t) const { return m_variant.shortage; }
    // Socket s's bad blocks as its partitions are counted and walked (in walk space): the
    // socket's list unless a layer numbers them otherwise.
    struct BadList {
        const BAD_BLK_ENTRY* list;
        std::uint32_t listed;
    };
    virtual BadList BadListOf(std::uint32_t s) const { return {m_bad_blk_list[s], m_bad_blk_listed[s]}; }
    // Every socket's map from scratch (MapSocket for each).
    void MapBlocks();
    // Socket s's map: every entry kNoBlock, then MapPartition for each used partition in turn
    // (later partitions overwrite earlier ones where their ranges overlap).
    virtual void MapSocket(std::uint32_t s);
    // Socket s's map all kNoBlock and its partitions' bad counts 0; false when it has no map.
    bool ClearSocketMap(std::uint32_t s);
    // Used partition n on socket s: the shortage and range checks, then the walk over the
    // socket's list. False when the partition could not be walked.
    virtual bool MapPartition(std::uint32_t s, std::uint32_t n);
    // The descriptor of Initialize's first run (the Variant's); a layer with another rule
    // replaces it and keeps m_pSpecialBBmark and m_mark_entries.
    virtual void BuildDescriptor();

    std::uint32_t m_count;               // partitions held
    partition::Partition* m_part;        // m_count entries (host heap)
    std::uint32_t* m_bad_in_part;        // 4 x m_count (host heap)
    std::uint32_t* m_gap_blks;           // m_count (host heap)
    std::uint16_t* m_pSpecialBBmark;     // host heap; built by the first Initialize
    std::uint32_t m_mark_entries;
    std::uint32_t* m_pBlockMap[MAX_SOCKET_NUM];  // m_dev_blocks entries each (host heap)

private:
    void TakeArrays(std::uint32_t count);
    std::uint32_t DescriptorEntries() const;

    Variant m_variant;
};
