// BadBlockMgr: the interface every bad-block scheme implements, and the scheme registry.
//
// The algorithm never judges bad blocks itself beyond reading the marks: it holds one scheme
// object, chosen by the unique ID in a job setting, and asks it for every decision that depends
// on bad blocks (block mapping, page data, tables, marks, ECC expectations).
//
// Contract every scheme relies on:
// - Socket index s (0..3) is bit s of every socket mask and indexes every per-socket array; users
//   see socket number 4 - s (SocketNumChange(s + 1)).
// - At each power-up the algorithm calls NewDevicesNotify, ReportBadBlock once per bad block in
//   ascending block order, ReportBackBadBlock, PostBadBlockInfo, then BadBlocksReadNotify. The
//   lists then hold the bad blocks of each socket in ascending order until the next power-up.
// - The base PageDataGet treats the image as a plain sequence of pages of m_page_sz_bytes bytes
//   (main then spare), logical block after logical block; image block b is logical block b.
// - Objects live in the scratch heap: built only through the registry (operator new with
//   ALIGNED_BUF) and released with DeleteObj, newest first.
// - Every failure is thrown through the host (FlashProgAPI::ExceptionThrow) and does not return.
// - On-flash multi-byte fields are written and read with the explicit byte-order helpers below
//   (little-endian unless a scheme's format says otherwise), never through struct layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "FlashProgAPI.h"
#include "framework/HostFile.h"

struct ImagePageInfo;

// One listed bad block. aux is 0 as the base writes it; remapping schemes keep the replacement
// block there.
struct BAD_BLK_ENTRY {
    std::uint32_t block;
    std::uint32_t aux;
};

// Detection style a scheme asks for when the job setting "bad block detection" is non-zero.
enum BBMARK_STYLE_E : std::uint32_t {
    BBMARK_DEFAULT = 0,    // the factory mark byte
    BBMARK_PAGECHECK = 1,  // per-page compare driven by BB_Mark* operations
    BBMARK_TABLE = 2,      // a table the scheme reads back through BB_Table* operations
};

class BadBlockMgr {
public:
    static constexpr std::uint32_t MAX_SOCKET_NUM = 4;
    static constexpr int MAX_BB_SCHEMES = 256;

    // The record the algorithm fills and the registry hands to a scheme's Construct.
    struct BB_SCHEME_PARAMS {
        std::uint32_t dev_blks;       // device blocks
        std::uint32_t img_blks;       // image blocks
        std::uint32_t pages_per_blk;  // pages per block
        std::uint32_t blk_bad_max;    // maximum bad blocks per socket
        std::uint32_t page_size;      // main-area bus words per page
        std::uint32_t spare_size;     // spare-area bus words per page
        FlashProgAPI* flashapi_p;     // host interface
        std::uint8_t dev_width;       // bus width in bits (8 or 16)
        std::uint32_t die_dev_start;
        std::uint32_t die_img_start;
        std::uint32_t die_dev_end;
        std::uint32_t die_img_end;
        std::uint32_t whole_dev_size;  // user bytes on the whole device; 0 = single-device check
    };

    // First result of PageDataGet.
    enum DATA_MODE_E : std::uint32_t {
        DATA_COMMON = 0,   // the four pointers are one page for all sockets
        DATA_PER_DUT = 1,  // pointer s is socket s's own page
    };
    // A null data pointer means the page is not programmed on that socket (on every socket in
    // DATA_COMMON).

    enum ALIGNED_BUF_E : std::uint32_t { ALIGNED_BUF = 1 };

    // The questions a registration answers.
    enum BB_SUPPORT_QUERY_E : std::uint32_t {
        BB_QUERY_NAME = 0,       // const char* display name
        BB_QUERY_UNIQUE_ID = 1,  // the ID itself, stored in the pointer-sized answer
        BB_QUERY_FILE_NAME = 2,  // const char* source file name ("..\BBMgr_Skip")
        BB_QUERY_CTOR = 3,       // BB_CTOR_FUNC
    };

    typedef BadBlockMgr* (*BB_CTOR_FUNC)(BB_SCHEME_PARAMS* params);
    // True and *answer written for the four questions; false and nothing stored otherwise.
    typedef bool (*BB_QUERY_FUNC)(BB_SUPPORT_QUERY_E query, void** answer);

    // ---- construction and destruction ----------------------------------------------------

    BadBlockMgr(std::uint32_t dev_blks, std::uint32_t img_blks, std::uint32_t pages_per_blk,
                std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_dev_start,
                std::uint32_t die_img_start, std::uint32_t die_dev_end, std::uint32_t die_img_end,
                std::uint32_t whole_dev_size, std::uint32_t bb_mark_offset);
    // The same from the registry's record: the constructor every frame and scheme forwards to
    // (or inherits), so that the list of fourteen stays here alone.
    explicit BadBlockMgr(const BB_SCHEME_PARAMS& p, std::uint32_t bb_mark_offset = 0);
    BadBlockMgr(const BadBlockMgr&) = delete;
    BadBlockMgr& operator=(const BadBlockMgr&) = delete;

    // Storage from the scratch heap (LM_Phapi::AlignedBufGet); the tag is not examined.
    static void* operator new(std::size_t size, ALIGNED_BUF_E tag);
    // Pops the newest scratch-heap element: used when a constructor throws.
    static void operator delete(void* p, ALIGNED_BUF_E tag);
    // Pops the newest scratch-heap element, as DeleteObj does.
    static void operator delete(void* p);

    // Runs the virtual destructor without releasing storage, then pops the newest scratch-heap
    // element: the scheme must be the newest live element. A null object is ignored.
    static void DeleteObj(BadBlockMgr* obj);

    // The usual body of a scheme's static Construct: storage from the scratch heap, then the
    // class's constructor with the record and any further arguments (a frame's descriptor).
    // Returns null when no storage was handed out; a throwing constructor releases the storage.
    template <class Scheme, class... Extra>
    static BadBlockMgr* ConstructScheme(BB_SCHEME_PARAMS* p, const Extra&... extra);

    // ---- virtual operations, in slot order ----------------------------------------------

    virtual void Initialize();                                                       // 0
    virtual void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) = 0;    // 1
    virtual std::uint32_t NumBlocksProgGet() = 0;                                    // 2
    virtual std::uint32_t NumBlocksReadGet() = 0;                                    // 3
    virtual std::uint32_t NumWordsProgPerPageGet(std::uint32_t blk, std::uint32_t page);  // 4
    virtual std::uint32_t NumWordsReadPerPageGet(std::uint32_t blk, std::uint32_t page);  // 5
    virtual void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                             std::uint8_t* data[4], ImagePageInfo& ipi);             // 6
    virtual void PageDataGetRead(std::uint32_t blk, std::uint32_t page, std::uint8_t*& dst,
                                 ImagePageInfo& ipi);                                // 7
    virtual int ReportBadBlock(std::uint16_t socket_mask, std::uint32_t blk);        // 8
    virtual int ReportBackBadBlock(std::uint8_t* table);                             // 9
    virtual void NewDevicesNotify();                                                 // 10
    virtual bool BadBlocksReadNotify();                                              // 11
    virtual void NewImageDataNotify();                                               // 12
    virtual std::uint32_t GetBadBlockMarkOffset();                                   // 13
    virtual void PostBadBlockInfo();                                                 // 14
    virtual int GetBlocksToMarkBad(int counts[4], std::uint32_t* lists[4], std::uint8_t* page,
                                   int* pages);                                      // 15
    virtual void CleanUpGetBlocksToMarkBad(int counts[4], std::uint32_t* lists[4]);  // 16
    virtual int FillBadBlocksWithZeros();                                            // 17
    virtual int EraseBadBlockBeforeFillWithZeros();                                  // 18
    virtual bool HasSpecialBBmark();                                                 // 19
    virtual std::uint16_t* GetSpecialBBmark();                                       // 20
    virtual std::uint32_t GetNumBlocksPreProg();                                     // 21
    virtual std::uint32_t GetPreProgBlock(std::uint32_t index, std::uint32_t* aux);  // 22
    virtual void BlockNumTranslate_Skip(std::uint32_t blk, std::uint32_t phys[4],
                                        std::uint32_t start);                        // 23
    virtual void BBMgr_SwapEndian(std::uint8_t* src, std::uint32_t len, std::uint8_t* dst,
                                  std::uint8_t width);                               // 24
    virtual bool BBMDisturbBlankCheck();                                             // 25
    // src: n 16-bit words in host order, as the algorithm reads them from the device; dst gets
    // the target's byte image (16-bit: high byte first; 8-bit: the low byte of each word).
    virtual void BBTable_Flexmemcpy(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t n,
                                    std::uint8_t width);                             // 26
    virtual BBMARK_STYLE_E BB_QueryStyle();                                          // 27
    virtual int BB_InitialHandleBBMark();                                            // 28
    virtual int BB_MarkQueryPage(int index, int blk, int& page, std::uint16_t* data,
                                 std::uint16_t* mask);                               // 29
    virtual std::uint16_t BB_MarkAnalyzePageResult(int index, int blk,
                                                   std::uint16_t* result);           // 30
    virtual int BB_MarkGetNumPages(int blk);                                         // 31
    virtual int BB_TableQueryPage(int index, int& blk, int& page);                   // 32
    virtual int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]);           // 33
    virtual int BB_TableGetNumPages();                                               // 34
    virtual int BB_GetBadBlockInfo(std::uint8_t* table);                             // 35
    virtual int GetPIValue(std::uint32_t* value, std::uint32_t word);                // 36
    virtual std::uint8_t QueryExpOnChipECCState(int blk);                            // 37
    virtual bool NeedBBMStyleErase();                                                // 38
    virtual int ErrorBitsAllowedPerPage(int blk);                                    // 39
    virtual int ErrorBitsAllowedPerSector(int blk);                                  // 40
    virtual int TotallyErrorBitsAllowedInBlock(int blk);                             // 41
    virtual ~BadBlockMgr();                                                          // 42

    // ---- helpers for schemes (not virtual) ------------------------------------------------

    // Size of the user's data image (host system parameter 18); throws 41 when it does not fit.
    std::uint32_t UserDataSizeCheck(std::uint32_t max_bytes);
    // Copies socket skt's listed blocks into m_bad_blk_table; returns the count.
    std::uint32_t GetBadBlockTable(std::uint32_t skt, std::uint32_t** table);
    // Posts text to the event log, cut after the last comma of each 85-character window.
    void MgrLogMsg(const char* text, int buf_len);
    // Posts one event-log line formatted as printf does (cut at 199 characters).
    void PostLine(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // 5 - n: called with socket index + 1, gives the socket number users see.
    static std::uint32_t SocketNumChange(std::uint32_t n);
    // Numeric job setting; a missing one throws 553 "Missing parameter: %s" with the caller's
    // line and file. *value is left alone when the setting is missing.
    bool SFValueGetPrivate(const char* name, std::uint32_t* value, std::uint16_t line,
                           const char* file);

    // Memory, one rule: the object lives in the scratch heap (above); what a scheme sizes from
    // the device or keeps for the host's reads (per-block maps and tables, read-back buffers)
    // comes from the host heap through HostBuffer and goes back in the destructor through
    // FreeHostBuffer; pages and lists of a fixed size a scheme builds for itself use new[].
    //
    // Host-heap buffer of `bytes` at buf, left alone when buf is already set (a repeated
    // Initialize keeps it); a refusal throws `code` with msg, naming line and file.
    template <class T>
    void HostBuffer(T*& buf, std::uint32_t bytes, std::uint32_t code, int line, const char* file,
                    const char* msg) {
        if (buf != nullptr) return;
        buf = static_cast<T*>(m_prog_api_p->Malloc(bytes));
        if (buf == nullptr) Throw(code, static_cast<std::uint16_t>(line), file, msg);
    }
    template <class T>
    void FreeHostBuffer(T*& buf) {
        if (buf != nullptr) m_prog_api_p->Free(buf);
        buf = nullptr;
    }

    // Page checks, one place for each bound in use. PageInBlock: a page of the block (what a
    // scheme's own table block accepts). PageInBlockBound: the image path's bound, where page ==
    // pages per block passes and the image-offset check then decides.
    bool PageInBlock(std::uint32_t page) const { return page < m_pages_per_blk; }
    bool PageInBlockBound(std::uint32_t page) const { return page <= m_pages_per_blk; }

    // Throws through the host with this object's FlashProgAPI pointer; never returns.
    [[noreturn]] void Throw(std::uint32_t code, std::uint16_t line, const char* file,
                            const char* msg) const;

    // ---- byte order of on-flash fields ---------------------------------------------------

    static std::uint16_t GetLE16(const std::uint8_t* p) {
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    static std::uint32_t GetLE32(const std::uint8_t* p) {
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    static void PutLE16(std::uint8_t* p, std::uint16_t v) {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
    }
    static void PutLE32(std::uint8_t* p, std::uint32_t v) {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2] = static_cast<std::uint8_t>(v >> 16);
        p[3] = static_cast<std::uint8_t>(v >> 24);
    }
    static std::uint16_t GetBE16(const std::uint8_t* p) {
        return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    }
    static std::uint32_t GetBE32(const std::uint8_t* p) {
        return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
               (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
    }
    static void PutBE16(std::uint8_t* p, std::uint16_t v) {
        p[0] = static_cast<std::uint8_t>(v >> 8);
        p[1] = static_cast<std::uint8_t>(v);
    }
    static void PutBE32(std::uint8_t* p, std::uint32_t v) {
        p[0] = static_cast<std::uint8_t>(v >> 24);
        p[1] = static_cast<std::uint8_t>(v >> 16);
        p[2] = static_cast<std::uint8_t>(v >> 8);
        p[3] = static_cast<std::uint8_t>(v);
    }

    // ---- registry (filled by static initialisation, read-only afterwards) ----------------

    // Appends a registration; returns the new count, or -1 (with a debug line) when full.
    static int AddBBScheme(BB_QUERY_FUNC query);
    // Builds the scheme whose unique ID is the value of the setting (null name: "Bad block
    // handling type"); posts "Bad blocking scheme = <name>". Throws 553 on any failure.
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, const char* setting_name);
    // Writes the registry to the debug channel; returns the number of entries.
    static int GetAllBBSchemes();
    // The first registration with this unique ID.
    static bool GetBBSchemeCallBack(int id, BB_QUERY_FUNC* query);
    static bool BBSchemeGetName(BB_QUERY_FUNC query, const char** name);
    static bool BBSchemeContruct(BB_QUERY_FUNC query, BB_SCHEME_PARAMS* params,
                                 BadBlockMgr** obj);
    // What a registration's QueryBBScheme answers (see BBM_REGISTER_SCHEME).
    static bool AnswerQuery(BB_SUPPORT_QUERY_E query, void** answer, const char* name,
                            std::uint32_t unique_id, const char* file_name, BB_CTOR_FUNC ctor);

    static BB_QUERY_FUNC BBQ_Ptrs[MAX_BB_SCHEMES];
    static int iNumBBQEntries;

    // Setting names.
    static const char* const m_spec_func_RBA_start;             // "RBA area: Start block"
    static const char* const m_spec_func_RBA_size;              // "RBA area: Number of blocks"
    static const char* const m_spec_func_UBA_start;             // "UBA area: Start block"
    static const char* const m_spec_func_BB_type;               // "Bad block handling type"
    static const char* const m_spec_func_spare_area_type;       // "Spare area"
    static const char* const m_spec_func_needed_good_blk_start; // "Required good block area: Start block"
    static const char* const m_spec_func_needed_good_blk_size;  // "Required good block area: Number of blocks"
    static const char* const ErrMsgQueryBBScheme;               // "Error querying BadBlocking Scheme"
    static const char* const ErrMsgConBBScheme;                 // "Error constructing BadBlocking Scheme"

    // ---- members, in this order ----------------------------------------------------------
    // Public so that composite schemes can read the members of their sub-schemes.

    std::uint32_t m_dev_blocks;
    std::uint32_t m_img_blocks;
    std::uint32_t m_die_dev_start;
    std::uint32_t m_die_img_start;
    std::uint32_t m_whole_dev_size;
    std::uint32_t m_die_dev_end;
    std::uint32_t m_die_img_end;
    std::uint32_t m_pages_per_blk;
    std::uint32_t m_page_size;           // main-area bus words per page
    std::uint32_t m_mainarea_sz_words;   // the same value
    std::uint32_t m_spare_sz_words;
    std::uint32_t m_page_sz_words;       // main + spare words
    std::uint32_t m_mainarea_sz_bytes;
    std::uint32_t m_spare_sz_bytes;
    std::uint32_t m_page_buf_sz_bytes;   // page bytes including spare (size of page buffers)
    std::uint32_t m_page_sz_bytes;       // the same value: the stride of one page in the image
    std::uint32_t m_dev_word_size;       // bytes per bus word (1 or 2)
    std::uint32_t m_dev_width;           // bus width in bits (8 or 16)
    std::uint32_t m_prog_spare;          // non-zero: spare area programmed with the main area
    std::uint32_t m_blk_bad_max;         // maximum bad blocks per socket; sizes the lists
    std::uint32_t m_needed_good_blk_start;
    std::uint32_t m_needed_good_blk_size;  // 0: no required good block area
    std::uint8_t m_initialized;
    FlashProgAPI* m_prog_api_p;
    BAD_BLK_ENTRY* m_bad_blk_list[MAX_SOCKET_NUM];  // m_blk_bad_max + 1 entries each
    std::uint32_t* m_bad_blk_table;                 // m_blk_bad_max + 1 words (GetBadBlockTable)
    std::uint32_t m_bad_blk_listed[MAX_SOCKET_NUM]; // entries stored per socket
    std::uint32_t m_bad_blk_found[MAX_SOCKET_NUM];  // reported per socket, also beyond the list
    std::uint32_t m_bb_mark_offset;                 // 0 = the algorithm's own offset
    std::uint32_t m_post_count;                     // PostBadBlockInfo calls since Initialize

protected:
    // The skip translation on the current lists, without a range check: per socket, logical
    // block blk lands on the (blk - start)-th block at or after start that is not listed;
    // blocks below start map to themselves.
    void SkipTranslate(std::uint32_t blk, std::uint32_t phys[4], std::uint32_t start) const;
    // The judgement of the base BadBlocksReadNotify; with block0_fails false a bad block 0 is
    // no reason to fail a socket.
    bool JudgeBadBlocks(bool block0_fails);
    // Image bytes from offset (every page counted with its spare area) copied by the host's
    // ImageBufGet into buf; returns the pointer the host leaves there. Any answer below `bytes`
    // throws 40 without a message, with the caller's line and file: a short copy would
    // program a partly stale page.
    std::uint8_t* ImageRead(std::uint32_t offset, std::uint8_t* buf, std::uint32_t bytes,
                            std::uint16_t line, const char* file) const;

private:
    void FreeLists();
};

// The core's module-wide 100-byte line buffer, owned by no object: the i.MX NFC image-table
// scheme formats its event-log lines in it.
extern char buf0[100];

// Throws from a member with the caller's line and source file, in the "..\Name" form. A frame's
// own throws name its registration's file instead (see bbm/frames/).
#define BB_THROW(code, msg) Throw((code), static_cast<std::uint16_t>(__LINE__), HOST_FILE, (msg))

typedef BadBlockMgr::BB_QUERY_FUNC BB_QUERY_FUNC;
typedef BadBlockMgr::BB_CTOR_FUNC BB_CTOR_FUNC;

template <class Scheme, class... Extra>
BadBlockMgr* BadBlockMgr::ConstructScheme(BB_SCHEME_PARAMS* p, const Extra&... extra) {
    void* mem = BadBlockMgr::operator new(sizeof(Scheme), ALIGNED_BUF);
    if (mem == nullptr) return nullptr;
    Scheme* obj;
    try {
        obj = ::new (mem) Scheme(*p, extra...);
    } catch (...) {
        BadBlockMgr::operator delete(mem, ALIGNED_BUF);
        throw;
    }
    return obj;
}

// One registration per scheme source file, at namespace scope:
//   BBM_REGISTER_SCHEME(1, "Skip Bad Blocks", "..\\BBMgr_Skip", &BBMgr_Skip::Construct)
// An alias registration names another class's Construct. The unique ID never reaches the object.
#define BBM_REGISTER_SCHEME(unique_id, display_name, file_name, ctor_func)                     \
    namespace {                                                                                \
    const char* const _BBSchemeName = display_name;                                            \
    const char* const _BBFileName = file_name;                                                 \
    const std::uint32_t _BBUniqueID = unique_id;                                               \
    const BadBlockMgr::BB_CTOR_FUNC _fpBBSchemeCtr = ctor_func;                                \
    bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E query, void** answer) {                 \
        return BadBlockMgr::AnswerQuery(query, answer, _BBSchemeName, _BBUniqueID, _BBFileName, \
                                        _fpBBSchemeCtr);                                       \
    }                                                                                          \
    [[maybe_unused]] const int _BBDummy = BadBlockMgr::AddBBScheme(&QueryBBScheme);            \
    }
