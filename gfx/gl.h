#pragma once
// OpenGL through GLEW: the one include for the device's OpenGL calls.
#include <GL/glew.h>
