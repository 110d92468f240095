// Breaks: OpenGL straight from game code.
#  include <epoxy/gl.h>
