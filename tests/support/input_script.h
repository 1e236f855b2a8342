#pragma once
// The input scripts of the port, under the tests' namespace.
#include "port/input/input_script.h"

namespace testsupport {
using namespace inputscript;
} // namespace testsupport
