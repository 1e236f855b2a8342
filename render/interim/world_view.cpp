#include "render/interim/world_view.h"

#include "objects/world/path_search.h"

void resetWorldView() { resetPathSearches(); }
