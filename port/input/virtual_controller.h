#pragma once
// A controller that lives in software (the game's on-screen controls): it can add bits to its
// pad slot's snapshot and is updated once per presented frame.
#include "kot/templates/linkedlist.h"

#include <cstdint>

class PadSlot;

namespace KOT {

class VirtualController : public LinkedList<VirtualController>::Node {
public:
    // Extra bits to OR into the slot's bits; the base adds none.
    virtual uint32_t buttons(PadSlot* slot);
    // Per-frame work; the result is not used by the port.
    virtual int32_t update(PadSlot* slot);

protected:
    ~VirtualController() = default; // controllers live until the process ends
};

} // namespace KOT
