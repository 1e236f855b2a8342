// Interim: the front end's services of the game flow (see the header).
#include "frontend/interim/front_end.h"

void startAnimationViewer(int, char**) {}
