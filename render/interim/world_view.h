#pragma once
// Interim: the level change's reset of the world view, until the camera brings its own. For
// now it empties the path search queue (forgetting the previous search) and the world
// animation slots.
void resetWorldView();
