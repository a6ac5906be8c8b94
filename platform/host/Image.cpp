/*
 * Serves a sized run of bytes through one handle, whatever produces them: memory, a file, a
 * mapping, a computed pattern, a constant, or a patch layer over another source. A factory builds
 * the source and puts it in the handle's shared pointer, so copies of a handle share it. Reads go
 * through Image::read, which clips the request to the source's size and then calls fill. The
 * memory-backed sources depend on that clipping, because their fill copies without a range check.
 */
#include "platform/host/Image.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

class Image::Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly n bytes from offset; the caller has clipped n to the size.
    virtual void fill(std::uint64_t offset, std::uint8_t* dst, std::size_t n) const = 0;
    // PatchedSource keeps this null default even over a mapped base, since the base's memory would
    // lack the patches.
    virtual std::uint8_t* mapped() const { return nullptr; }
};

namespace {

// Arithmetic wraps modulo 2^64. The added 1 keeps seed 0, word 0 from starting at zero, which the
// xor and multiply steps would leave at zero.
std::uint64_t patternWordAt(std::uint32_t seed, std::uint64_t word) {
    // splitmix-style mix of (seed, word index)
    std::uint64_t z = word * 0x9E3779B97F4A7C15ull + seed * 0xD1B54A32D192ED03ull + 1;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

class MemorySource final : public Image::Source {
public:
    explicit MemorySource(std::vector<std::uint8_t> b) : bytes_(std::move(b)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    void fill(std::uint64_t offset, std::uint8_t* dst, std::size_t n) const override {
        std::memcpy(dst, bytes_.data() + offset, n);
    }

private:
    std::vector<std::uint8_t> bytes_;
};

class FileSource final : public Image::Source {
public:
    explicit FileSource(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("image file " + path + ": " + std::strerror(errno));
        struct stat st;
        // The destructor does not run when a constructor throws, so the descriptor has to be
        // closed here first.
        if (::fstat(fd_, &st) != 0) {
            ::close(fd_);
            throw std::runtime_error("image file " + path + ": cannot stat");
        }
        // The size is fixed at open; a file that grows later still reads at its old length.
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~FileSource() override { ::close(fd_); }
    std::uint64_t size() const override { return size_; }
    void fill(std::uint64_t offset, std::uint8_t* dst, std::size_t n) const override {
        while (n > 0) {
            // pread may return fewer bytes than asked, hence the loop. It takes an explicit
            // offset, so no file position is carried from one fill to the next.
            ssize_t got = ::pread(fd_, dst, n, static_cast<off_t>(offset));
            if (got <= 0) {
                // The file shrank under us: the rest reads as erased.
                std::memset(dst, 0xFF, n);
                return;
            }
            dst += got;
            offset += static_cast<std::uint64_t>(got);
            n -= static_cast<std::size_t>(got);
        }
    }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

class MappedSource final : public Image::Source {
public:
    // Null base when the file cannot be mapped (empty, too large for the address space).
    explicit MappedSource(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("image file " + path + ": " + std::strerror(errno));
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_size > 0 &&
            static_cast<std::uint64_t>(st.st_size) <= SIZE_MAX) {
            size_ = static_cast<std::uint64_t>(st.st_size);
            // MAP_PRIVATE is what allows PROT_WRITE on a descriptor opened read-only: written
            // pages become private copies and the file keeps its contents. The mapping stays valid
            // after the descriptor is closed.
            void* p = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ | PROT_WRITE,
                             MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) base_ = static_cast<std::uint8_t*>(p);
        }
        ::close(fd);
    }
    ~MappedSource() override {
        // After a failed mmap size_ is already set while base_ is null, so base_ decides whether
        // there is anything to unmap.
        if (base_ != nullptr) ::munmap(base_, static_cast<std::size_t>(size_));
    }
    bool ok() const { return base_ != nullptr; }
    std::uint64_t size() const override { return size_; }
    void fill(std::uint64_t offset, std::uint8_t* dst, std::size_t n) const override {
        std::memcpy(dst, base_ + offset, n);
    }
    std::uint8_t* mapped() const override { return base_; }

private:
    std::uint8_t* base_ = nullptr;
    std::uint64_t size_ = 0;
};

class PatternSource final : public Image::Source {
public:
    PatternSource(std::uint64_t size, std::uint32_t seed) : size_(size), seed_(seed) {}
    std::uint64_t size() const override { return size_; }
    // Works in three runs: single bytes up to an 8-byte boundary, whole words, then the remaining
    // bytes. With offset 5 and n 20 that is 3 bytes (5 to 7), two words (8 to 23) and 1 byte (24).
    // The result must equal patternByte at every offset, however a read is split.
    void fill(std::uint64_t offset, std::uint8_t* dst, std::size_t n) const override {
        std::size_t i = 0;
        while (i < n && ((offset + i) & 7) != 0) {
            dst[i] = Image::patternByte(seed_, offset + i);
            ++i;
        }
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w = patternWordAt(seed_, (offset + i) >> 3);
            // Takes the low byte first by shifting, which matches patternByte and does not depend
            // on the machine's byte order.
            for (unsigned k = 0; k < 8; ++k) dst[i + k] = static_cast<std::uint8_t>(w >> (8 * k));
        }
        for (; i < n; ++i) dst[i] = Image::patternByte(seed_, offset + i);
    }

private:
    std::uint64_t size_;
    std::uint32_t seed_;
};

class FilledSource final : public Image::Source {
public:
    FilledSource(std::uint64_t size, std::uint8_t v) : size_(size), v_(v) {}
    std::uint64_t size() const override { return size_; }
    void fill(std::uint64_t, std::uint8_t* dst, std::size_t n) const override {
        std::memset(dst, v_, n);
    }

private:
    std::uint64_t size_;
    std::uint8_t v_;
};

class PatchedSource final : public Image::Source {
public:
    PatchedSource(std::shared_ptr<const Image::Source> base, std::map<std::uint64_t, std::uint8_t> p)
        : base_(std::move(base)), patches_(std::move(p)) {}
    std::uint64_t size() const override { return base_->size(); }
    void fill(std::uint64_t offset, std::uint8_t* dst, std::size_t n) const override {
        base_->fill(offset, dst, n);
        // Starts at the first patch at or after offset. With patches at 4 and 10, offset 8 and n
        // 4, only 10 applies and lands in dst[2]. Patches past the end are never reached because
        // the range was clipped to the size.
        for (auto it = patches_.lower_bound(offset); it != patches_.end() && it->first < offset + n; ++it)
            dst[it->first - offset] = it->second;
    }

private:
    std::shared_ptr<const Image::Source> base_;
    std::map<std::uint64_t, std::uint8_t> patches_;
};

}  // namespace

// Wraps the current source instead of copying its bytes, so this image is unchanged. Patching a
// patched image stacks layers, and the newest wins because it is applied last.
Image Image::patched(const std::map<std::uint64_t, std::uint8_t>& bytes) const {
    Image im;
    im.src_ = std::make_shared<PatchedSource>(src_, bytes);
    return im;
}

// An empty source rather than a null pointer, because the other methods dereference src_
// unchecked.
Image::Image() : src_(std::make_shared<MemorySource>(std::vector<std::uint8_t>{})) {}

Image Image::fromBytes(std::vector<std::uint8_t> bytes) {
    Image im;
    im.src_ = std::make_shared<MemorySource>(std::move(bytes));
    return im;
}

Image Image::fromFile(const std::string& path) {
    Image im;
    im.src_ = std::make_shared<FileSource>(path);
    return im;
}

Image Image::mapFile(const std::string& path) {
    auto m = std::make_shared<MappedSource>(path);
    // A file that cannot be opened has already thrown in the constructor; this covers an empty
    // file or a failed mapping. fromFile opens the path again.
    if (!m->ok()) return fromFile(path);
    Image im;
    im.src_ = std::move(m);
    return im;
}

std::uint8_t* Image::mapped() const { return src_->mapped(); }

Image Image::pattern(std::uint64_t size, std::uint32_t seed) {
    Image im;
    im.src_ = std::make_shared<PatternSource>(size, seed);
    return im;
}

Image Image::filled(std::uint64_t size, std::uint8_t value) {
    Image im;
    im.src_ = std::make_shared<FilledSource>(size, value);
    return im;
}

std::uint64_t Image::size() const { return src_->size(); }

std::size_t Image::read(std::uint64_t offset, void* dst, std::size_t n) const {
    std::uint64_t sz = src_->size();
    if (offset >= sz) return 0;
    // The minimum is taken in 64 bits before narrowing to size_t. The test above keeps sz - offset
    // from wrapping. Size 100, offset 90 and n 16 give 10.
    std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, sz - offset));
    if (take > 0) src_->fill(offset, static_cast<std::uint8_t*>(dst), take);
    return take;
}

std::vector<std::uint8_t> Image::bytes(std::uint64_t offset, std::size_t n) const {
    std::vector<std::uint8_t> out(n, 0xFF);
    // Cuts the buffer to the bytes actually read: 8 bytes from offset 98 of a 100-byte image give
    // a vector of 2, and an offset past the end gives an empty one.
    out.resize(read(offset, out.data(), n));
    return out;
}

std::uint8_t Image::at(std::uint64_t offset) const {
    // Stays 0xFF when offset is past the end, as read then writes nothing.
    std::uint8_t b = 0xFF;
    read(offset, &b, 1);
    return b;
}

std::uint8_t Image::patternByte(std::uint32_t seed, std::uint64_t offset) {
    // The word index is offset / 8 and the byte within it offset % 8: offset 13 is word 1 shifted
    // right by 40.
    return static_cast<std::uint8_t>(patternWordAt(seed, offset >> 3) >> (8 * (offset & 7)));
}

}  // namespace host
