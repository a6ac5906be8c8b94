/*
 * Takes, fills and returns one host heap buffer per socket. Take must come first, since Reset,
 * Identity and Blank write through the socket's pointer without testing it for null. The typed
 * classes pass their own size and fill to the base Take and read its pointers back through
 * operator[].
 */
#include "bbm/SocketBuffers.h"

#include <cstring>

#include "framework/LM_Throw.h"

void SocketHostBuffers::Take(const BadBlockMgr& owner, std::uint32_t bytes, std::uint8_t fill,
                             std::uint16_t line, const char* file, const char* msg) {
    m_api = owner.m_prog_api_p;
    // Buffers already held are not resized, so a repeated Take has to ask for the same size.
    m_bytes = bytes;
    for (std::uint32_t s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
        if (m_buf[s] != nullptr) continue;
        m_buf[s] = m_api->Malloc(bytes);
        if (m_buf[s] == nullptr) owner.Throw(EXC_NO_MEMORY, line, file, msg);
        std::memset(m_buf[s], fill, bytes);
    }
}

void SocketHostBuffers::Release() {
    for (void*& b : m_buf) {
        if (b != nullptr) m_api->Free(b);
        // Cleared so that the destructor does not free again after an explicit Release.
        b = nullptr;
    }
}

void SocketBlockMap::Take(const BadBlockMgr& owner, std::uint16_t line, const char* file,
                          const char* msg) {
    SocketHostBuffers::Take(owner, owner.m_dev_blocks * 4u, 0xFF, line, file, msg);
}

// Four 0xFF bytes make one kNoBlock entry.
void SocketBlockMap::Reset(std::uint32_t s) { std::memset(Raw(s), 0xFF, Bytes()); }

void SocketBlockMap::Identity(std::uint32_t s) {
    std::uint32_t* map = (*this)[s];
    for (std::uint32_t n = 0; n < Entries(); ++n) map[n] = n;
}

void SocketPageBuffers::Take(const BadBlockMgr& owner, std::uint32_t bytes, std::uint16_t line,
                             const char* file, const char* msg) {
    SocketHostBuffers::Take(owner, bytes, 0xFF, line, file, msg);
}

std::uint8_t* SocketPageBuffers::Blank(std::uint32_t s) {
    std::memset(Raw(s), 0xFF, Bytes());
    return (*this)[s];
}

void SocketPageBuffers::HandOut(BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4]) const {
    mode = BadBlockMgr::DATA_PER_DUT;
    for (std::uint32_t s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) data[s] = (*this)[s];
}
