// Per-socket buffers that schemes take from the host's heap: the logical-to-physical block maps
// (one entry per device block) and the page buffers a scheme hands out with DATA_PER_DUT.
//
// Held as members of the scheme: each buffer is taken once (a repeated Initialize keeps what is
// there), a refused allocation throws 545 through the scheme with the caller's line and file,
// and the scheme's destruction returns every buffer to the host (FlashProgAPI::Free).
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

// Four host buffers of one size, filled when taken. The typed faces below are what schemes use.
class SocketHostBuffers {
public:
    SocketHostBuffers() = default;
    ~SocketHostBuffers() { Release(); }
    SocketHostBuffers(const SocketHostBuffers&) = delete;
    SocketHostBuffers& operator=(const SocketHostBuffers&) = delete;

    // For each socket without a buffer: `bytes` from the owner's host, every byte `fill`. A
    // refusal throws 545 `msg` through the owner (the buffers taken so far are kept and freed
    // with the others).
    void Take(const BadBlockMgr& owner, std::uint32_t bytes, std::uint8_t fill,
              std::uint16_t line, const char* file, const char* msg);
    // Returns every buffer to the host.
    void Release();
    std::uint32_t Bytes() const { return m_bytes; }

protected:
    void* Raw(std::uint32_t s) const { return m_buf[s]; }

private:
    FlashProgAPI* m_api = nullptr;
    void* m_buf[BadBlockMgr::MAX_SOCKET_NUM] = {};
    std::uint32_t m_bytes = 0;
};

// One map per socket of the owner's device blocks (D entries of 32 bits), all ones when taken.
// Entry n is the physical block of logical block n on that socket; schemes rebuild the maps at
// every power-up from that power-up's lists.
class SocketBlockMap : public SocketHostBuffers {
public:
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

    void Take(const BadBlockMgr& owner, std::uint16_t line, const char* file,
              const char* msg = "No memory for the block map");
    // Socket s's map; null before Take.
    std::uint32_t* operator[](std::uint32_t s) const { return static_cast<std::uint32_t*>(Raw(s)); }
    std::uint32_t Entries() const { return Bytes() / 4u; }
    // Every entry of socket s set to kNoBlock.
    void Reset(std::uint32_t s);
    // Entry n = n for every n (logical block n on physical block n).
    void Identity(std::uint32_t s);
};

// One page buffer per socket, 0xFF when taken.
class SocketPageBuffers : public SocketHostBuffers {
public:
    void Take(const BadBlockMgr& owner, std::uint32_t bytes, std::uint16_t line, const char* file,
              const char* msg = "No memory for the page buffers");
    // Socket s's buffer; null before Take.
    std::uint8_t* operator[](std::uint32_t s) const { return static_cast<std::uint8_t*>(Raw(s)); }
    // Socket s's buffer with every byte 0xFF again.
    std::uint8_t* Blank(std::uint32_t s);
    // The answer of PageDataGet for these pages: DATA_PER_DUT, pointer s = socket s's buffer.
    void HandOut(BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4]) const;
};
