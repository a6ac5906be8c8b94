// BadBlockMgr: the per-socket bad-block lists, their event-log report and power-up judgement,
// the skip translation, and the small services schemes share (settings, socket numbers,
// long event-log lines, image size, byte order and word width).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bbm/BadBlockMgr.h"
#include "framework/LM_Phapi.h"

namespace {

// Longest event-log line the host shows.
constexpr std::size_t kEvtLineMax = 85;

}  // namespace

// Bit s of socket_mask selects socket s, so one call can enter the same block for several sockets.
// Duplicates are not filtered, while SkipTranslate counts each entry, so a block is to be reported
// once per socket.
int BadBlockMgr::ReportBadBlock(std::uint16_t socket_mask, std::uint32_t blk) {
    if (m_initialized == 0) BB_THROW(EXC_ASSERT, "not intialized");
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((socket_mask & (1u << s)) == 0) continue;
        // One entry beyond the maximum is kept, so that "too many" can be told apart.
        if (m_bad_blk_listed[s] <= m_blk_bad_max) {
            // With m_blk_bad_max = 20 the index runs from 0 to 20: after 25 reports 21 blocks are
            // listed and 25 are found. JudgeBadBlocks takes the 21st entry as the sign of too
            // many.
            m_bad_blk_list[s][m_bad_blk_listed[s]].block = blk;
            ++m_bad_blk_listed[s];
        }
        ++m_bad_blk_found[s];
    }
    return 0;
}

int BadBlockMgr::ReportBackBadBlock(std::uint8_t*) { return 0; }

void BadBlockMgr::NewDevicesNotify() {
    if (m_initialized == 0) BB_THROW(EXC_ASSERT, "not intialized");
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memset(m_bad_blk_list[s], 0, sizeof(BAD_BLK_ENTRY) * (m_blk_bad_max + 1u));
        m_bad_blk_listed[s] = 0;
        m_bad_blk_found[s] = 0;
    }
}

void BadBlockMgr::PostBadBlockInfo() {
    ++m_post_count;
    std::uint32_t longest = 0;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if (m_bad_blk_listed[s] > longest) longest = m_bad_blk_listed[s];
    // The longest list of all sockets sets one length for every line. Three entries give 8 * 3 +
    // 60 = 84, and the lines are posted directly; four give 92, above kEvtLineMax, and the lines
    // go through MgrLogMsg, which still posts a short one whole.
    const std::size_t buf_len = 8u * longest + 60u;
    const std::uint8_t active = ActiveDUTMaskGet();

    char piece[48];
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::snprintf(piece, sizeof piece, "Skt%d bad blocks= ",
                      static_cast<int>(SocketNumChange(s + 1)));
        std::string line(piece);
        if ((active & (1u << s)) != 0) {
            std::snprintf(piece, sizeof piece, "<%2d>", static_cast<int>(m_bad_blk_found[s]));
            line += piece;
            if (m_bad_blk_found[s] > m_bad_blk_listed[s]) {
                std::snprintf(piece, sizeof piece, " found(only %2d listed)",
                              static_cast<int>(m_bad_blk_listed[s]));
                line += piece;
            }
        } else {
            line += "<disabled> ";
        }
        // The lists are shown for inactive sockets too.
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            // Leaves six characters plus the terminator for the next entry. A failure ends the
            // whole report, so the remaining sockets get no line.
            if (!(line.size() + 6u < buf_len)) {
                ExcErrorMsg(EXC_ASSERT, static_cast<std::uint16_t>(__LINE__), HOST_FILE,
                            "assert failed: strlen(msg)+6 < buf_len");
                return;
            }
            std::snprintf(piece, sizeof piece, " %d,",
                          static_cast<int>(m_bad_blk_list[s][i].block));
            line += piece;
        }
        if (buf_len > kEvtLineMax) {
            // The line is built in a string, so it can exceed the nominal buffer only by its
            // last entry; hand over the larger length so that nothing is cut.
            const std::size_t len = line.size() + 1u > buf_len ? line.size() + 1u : buf_len;
            MgrLogMsg(line.c_str(), static_cast<int>(len));
        } else {
            m_prog_api_p->EvtLogPost(line.c_str());
        }
    }
}

bool BadBlockMgr::BadBlocksReadNotify() { return JudgeBadBlocks(true); }

// Finds at most one reason per socket, posts it and reports the socket as failed. The loop runs on
// after a refusal, so all sockets are judged; the result is true if SktFailReport returned false
// for at least one of them.
bool BadBlockMgr::JudgeBadBlocks(bool block0_fails) {
    bool stop = false;
    char msg[96];
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const int label = static_cast<int>(SocketNumChange(s + 1));
        const std::uint32_t listed = m_bad_blk_listed[s];
        msg[0] = '\0';
        if (listed > m_blk_bad_max) {
            std::snprintf(msg, sizeof msg, "To many bad blocks on Skt%d, need:%d blocks", label,
                          static_cast<int>(listed + 1u));
            // The extra entry has served its purpose and is dropped, so later readers of the list
            // see at most m_blk_bad_max blocks. A second judgement of the same lists would no
            // longer find too many.
            m_bad_blk_listed[s] = m_blk_bad_max;
        } else {
            for (std::uint32_t i = 0; i < listed; ++i) {
                const std::uint32_t blk = m_bad_blk_list[s][i].block;
                // With block0_fails false, block 0 is passed over before the area test, so it does
                // not fail the socket even if the required area starts at 0.
                if (blk == 0 && !block0_fails) continue;
                if (blk == 0) {
                    std::snprintf(msg, sizeof msg, "Block 0 is bad on Skt%d", label);
                    break;
                }
                if (blk >= m_needed_good_blk_start &&
                    blk < m_needed_good_blk_start + m_needed_good_blk_size) {
                    std::snprintf(msg, sizeof msg,
                                  "Bad block in Required good block area on Skt%d", label);
                    break;
                }
            }
        }
        if (msg[0] == '\0') continue;
        m_prog_api_p->EvtLogPost(msg);
        if (!m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s),
                                         0, 1))
            stop = true;
    }
    return stop;
}

// Copies one socket's list into a table shared by all sockets, so the next call overwrites what an
// earlier caller still points to. The zeros after the last entry are filler and look like block 0;
// only the returned count tells where the list ends. On a failed argument test the count is 0 and
// *table is not written.
std::uint32_t BadBlockMgr::GetBadBlockTable(std::uint32_t skt, std::uint32_t** table) {
    if (table == nullptr) {
        ExcErrorMsg(EXC_ASSERT, static_cast<std::uint16_t>(__LINE__), HOST_FILE,
                    "assert failed: pBBTable != NULL");
        return 0;
    }
    if (skt >= MAX_SOCKET_NUM) {
        ExcErrorMsg(EXC_ASSERT, static_cast<std::uint16_t>(__LINE__), HOST_FILE,
                    "assert failed: nDUT < MAX_SOCKET_NUM");
        return 0;
    }
    // The list may hold m_blk_bad_max + 1 entries until JudgeBadBlocks trims it, so the table
    // needs room for that many.
    std::memset(m_bad_blk_table, 0, sizeof(std::uint32_t) * (m_blk_bad_max + 1u));
    for (std::uint32_t i = 0; i < m_bad_blk_listed[skt]; ++i)
        m_bad_blk_table[i] = m_bad_blk_list[skt][i].block;
    *table = m_bad_blk_table;
    return m_bad_blk_listed[skt];
}

void BadBlockMgr::PostLine(const char* format, ...) const {
    char line[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    m_prog_api_p->EvtLogPost(line);
}

// Posts a long text in pieces of at most kEvtLineMax characters. With a buf_len of zero or less
// the length is not measured and the text is posted as it is.
void BadBlockMgr::MgrLogMsg(const char* text, int buf_len) {
    std::size_t n = 0;
    if (buf_len > 0) {
        const void* end = std::memchr(text, '\0', static_cast<std::size_t>(buf_len));
        n = end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - text)
                           : static_cast<std::size_t>(buf_len);
    }
    if (buf_len <= 0 || text[0] == '\0' || n <= kEvtLineMax) {
        m_prog_api_p->EvtLogPost(text);
        return;
    }
    char piece[kEvtLineMax + 1];
    std::size_t i = 0;
    while (i < n) {
        std::size_t len;
        if (n - i <= kEvtLineMax) {
            len = n - i;
        } else {
            // The piece ends at the last comma of the window; with none, after one character.
            std::size_t p = i + kEvtLineMax - 1u;
            while (p > i && text[p] != ',') --p;
            // The comma stays with its piece: from i = 0 with the last comma at 80, 81 characters
            // go out and the next piece starts at 81. The length is at least 1, so the loop ends.
            len = p - i + 1u;
        }
        std::memcpy(piece, text + i, len);
        piece[len] = '\0';
        m_prog_api_p->EvtLogPost(piece);
        i += len;
    }
}

// Mirrors the socket numbers 1 to 4 into 4 to 1; callers pass the index plus one, so index 0 is
// shown as 4.
std::uint32_t BadBlockMgr::SocketNumChange(std::uint32_t n) { return 5u - n; }

bool BadBlockMgr::SFValueGetPrivate(const char* name, std::uint32_t* value, std::uint16_t line,
                                    const char* file) {
    unsigned long found = 0;
    if (m_prog_api_p->SFValueGet(name, &found)) {
        *value = static_cast<std::uint32_t>(found);
        return true;
    }
    char msg[160];
    std::snprintf(msg, sizeof msg, "Missing parameter: %s", name);
    Throw(EXC_GENERAL, line, file, msg);
}

// Returns the image size after the checks. Without a whole-device size only the image is held
// against max_bytes; otherwise the whole image, the die's image and the die's room are tested in
// that order, and the first failure gives the message.
std::uint32_t BadBlockMgr::UserDataSizeCheck(std::uint32_t max_bytes) {
    const char* text = m_prog_api_p->SysParamStrGet(18);
    const std::uint32_t image =
        text != nullptr ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : 0u;
    const char* why = nullptr;
    std::uint32_t given = 0, limit = 0;
    if (m_whole_dev_size == 0) {
        if (image > max_bytes) {
            why = "User data image size exceeds maximum available size";
            given = image;
            limit = max_bytes;
        }
    } else {
        // Unsigned differences: each start must not lie above its end, or the size wraps to a huge
        // value.
        const std::uint32_t die_image = m_die_img_end - m_die_img_start;
        const std::uint32_t die_avail = m_die_dev_end - m_die_dev_start;
        if (image > m_whole_dev_size) {
            why = "Whole user data image size exceeds whole maximum available size on the devic";
            given = image;
            limit = m_whole_dev_size;
        } else if (die_image > die_avail) {
            why = "User data image size for the Die exceeds maximum available size on the Die";
            given = die_image;
            limit = die_avail;
        } else if (die_avail > max_bytes) {
            why = "User data image size exceeds maximum available size on the Die for the "
                  "requirement of the BadBlockScheme";
            given = die_avail;
            limit = max_bytes;
        }
    }
    if (why != nullptr) {
        char msg[200];
        std::snprintf(msg, sizeof msg, "%s (%d bytes provided, %d bytes max)", why,
                      static_cast<int>(given), static_cast<int>(limit));
        BB_THROW(EXC_IMAGE_SIZE, msg);
    }
    return image;
}

// A null dst converts in place, width 0 takes the device's word size and len 0 means one page. The
// bytes 11 22 33 44 become 22 11 44 33 at width 16 and 44 33 22 11 at width 32; width 8 only
// copies.
void BadBlockMgr::BBMgr_SwapEndian(std::uint8_t* src, std::uint32_t len, std::uint8_t* dst,
                                   std::uint8_t width) {
    if (dst == nullptr) dst = src;
    // A missing source cannot be read, whatever the destination.
    if (src == nullptr) BB_THROW(EXC_GENERAL, "wrong parameters 1\n");
    const std::uint32_t bits = width == 0 ? m_dev_word_size * 8u : width;
    if (len == 0) len = m_page_sz_bytes;
    switch (bits) {
        case 8:
            if (src != dst) std::memmove(dst, src, len);
            return;
        case 16:
            if (len % 2u != 0) BB_THROW(EXC_GENERAL, "wrong parameters A\n");
            for (std::uint32_t i = 0; i < len; i += 2) {
                const std::uint8_t a = src[i], b = src[i + 1];
                dst[i] = b;
                dst[i + 1] = a;
            }
            return;
        case 32:
            if (len % 4u != 0) BB_THROW(EXC_GENERAL, "wrong parameters A\n");
            for (std::uint32_t i = 0; i < len; i += 4) {
                const std::uint8_t a = src[i], b = src[i + 1], c = src[i + 2], d = src[i + 3];
                dst[i] = d;
                dst[i + 1] = c;
                dst[i + 2] = b;
                dst[i + 3] = a;
            }
            return;
        default:
            BB_THROW(EXC_GENERAL, "wrong parameters 2\n");
    }
}

// src holds 16-bit words in host order, as the algorithm reads them from the device. The
// packed table is the byte image the big-endian target produces: on a 16-bit bus each word high
// byte first, on an 8-bit bus the low byte of each word.
void BadBlockMgr::BBTable_Flexmemcpy(std::uint8_t* dst, const std::uint8_t* src,
                                     std::uint32_t n, std::uint8_t width) {
    // n counts words, not bytes: src supplies 2n bytes at either width, and dst takes 2n bytes at
    // 16 bits or n at 8 bits. The word 0x1234 becomes 12 34 or just 34.
    const std::uint32_t bits = width == 0 ? m_dev_word_size * 8u : width;
    if (n == 0) n = m_page_size + m_spare_sz_words;
    if (bits != 8 && bits != 16) BB_THROW(EXC_GENERAL, "BBTable_Flexmemcpy Error\n");
    for (std::uint32_t k = 0; k < n; ++k) {
        std::uint16_t word;
        std::memcpy(&word, src + 2u * k, sizeof word);
        if (bits == 16) {
            PutBE16(dst + 2u * k, word);
        } else {
            dst[k] = static_cast<std::uint8_t>(word & 0xFFu);
        }
    }
}

// Finds where logical block blk lands on each socket when the bad blocks from start on are left
// out; those below start do not count. The list may be unsorted, since each round scans it whole.
// With start 0, blk 5 and bad blocks 2, 3 and 6: 0 to 5 holds two, so x = 7; 6 to 7 holds one, so
// x = 8; 8 is good, so phys is 8.
void BadBlockMgr::SkipTranslate(std::uint32_t blk, std::uint32_t phys[4],
                                std::uint32_t start) const {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint32_t x = blk;
        std::uint32_t lo = start;
        const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
        const std::uint32_t listed = list != nullptr ? m_bad_blk_listed[s] : 0u;
        // Each round moves x past the bad blocks met since the previous round.
        for (;;) {
            std::uint32_t met = 0;
            for (std::uint32_t i = 0; i < listed; ++i)
                if (list[i].block >= lo && list[i].block <= x) ++met;
            if (met == 0) break;
            // Set before x moves: the next round then looks only at the blocks newly taken in and
            // counts none twice.
            lo = x + 1u;
            x += met;
        }
        phys[s] = x;
    }
}

// SkipTranslate knows no upper limit, so the range is tested here, after phys is filled for all
// sockets. An inactive socket may hold a number beyond the device without raising the exception.
void BadBlockMgr::BlockNumTranslate_Skip(std::uint32_t blk, std::uint32_t phys[4],
                                         std::uint32_t start) {
    SkipTranslate(blk, phys, start);
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if ((active & (1u << s)) != 0 && phys[s] >= m_dev_blocks) BB_THROW(EXC_ADDR_RANGE, nullptr);
}
