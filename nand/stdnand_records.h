// Device-description records read only by the standard NAND algorithm. The device file
// (framework/FDX_*) fills them; the host-shared records (DEVPARMS, DEVPINS, DEVSECTORS, ...)
// belong to the class framework.
#pragma once

#include <cstdint>

#include "AlgorithmTypes.h"

// Older parameter record without pins (obsolete constructor only).
struct StdNandParams {
    std::uint32_t dev_blocks;
    std::uint32_t num_image_blocks;
    std::uint32_t pages_per_block;
    std::uint32_t max_bad_blocks;
    std::uint32_t main_bytes;   // bus words on a 16-bit bus
    std::uint32_t spare_bytes;  // bus words on a 16-bit bus
    std::uint32_t ale_style;
    std::uint32_t read_timeout;
    std::uint32_t reset_timeout;
};

struct StdNandParamsPins {
    std::uint32_t dev_blocks;
    std::uint32_t num_image_blocks;
    std::uint32_t pages_per_block;
    std::uint32_t max_bad_blocks;
    std::uint32_t main_bytes;
    std::uint32_t spare_bytes;
    std::uint32_t ale_style;
    std::uint32_t read_timeout;
    std::uint32_t reset_timeout;
    PIN_NAME_E pin_we;
    PIN_NAME_E pin_oe;
    PIN_NAME_E pin_ale;
    PIN_NAME_E pin_cle;
    PIN_NAME_E pin_ce;
    PIN_NAME_E pin_se;            // 0 = none
    const char* bb_setting_name;  // NULL = "Bad block handling type"
    std::uint32_t die_start_offset;
    std::uint8_t unread;
    std::uint8_t wait_states;
};

// One OTP sector: where image sector `sector` lives in the OTP area.
struct NAND_OTP_SECTOR {
    std::uint32_t sector;  // image sector index
    std::uint32_t block;   // logical block
    std::uint32_t page;    // page in block
    std::uint32_t column;  // bus-word offset inside the page
};

struct NAND_OTP_Info {
    std::int32_t count;      // OTP sectors; 0 or less: no OTP work
    std::uint8_t entry_len;  // at most 14
    std::uint8_t entry_cmd[14];
    std::uint8_t flags;  // bit 0 read confirm, bit 1 program confirm
    std::uint8_t read_confirm_cmd;
    std::uint8_t prog_confirm_cmd;
    std::uint8_t reserved[14];
    const NAND_OTP_SECTOR* sectors;  // `count` entries
};

struct NandDieInfo {
    std::uint32_t die_id;
    PIN_NAME_E ce_pin;
    std::uint32_t first_block;
    std::uint32_t last_block;
    std::uint8_t reserved[16];
};
