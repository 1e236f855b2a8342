#pragma once
// The scripted SDL input of the port, under the tests' namespace.
#include "port/input/sdl_input.h"

namespace testsupport {
using namespace inputscript;
} // namespace testsupport
