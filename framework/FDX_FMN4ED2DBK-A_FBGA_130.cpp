#include "framework/FDX_FMN4ED2DBK-A_FBGA_130.h"

#include "framework/AlgoCreate.h"
#include "nand/stdnand.h"

// 4096 blocks of 64 pages of 2048 + 64 bytes on an 8-bit bus; one die, no OTP area.
DEVPARMS _parms = {
    1,                // host_param0
    FDX_ADAPTER_NUM,  // adapter_num
    0x6400,           // host_param8
    0x00AD,           // maker_id
    0x00AC,           // device_id
    8,                // data_width
    0x21000000,       // dev_size: 4096 x 64 x 2112 bytes
    4096,             // num_sectors
    FDX_NUM_PINS,     // num_pins
    180,              // supply1_level
    800,              // supply2_level
    175,              // supply3_level
    0,                // host_param20
    3000,             // erase_timeout
    500,              // prog_timeout
    3,                // host_param2c
    0x8000,           // bbmark_pos: mark at offset 0 of the spare area
    1,                // cmd_flags: two-byte read command
    4,                // ctrl_flags: reset before every read command
    0x2040,           // layout_flags: bad-block marks in pages 0 and 1
    {},               // reserved
};

// In ball order; 18 of the 130 balls are connected.
#define NC {PIN_NC, PIN_KIND_NC}
#define CTL(pin) {static_cast<PIN_NAME_E>(pin), PIN_KIND_CONTROL}
#define VCC {PIN_VCC, PIN_KIND_SUPPLY}
#define VSS {PIN_VSS, PIN_KIND_GROUND}
#define DQ(n) {PIN_D##n, PIN_KIND_DATA}
DEVPINS _pins[FDX_NUM_PINS] = {
    // balls 1-10
    NC, NC, CTL(PIN_A27), CTL(PIN_A29), VCC, CTL(PIN_CE), CTL(10), NC, NC, NC,
    // 11-20
    NC, NC, CTL(12), CTL(PIN_A28), VSS, NC, NC, NC, NC, NC,
    // 21-100
    NC, NC, NC, NC, NC, NC, NC, NC, NC, NC,
    NC, NC, NC, NC, NC, NC, NC, NC, NC, NC,
    NC, NC, NC, NC, NC, NC, NC, NC, NC, NC,
    NC, NC, NC, NC, NC, NC, NC, NC, NC, NC,
    NC, NC, NC, NC, NC, NC, NC, NC, NC, NC,
    NC, NC, NC, NC, NC, NC, NC, NC, NC, NC,
    NC, NC, NC, NC, NC, NC, NC, NC, NC, NC,
    NC, NC, NC, NC, NC, NC, NC, NC, NC, NC,
    // 101-110
    NC, NC, NC, NC, DQ(3), DQ(5), NC, DQ(7), NC, NC,
    // 111-120
    DQ(0), DQ(1), DQ(2), NC, VCC, DQ(6), NC, NC, NC, NC,
    // 121-130
    NC, NC, NC, NC, NC, VSS, DQ(4), NC, NC, NC,
};
#undef NC
#undef CTL
#undef VCC
#undef VSS
#undef DQ

// A sector is one block with its spare areas, 0x21000 bytes.
DEVSECTORS _sects[FDX_NUM_SECTOR_ENTRIES] = {
    {0x00000000, 0x00020FFF},
    {0x20FDF000, 0x20FFFFFF},
};

StdNandParamsPins alg_params = {
    4096,                          // dev_blocks
    4096,                          // num_image_blocks
    64,                            // pages_per_block
    80,                            // max_bad_blocks
    2048,                          // main_bytes
    64,                            // spare_bytes
    5,                             // ale_style
    500,                           // read_timeout
    500,                           // reset_timeout
    static_cast<PIN_NAME_E>(10),   // pin_we
    PIN_A27,                       // pin_oe
    PIN_A28,                       // pin_ale
    PIN_A29,                       // pin_cle
    PIN_CE,                        // pin_ce
    static_cast<PIN_NAME_E>(0),    // pin_se: none
    nullptr,                       // bb_setting_name: "Bad block handling type"
    0,                             // die_start_offset
    0,                             // unread
    0,                             // wait_states
};

// One die: the die start and end values and the whole device size stay 0; 8-bit bus, so no
// 8-bit marking of a 16-bit device.
ZVAlgorithm* AlgoCreate() {
    return StdNand::CreateObj(&_parms, _pins, _sects, &alg_params, 0, 0, 0, 0, 0, false);
}
