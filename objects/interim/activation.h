#pragma once
// Interim: activation by distance from the view focus point until the creature AI helpers
// land.
class GameObject;

// 1 when the object lies within the radius (3-D distance) of viewFocusPoint, else 0. Only
// when that differs from `active` the object moves: to the AlwaysList when near, to the
// next SlowBucket when far.
int updateActivation(GameObject* object, int active, int radius);
