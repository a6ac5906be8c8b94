// Device file of the NAND device FMN4ED2DBK-A in its 130-ball FBGA package: the compiled-in
// description records handed to the algorithm, and the factory AlgoCreate (AlgoCreate.h).
#pragma once

#include <cstdint>

#include "DeviceRecords.h"
#include "nand/stdnand_records.h"

// Socket adapter of this build; common chip-enable wiring, SE line not used.
constexpr std::uint32_t FDX_ADAPTER_NUM = 4130;
constexpr std::uint16_t FDX_NUM_PINS = 130;
constexpr int FDX_NUM_SECTOR_ENTRIES = 2;

extern DEVPARMS _parms;
extern DEVPINS _pins[FDX_NUM_PINS];
extern DEVSECTORS _sects[FDX_NUM_SECTOR_ENTRIES];  // first and last sector
extern StdNandParamsPins alg_params;
