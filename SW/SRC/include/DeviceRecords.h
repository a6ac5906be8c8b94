// Device-description records shared by the host and the class framework. The device file fills
// them; the host reads DEVPARMS, DEVPINS and DEVSECTORS through GetDevParms, GetDevPins and
// GetDevSectors. They are in-memory records of the build that holds them (native byte order).
#pragma once

#include <cstdint>

#include "AlgorithmTypes.h"

struct DEVPARMS {
    std::uint32_t host_param0;
    std::uint32_t adapter_num;     // socket adapter this build is made for
    std::uint16_t host_param8;
    std::uint16_t maker_id;
    std::uint16_t device_id;       // expected device ID; the selected die's ID on multi-die parts
    std::uint8_t data_width;       // bus width in bits: 8 or 16
    std::uint32_t dev_size;        // bytes including spare areas
    std::uint32_t num_sectors;     // sectors (= blocks)
    std::uint16_t num_pins;        // entries of DEVPINS
    std::uint16_t supply1_level;
    std::uint16_t supply2_level;
    std::uint16_t supply3_level;
    std::uint32_t host_param20;
    std::uint32_t erase_timeout;   // erase busy-poll count
    std::uint32_t prog_timeout;    // program busy-poll count
    std::uint32_t host_param2c;
    std::uint32_t bbmark_pos;      // bit 15: bits 0-14 give the mark offset
    std::uint32_t cmd_flags;
    std::uint32_t ctrl_flags;
    std::uint32_t layout_flags;
    std::uint8_t reserved[20];
};

enum DEVPIN_KIND_E : std::uint32_t {
    PIN_KIND_NC = 0,
    PIN_KIND_CONTROL = 1,
    PIN_KIND_DATA = 4,
    PIN_KIND_SUPPLY = 10,
    PIN_KIND_GROUND = 11,
};

// One package ball, in ball order.
struct DEVPINS {
    PIN_NAME_E pin_name;
    std::uint32_t pin_kind;  // DEVPIN_KIND_E
};

// Sector map: an array of {first byte, last byte} pairs; the device file gives the first and the
// last sector, devices with an OTP area one entry per sector index used.
struct DEVSECTORS {
    std::uint32_t first;
    std::uint32_t last;
};

// A list of sector groups; a group with a zero count or size ends it.
struct DEVSECTORGROUPS {
    std::uint32_t start_hi;
    std::uint32_t start_lo;
    std::uint32_t sector_size;
    std::uint32_t num_sectors;
};

// Further parameters for the host only; the module passes the pointer on unread.
struct DEVPARMS_64;
