// The image stream the Hyper-Feed engine loads from: the user image as bytes, every page with
// its spare area (what ImageBufGet serves). The host supplies it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

struct MassStream {
    virtual ~MassStream() = default;
    virtual std::uint64_t size() const = 0;
    // Copies bytes [offset, offset + n) that lie inside the image; returns how many it copied.
    virtual std::size_t read(std::uint64_t offset, void* dst, std::size_t n) = 0;
};

}  // namespace sim
