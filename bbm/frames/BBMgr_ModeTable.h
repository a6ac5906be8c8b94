// What "Techsonic Mode4 style" (BBMgr_MODE4) and "Techsonic Mode5 style" (BBMgr_MODE5) share:
// the image is skipped as "Skip Bad Blocks" places it, but from the second good block on, and
// the first good block receives an extra logical block, the last one of the scheme's count,
// whose every page is the socket's bad-block table page. The job setting "device blocks offset"
// moves the image further up instead; no table is written then.
//
// Table page (one per socket, rebuilt at every power-up), byte offsets:
//   0-12  header text, 13 ASCII characters, no terminator
//   13    0x00
//   14-15 0xFF 0xFF
//   16..  count = listed bad blocks + 1 (Mode4: one byte then 00 00; Mode5: 16-bit little-endian
//         then 00 00)
//   then  one 16-bit little-endian entry per listed bad block (the low 16 bits of its number),
//         in list order; 0xFF to the end of the page, spare area included.
#pragma once

#include <cstddef>

#include "bbm/BBMgr_Skip.h"

class BBMgr_ModeTable : public BBMgr_Skip {
public:
    enum class Count : std::uint8_t { OneByte, TwoBytes };  // Mode4, Mode5
    struct Layout {
        const char* header;       // 13 characters
        Count count;              // width of the entry count
        const char* offset_name;  // the class's "device blocks offset" setting name
    };
    // A layout whose header is not 13 characters or that names no setting does not build
    // (each class static_asserts it).
    static constexpr bool Check(const Layout& l) {
        if (l.header == nullptr || l.offset_name == nullptr) return false;
        std::size_t n = 0;
        while (l.header[n] != '\0') ++n;
        return n == 13;
    }

    using BBMgr_Skip::BBMgr_Skip;
    // The scheme's table header, count width and setting name.
    virtual const Layout& TableLayout() const = 0;

    // Base Initialize, the table-page buffers (kept across a repeated Initialize), then the
    // offset from "device blocks offset" (left as it is when the setting is missing).
    void Initialize() override;
    // The table block (the last logical block, offset 0) lies on the first good block; every
    // other logical block b on the good block at skip position b + offset + 1.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    using BBMgr_Skip::BlockNumTranslate;
    // min(image blocks, cap): the table block is never read.
    std::uint32_t NumBlocksReadGet() override;
    // The table block answers each socket's table page (DATA_PER_DUT) on every page; other
    // blocks are image data. Block above the count or page above the block's pages: 40.
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    // The base judgement; when the host let power-up go on, every socket's table page is built
    // (active or not). A table longer than the page throws 553.
    bool BadBlocksReadNotify() override;
    ~BBMgr_ModeTable() override;

    // Bytes of a table holding n entries.
    std::uint32_t TableBytes(std::uint32_t n) const {
        return (TableLayout().count == Count::TwoBytes ? 20u : 19u) + 2u * n;
    }

    std::uint8_t* m_table_page[MAX_SOCKET_NUM] = {};  // m_page_sz_bytes each, runtime heap
    std::uint32_t m_dev_blocks_offset = 0;

protected:
    // D - offset - B, unsigned.
    std::uint32_t Cap() const { return m_dev_blocks - m_dev_blocks_offset - m_blk_bad_max; }
    // min(image blocks, cap): the image blocks that are placed.
    std::uint32_t ImageBlocksPlaced() const {
        const std::uint32_t cap = Cap();
        return m_img_blocks < cap ? m_img_blocks : cap;
    }
    bool IsTableBlock(std::uint32_t blk) {
        return m_dev_blocks_offset == 0 && blk == NumBlocksProgGet() - 1u;
    }

private:
    void BuildTable(std::uint32_t s);
};
