/*
 * Turns formatted text into debug output or host event-log entries. kv_printf formats into one
 * shared buffer and picks the destination; the event-log path copies the text, cuts it at line
 * breaks, then into short pieces, and hands each piece to the registered host.
 */
#include "framework/LM_Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "framework/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::size_t KV_BUF_SIZE = 1000;
constexpr std::size_t EVT_LINE_MAX = 85;

char g_kvBuf[KV_BUF_SIZE];

bool isBreak(char c) { return c == '\n' || c == '\r'; }

// Without a host Initialize does nothing and the piece is dropped silently.
void postPiece(const char* piece) {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    if (LM_Phapi::m_flashapi_p != nullptr) LM_Phapi::m_flashapi_p->EvtLogPost(piece);
}

void postLine(char* line) {
    std::size_t left = std::strlen(line);
    // Each cut borrows one character for the terminator and puts it back before moving on. A line
    // of 200 characters goes out as 85, 85 and 30.
    while (left > EVT_LINE_MAX) {
        const char kept = line[EVT_LINE_MAX];
        line[EVT_LINE_MAX] = '\0';
        postPiece(line);
        line[EVT_LINE_MAX] = kept;
        line += EVT_LINE_MAX;
        left -= EVT_LINE_MAX;
    }
    if (left > 0) postPiece(line);
}

}  // namespace

int kv_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(g_kvBuf, KV_BUF_SIZE, format, args);
    va_end(args);
    if (n < 0) {
        g_kvBuf[0] = '\0';
        n = 0;
    }
    // vsnprintf returns the length the full text needs, so 1200 becomes 999 here.
    const std::size_t held = static_cast<std::size_t>(n) < KV_BUF_SIZE
                                 ? static_cast<std::size_t>(n)
                                 : KV_BUF_SIZE - 1;

    if (LM_Phapi::m_initialized && theLM_Phapi.m_bDebugToEvtLog) {
        Post2EvtLog(g_kvBuf);
    } else {
        dbgwrite(g_kvBuf, held);
    }
    return static_cast<int>(held);
}

void Post2EvtLog(const char* text) {
    const std::size_t len = std::strlen(text);
    // The splitting writes terminators into the text, so it works on a private copy.
    std::unique_ptr<char[]> copy(new char[len + 1]);
    std::memcpy(copy.get(), text, len + 1);

    char* rest = copy.get();
    for (;;) {
        char* brk = std::strchr(rest, '\n');
        if (brk == nullptr) brk = std::strchr(rest, '\r');
        char* next = nullptr;
        if (brk != nullptr) {
            while (isBreak(*brk)) *brk++ = '\0';
            next = brk;
        }
        postLine(rest);
        if (next == nullptr) break;
        rest = next;
    }
}
