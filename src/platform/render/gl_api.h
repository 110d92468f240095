// The OpenGL the renderer draws with: desktop OpenGL 3.3 core through libepoxy, or
// OpenGL ES 3.0 (WebGL 2) in a browser. Shaders are written once; each stage's source
// starts with kShaderHeader, which names the dialect.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace platform::gl {

#ifdef __EMSCRIPTEN__
inline constexpr bool kEs = true;
// ES has no default float precision in fragment shaders; high keeps the fog and the
// distance fields as smooth as on the desktop.
inline constexpr const char* kShaderHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
inline constexpr bool kEs = false;
inline constexpr const char* kShaderHeader = "#version 330 core\n";
#endif

inline void ClearDepthToFar() {
#ifdef __EMSCRIPTEN__
  glClearDepthf(1.0f);
#else
  glClearDepth(1.0);
#endif
}

}  // namespace platform::gl
