#pragma once
// The front end's hold on texture uploads: while non-zero no upload runs; frame ends count it
// up to 10; resetting the texture cache clears it.
#include <cstdint>

extern uint8_t textureUploadHold;
