/*
 * Defines the view focus point, which starts at the origin.
 */
#include "objects/interim/view_focus.h"

Vec3 viewFocusPoint = {0, 0, 0};
