// The simulated programmer behind the host: host::Board over sim::Programmer, with the job's
// image attached as the Hyper-Feed mass-storage stream.
#pragma once

#include "platform/host/Board.h"
#include "platform/host/Image.h"
#include "platform/sim/sim.h"

namespace host {

// Holds the programmer by reference without owning it; the programmer must outlive the board,
// whose destructor still calls it.
class SimBoard final : public Board {
public:
    SimBoard(sim::Programmer& prog, const Image& image);
    ~SimBoard() override;
    // The programmer holds the address of this object's stream_, so a copy's destructor would
    // detach the stream while the first board was still in use.
    SimBoard(const SimBoard&) = delete;
    SimBoard& operator=(const SimBoard&) = delete;

    void selectSockets(std::uint8_t activeMask, bool single, unsigned singleDut) override;
    void supplySet(unsigned n, std::uint32_t level, bool apply) override;
    void pinSet(std::uint32_t pin, bool high) override;
    void ctrlPins(std::uint32_t we, std::uint32_t oe, std::uint32_t ale, std::uint32_t cle) override;
    void dutAccess(bool on) override;
    void advanceUs(std::uint64_t us) override;
    std::uint64_t nowUs() override;
    bool massStorageCtrl(std::uint32_t cmd, std::uint64_t* a, std::uint64_t* b,
                         std::uint64_t* c) override;

private:
    // Adapts Image to the stream interface; reads near the end come back short, and 0 past it, as
    // Image::read clips them.
    struct Stream final : sim::MassStream {
        explicit Stream(const Image& im) : image(im) {}
        std::uint64_t size() const override { return image.size(); }
        std::size_t read(std::uint64_t offset, void* dst, std::size_t n) override {
            return image.read(offset, dst, n);
        }
        // Held by value: it shares the source, so the caller's Image may go away first.
        Image image;
    };

    sim::Programmer& prog_;
    Stream stream_;
};

}  // namespace host
