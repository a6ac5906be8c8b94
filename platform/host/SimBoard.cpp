/*
 * Passes the host's board calls on to the simulated programmer and keeps the image stream attached
 * to it for the board's lifetime. Results and time come straight from the programmer.
 */
#include "platform/host/SimBoard.h"

namespace host {

SimBoard::SimBoard(sim::Programmer& prog, const Image& image) : prog_(prog), stream_(image) {
    prog_.attachStream(&stream_);
}

// Detaches before stream_ is destroyed, so the programmer is not left with a dangling pointer.
SimBoard::~SimBoard() { prog_.attachStream(nullptr); }

void SimBoard::selectSockets(std::uint8_t activeMask, bool single, unsigned singleDut) {
    // Mode first, then the mask, so the FPGA ends with exactly this mask.
    prog_.setSingleSocket(single ? static_cast<int>(singleDut) : -1);
    prog_.setActiveMask(activeMask);
}

void SimBoard::supplySet(unsigned n, std::uint32_t level, bool apply) {
    prog_.supplySet(n, level, apply);
}

void SimBoard::pinSet(std::uint32_t pin, bool high) { prog_.pinSet(pin, high); }

void SimBoard::ctrlPins(std::uint32_t we, std::uint32_t oe, std::uint32_t ale, std::uint32_t cle) {
    prog_.ctrlPinsSet(we, oe, ale, cle);
}

void SimBoard::dutAccess(bool on) { prog_.enableDutAccess(on); }

void SimBoard::advanceUs(std::uint64_t us) { prog_.delayUs(us); }

std::uint64_t SimBoard::nowUs() { return prog_.clock().us(); }

bool SimBoard::massStorageCtrl(std::uint32_t cmd, std::uint64_t* a, std::uint64_t* b,
                               std::uint64_t* c) {
    return prog_.massStorageCtrl(cmd, a, b, c);
}

}  // namespace host
