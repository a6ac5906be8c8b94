// The host's window on the image, one per request. The module reads it and fills it only for the
// windows it makes itself; bad-block schemes read the first five fields only.
#pragma once

#include <cstdint>

struct ImagePageInfo {
    std::uint8_t* data_begin_p;     // first byte of the window
    std::uint8_t* data_end_p;       // last byte of the window (inclusive)
    std::uint32_t image_offset;     // image byte offset of data_begin_p, low word
    std::uint32_t start_blk;        // first logical block of the request
    std::uint32_t num_blks;
    std::uint8_t host_field0;       // host fields, not read by the module
    std::uint8_t host_field1;
    std::uint16_t host_field2;
    std::uint16_t host_field3;
    std::uint8_t host_field4;
    std::uint32_t image_offset_hi;  // image byte offset, high word
    std::uint32_t mode;             // IPI_MODE_HYPERFEED: the request may run on Hyper-Feed
    std::uint32_t host_word;
    std::uint32_t stream_pos_hi;    // mass-storage position of data_begin_p; all ones = the
    std::uint32_t stream_pos_lo;    // same as the image offset
};

constexpr std::uint32_t IPI_MODE_HYPERFEED = 4;
