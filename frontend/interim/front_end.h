#pragma once
// Interim: the animation viewer's start that the game flow calls, until the viewer lands: the
// least form (an empty call).
#include <cstdint>

void startAnimationViewer(int argc, char** argv);
