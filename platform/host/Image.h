// The user image of a job: every page with its spare area, as the host serves it through
// ImageBufGet and the Hyper-Feed stream.
//
// Sources: bytes held in memory, a file read on demand (images of a whole device need not sit in
// memory), a generated pattern (a deterministic function of the offset), a fill value, and any
// of these with single bytes patched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {

class Image {
public:
    Image();  // empty image
    static Image fromBytes(std::vector<std::uint8_t> bytes);
    static Image fromFile(const std::string& path);  // throws std::runtime_error when unreadable
    // The file mapped into memory once (a private mapping: writes through mapped() stay in this
    // process); falls back to fromFile where the file cannot be mapped.
    static Image mapFile(const std::string& path);
    // Byte at offset o = a hash of (seed, o): every page differs, no page is erased.
    static Image pattern(std::uint64_t size, std::uint32_t seed = 1);
    // Every byte the same (0xFF gives an erased image).
    static Image filled(std::uint64_t size, std::uint8_t value);
    // This image with single bytes replaced (offset -> value); offsets past the end are ignored.
    Image patched(const std::map<std::uint64_t, std::uint8_t>& bytes) const;

    std::uint64_t size() const;
    // Copies up to n bytes from offset; returns the count copied (short at the end).
    std::size_t read(std::uint64_t offset, void* dst, std::size_t n) const;
    std::vector<std::uint8_t> bytes(std::uint64_t offset, std::size_t n) const;
    std::uint8_t at(std::uint64_t offset) const;
    // The bytes of a mapped file, usable in place as the host's image buffer; nullptr for
    // every other source.
    std::uint8_t* mapped() const;

    static std::uint8_t patternByte(std::uint32_t seed, std::uint64_t offset);

    class Source;

private:
    std::shared_ptr<const Source> src_;
};

}  // namespace host
