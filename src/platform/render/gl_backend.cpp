/*
 * Draws a frame through OpenGL: meshes, sky and soft round shadows in 3D, then shapes, pictures
 * and text in 2D. The 3D calls draw at once, with the camera, light and fog last stored in Impl;
 * the 2D calls append quads to one CPU batch, which Flush2D sends when the texture changes or
 * another kind of work begins, so things appear in call order. Create must run with a GL context
 * current, BeginFrame comes before a frame's drawing and EndFrame sends what is left. While a
 * Target is bound, the same calls draw into its texture, which DrawImage can then show.
 */
#include "platform/render/gl_backend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <future>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/render/gl_api.h"
#include "platform/system/worker.h"

namespace platform {

namespace {

// ---------------------------------------------------------------- shaders

// Lighting that is smooth over a face (diffuse, ambient) is worked out per vertex: exact
// for flat faces, and within a fraction of a colour step on the round ones at their
// tessellation. What the view direction changes within a face (highlight, rim, fog) stays
// per pixel. FLAT (boxes, planes) passes one value per face, unblended, with the face's
// own part of the soft shoulder worked out.
constexpr const char* kMeshVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aCapEnd;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec2 uShape;  // x scales the unit shape, y moves capsule halves apart
uniform vec3 uCameraPosition;
uniform vec4 uColor;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
out vec3 vToCamera;  // linear over a triangle: interpolated exactly, normalised per pixel
#ifdef FLAT
flat out vec3 vNormal;
flat out float vFacing;
flat out vec3 vLit;
flat out float vHighlight;
flat out vec3 vOver;
flat out vec3 vFalloff;
#else
out vec3 vNormal;
out vec3 vLit;
out float vHighlight;
#endif
void main() {
  vec3 p = aPosition * uShape.x + vec3(0.0, aCapEnd * uShape.y, 0.0);
  vec4 world = uModel * vec4(p, 1.0);
  vToCamera = uCameraPosition - world.xyz;
  vec3 n = normalize(uNormalMatrix * aNormal);
  vNormal = n;
  float facing = dot(n, uLightDirection);
  // Half-Lambert, squared: the shadow side still reads its shape instead of going flat.
  float wrapped = facing * 0.5 + 0.5;
  vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  vec3 lit = uColor.rgb * (ambient + uLightColor * (wrapped * wrapped));
  vLit = lit;
  vHighlight = 0.14 * smoothstep(0.0, 0.2, facing);
#ifdef FLAT
  vFacing = facing;
  // How far the face itself is over-lit, and the shoulder's falloff for that (see the
  // fragment stage).
  vOver = max(lit - 0.8, 0.0);
  vFalloff = exp2(vOver * -7.2134752);
#endif
  gl_Position = uViewProjection * world;
}
)";

// Every pixel of a mesh runs this: on a software rasteriser it is most of the frame, so
// powers are multiplications and the distance to the camera shares its square root with
// the view direction.
constexpr const char* kMeshFragment = R"(in vec3 vToCamera;
#ifdef FLAT
flat in vec3 vNormal;  // one normal over a flat face
flat in float vFacing;
flat in vec3 vLit;
flat in float vHighlight;
flat in vec3 vOver;
flat in vec3 vFalloff;
#else
in vec3 vNormal;
in vec3 vLit;
in float vHighlight;
#endif
uniform vec4 uColor;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uFogColor;
uniform vec2 uFogRange;  // start, 1 / (end - start); 0 turns fog off
out vec4 fragColor;
void main() {
#ifdef FLAT
  vec3 n = vNormal;
  float facing = vFacing;
#else
  vec3 n = normalize(vNormal);
  float facing = dot(n, uLightDirection);
#endif
  float distance2 = dot(vToCamera, vToCamera);
  float inverseDistance = inversesqrt(max(distance2, 1e-12));
  vec3 toCamera = vToCamera * inverseDistance;
  float towardsCamera = dot(n, toCamera);
  // n . normalize(l + v), with |l + v|^2 = 2 + 2 l.v for the unit l and v: the rim's n.v
  // is shared and one square root goes.
  float h = max((facing + towardsCamera) * inversesqrt(max(2.0 + 2.0 * dot(uLightDirection, toCamera), 1e-8)), 0.0);
  // The highlight's power 40 as 32 + 8.
  float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4, h32 = h8 * h8;
  h32 *= h32;
  float specular = h32 * h8 * vHighlight;
  float edge = 1.0 - max(towardsCamera, 0.0);
  float rim = edge * edge * edge * 0.16;
  vec3 color = vLit + uLightColor * specular + uAmbientSky * rim;
  // A soft shoulder instead of a hard clip, so over-lit faces keep some shape:
  // min(c, 0.8) + 0.2 (1 - e^(-5 max(c - 0.8, 0))).
#ifdef FLAT
  // The face's own excess has its falloff already; what the highlight and rim add past
  // it is small, and e^-y for it is a short series (off by under 1e-3 for y < 1).
  vec3 y = (max(color - 0.8, 0.0) - vOver) * 5.0;
  vec3 tail = 1.0 - y * (1.0 - y * (0.5 - y * (0.16666667 - y * 0.041666667)));
  color = min(color, 0.8) + 0.2 * (1.0 - vFalloff * min(tail, 1.0));
#else
  vec3 over = max(color - 0.8, 0.0);
  color = min(color, 0.8) + 0.2 * (1.0 - exp2(over * -7.2134752));
#endif
  if (uFogRange.y > 0.0) {
    float fog = clamp((distance2 * inverseDistance - uFogRange.x) * uFogRange.y, 0.0, 1.0);
    color = mix(color, uFogColor, fog * fog * (3.0 - 2.0 * fog));
  }
  fragColor = vec4(color, uColor.a);
}
)";

// DrawShadow scales the plane by twice the radius, so a point 0.5 from the plane's centre lands
// one radius away from groundPoint. vLocal doubles the coordinate to make that distance 1, which
// is where the fragment stage cuts the disc off.
constexpr const char* kShadowVertex = R"(layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec2 vLocal;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vLocal = aPosition.xz * 2.0;
  gl_Position = uViewProjection * world;
}
)";

// With strength 1 the alpha is 1 at the centre and 0.25 * 0.8 = 0.2 where r2 is 0.5. Fog fades the
// alpha instead of mixing in the fog colour, because the ground under the shadow has had its own
// fog applied already.
constexpr const char* kShadowFragment = R"(in vec3 vWorld;
in vec2 vLocal;
uniform float uStrength;
uniform vec3 uCameraPosition;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
  float r2 = dot(vLocal, vLocal);
  if (r2 >= 1.0) discard;
  // Dense core, long soft falloff.
  float falloff = 1.0 - r2;
  float alpha = uStrength * falloff * falloff * (0.6 + 0.4 * falloff);
  if (uFogRange.y > 0.0) {
    alpha *= 1.0 - clamp((distance(vWorld, uCameraPosition) - uFogRange.x) * uFogRange.y, 0.0, 1.0);
  }
  fragColor = vec4(0.02, 0.03, 0.08, alpha);
}
)";

// The sky's gradient is laid out on the CPU as horizontal strips whose corners carry its
// colours: a ramp that is linear between rows interpolates exactly, and the strips are
// close enough that the curve between them is off by far less than a colour step.
constexpr const char* kSkyVertex = R"(layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec4 aColor;
out vec4 vColor;
void main() {
  vColor = aColor;
  // At the far plane: drawn after the meshes, it fills only what they left empty.
  gl_Position = vec4(aPosition, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(in vec4 vColor;
out vec4 fragColor;
void main() {
  // A little noise below one step of 8-bit colour hides banding in the long gradient.
  // (Interleaved gradient noise: no sine per pixel.)
  float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
  fragColor = vec4(vColor.rgb + (noise - 0.5) / 255.0, vColor.a);
}
)";

// Maps 2D units with the origin at the bottom left to clip space: x = 320 in a space 1280 wide
// gives 320 / 1280 * 2 - 1 = -0.5. aLocal is interpolated, so a pixel knows its offset from the
// shape's centre, while the shape's measures are equal at all corners and pass flat.
constexpr const char* k2DVertex = R"(layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
layout(location = 5) in vec2 aMode;
uniform vec2 uSize;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
flat out vec4 vShape;
flat out vec2 vMode;
void main() {
  vUv = aUv;
  vColor = aColor;
  vLocal = aLocal;
  vShape = aShape;
  vMode = aMode;
  gl_Position = vec4(aPosition / uSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One source, three programs chosen by what a batch draws (a batch has one texture):
// TEXT samples the distance field only, SHAPE (the white texture) samples nothing, and
// pictures do both the texture and the rounded corners.
constexpr const char* k2DFragment = R"(in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
flat in vec4 vShape;  // half size x, y, corner radius, edge softness (text: smoothing)
flat in vec2 vMode;   // 0 shape or picture, 1 text; outline thickness
uniform sampler2D uTexture;
uniform float uPixel;  // 2D units per pixel
out vec4 fragColor;
float RoundedBox(vec2 p, vec2 halfSize, float radius) {
  vec2 q = abs(p) - halfSize + radius;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}
float Coverage(float d, float soft) { return clamp(0.5 - d / soft, 0.0, 1.0); }
void main() {
#ifdef TEXT
  float distance = texture(uTexture, vUv).r;
  float w = vShape.w;
  float ink = smoothstep(0.5 - w, 0.5 + w, distance + vShape.z);
  fragColor = vec4(vColor.rgb, vColor.a * ink);
#else
#ifdef SHAPE
  vec4 color = vColor;
#else
  vec4 color = vColor * texture(uTexture, vUv);
#endif
  float radius = min(vShape.z, min(vShape.x, vShape.y));
  float d = RoundedBox(vLocal, vShape.xy, radius);
  float soft = max(vShape.w, uPixel);
  float coverage = Coverage(d, soft);
  if (vMode.y > 0.0) coverage -= Coverage(d + vMode.y, soft);
  fragColor = vec4(color.rgb, color.a * coverage);
#endif
}
)";

// ---------------------------------------------------------------- helpers

GLuint Compile(GLenum stage, const char* defines, const char* source, std::string* log) {
  GLuint shader = glCreateShader(stage);
  // The header has to be the first part, since GLSL wants #version ahead of any other code, and
  // the defines must come before the source that tests them. The null length array below tells GL
  // that the parts end at their terminating zeros.
  const char* parts[] = {gl::kShaderHeader, defines, source};
  glShaderSource(shader, 3, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zero is not a valid shader name, so returning 0 marks the failure for Link. A longer log is
    // cut to fit the buffer.
    char text[2048] = {};
    glGetShaderInfoLog(shader, sizeof text, nullptr, text);
    *log = text;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// `defines` ("#define NAME\n" lines, or "") go before both stages' sources.
GLuint Link(const char* vertexSource, const char* fragmentSource, std::string* error, const char* defines = "") {
  std::string log;
  GLuint vertex = Compile(GL_VERTEX_SHADER, defines, vertexSource, &log);
  // The fragment stage is compiled only when the vertex stage succeeded, so the log holds the
  // first failure and is not overwritten by a second one.
  GLuint fragment = vertex ? Compile(GL_FRAGMENT_SHADER, defines, fragmentSource, &log) : 0;
  if (!vertex || !fragment) {
    if (vertex) glDeleteShader(vertex);
    *error = "shader does not compile: " + log;
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // Deleting an attached shader only marks it: GL keeps it until the program is deleted, so the
  // program is all that has to be tracked from here on, whether or not the link worked.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char text[2048] = {};
    glGetProgramInfoLog(program, sizeof text, nullptr, text);
    *error = std::string("shader does not link: ") + text;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Normals go through the inverse transpose of the model's 3x3 part; the cofactor matrix is
// that times the determinant, which normalising removes, so no division is needed.
std::array<float, 9> NormalMatrix(const Mat4& m, float* determinant) {
  // Mat4 stores columns first, so the lambda swaps the indices to let the formulas below read as
  // row, column.
  auto a = [&](int row, int col) { return m.m[col][row]; };
  std::array<float, 9> c{};  // column-major
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // Taking the next two rows and columns cyclically builds the cofactor's sign in, with no
      // separate alternating factor. For row 0, column 1 it gives a(1,2) * a(2,0) - a(1,0) *
      // a(2,2), which is the signed cofactor.
      int r1 = (row + 1) % 3, r2 = (row + 2) % 3, c1 = (col + 1) % 3, c2 = (col + 2) % 3;
      c[col * 3 + row] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
    }
  }
  *determinant = a(0, 0) * c[0] + a(0, 1) * c[3] + a(0, 2) * c[6];
  // For a mirroring model the cofactors are the inverse transpose times a negative number, and
  // normalising would leave the normals pointing inwards. Scaling by (-1, 1, 1) gives a
  // determinant of -1 and cofactors (1, -1, -1); negated they are (-1, 1, 1), the true inverse
  // transpose.
  if (*determinant < 0) {
    for (float& v : c) v = -v;
  }
  return c;
}

// One corner of a 2D quad, 16 tightly packed floats. The attribute table in Create reads groups
// starting at x, u, r, localX, halfW and mode, so the fields inside a group must stay adjacent and
// in this order. PushQuad2D fills it by position, which depends on the same order.
struct Vertex2D {
  float x, y, u, v;
  float r, g, b, a;
  float localX, localY;
  float halfW, halfH, radius, softness;
  float mode, outline;
};

// Positions are already clip space, -1 to 1, since the sky's vertex stage applies no matrix. The
// colour is read as one four-part attribute starting at r.
struct SkyVertex {
  float x, y;
  float r, g, b, a;
};
// Strips between the horizon and the top; with the flat band below the horizon.
constexpr int kSkyStrips = 16;
// Sixteen strips have 17 edges, and the bottom of the screen adds one more row: 18 rows of two
// corners make 36 vertices.
constexpr int kSkyVertices = 2 * (kSkyStrips + 2);

// The 2D programs, by what a batch's texture holds.
enum Program2D { kShapes, kText, kPictures, kProgram2DCount };

// Names left at 0 mean that nothing was created, as for the boxes and planes in smallMeshes. GL
// ignores 0 when deleting, so the destructor needs no test for them.
struct MeshBuffers {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
};

// Kept per GL texture name in Impl::textures. DrawImage turns v over when the rows are bottom
// first, and DeleteTexture and the Impl destructor leave textures that are not owned alone,
// because their Target deletes them.
struct TextureInfo {
  int width = 0, height = 0;
  bool bottomFirst = false;  // rendered targets hold their rows bottom first
  bool owned = true;         // false for a target's texture
};

}  // namespace

// ---------------------------------------------------------------- state

struct GlBackend::Impl {
  // Mesh programs: [0] flat faces (boxes, planes), [1] round ones.
  GLuint meshPrograms[2] = {0, 0}, shadowProgram = 0, skyProgram = 0;
  // Indexed by Program2D; the defines listed in Create must follow the same order.
  GLuint programs2D[kProgram2DCount] = {0, 0, 0};
  std::array<MeshBuffers, kMeshKindCount> meshes{};
  // The round kinds again with fewer segments, for those drawn small (boxes and planes: unused).
  std::array<MeshBuffers, kMeshKindCount> smallMeshes{};
  GLuint skyVao = 0, skyVbo = 0;
  GLuint vao2D = 0, vbo2D = 0;
  GLuint whiteTexture = 0;
  // Both font arrays are indexed by the `bold` flag: 0 is the regular face, 1 the bold one.
  // Flush2D also recognises a text batch by these two names.
  GLuint fontTextures[2] = {0, 0};
  std::unique_ptr<Font> fonts[2];

  // Uniform locations.
  struct MeshUniforms {
    GLint model, viewProjection, normalMatrix, shape, color, lightDirection, lightColor, ambientSky,
        ambientGround, cameraPosition, fogColor, fogRange;
  } mesh[2]{};
  struct {
    GLint model, viewProjection, strength, cameraPosition, fogRange;
  } shadow{};
  struct {
    // A uniform that a variant does not use has location -1, such as uPixel in the TEXT program
    // and uTexture in SHAPE. GL ignores writes to -1, so Flush2D sets all three without asking
    // which program it has.
    GLint size, pixel, texture;
  } uniforms2D[kProgram2DCount]{};

  // Frame state.
  Mat4 viewProjection, view;
  float projectionScaleY = 1;  // times half the viewport height: pixels per metre at 1 m
  Vec3 cameraPosition;
  Vec3 lightDirection = Vec3{0.4f, 0.8f, -0.45f}.Normalized();
  Color lightColor{0.85f, 0.82f, 0.78f, 1};
  Color ambientSky{0.55f, 0.6f, 0.7f, 1};
  Color ambientGround{0.35f, 0.32f, 0.3f, 1};
  Color fogColor{};
  // An inverse length of 0 means no fog, and the shaders test for exactly that. It also avoids a
  // division per pixel.
  float fogStart = 0, fogInverseLength = 0;
  int viewportWidth = 1, viewportHeight = 1;
  std::pair<int, int> windowViewport{1, 1};  // from the last frame begun on the window
  // Size of the 2D space in its own units, which may differ from the viewport's pixels.
  // SetViewport makes the two equal and Begin2D can change them again.
  float width2D = 1, height2D = 1;
  // Tells the 3D calls whether depth testing and culling have to be switched back on, and
  // PushQuad2D whether they have to be switched off.
  bool in2D = false;

  std::vector<Vertex2D> batch;
  std::vector<GlyphQuad> glyphs;  // scratch for text layout
  // Texture shared by all the quads waiting in `batch`; it means nothing while the batch is empty.
  GLuint batchTexture = 0;

  // Textures that DrawImage accepts, both those made by CreateTexture and those belonging to
  // targets. The font atlases and the white texture are not in here.
  std::unordered_map<GLuint, TextureInfo> textures;
  std::unordered_map<std::string, TextureId> texturesByPath;
  // Not owned; null stands for the window. A Target that is destroyed while bound resets this
  // through BindTarget.
  Target* boundTarget = nullptr;

  // Needs the GL context to be current. It also runs when Create fails halfway, where names not
  // yet made are still 0 and deleting them does nothing.
  ~Impl() {
    for (auto& m : meshes) {
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
      glDeleteVertexArrays(1, &m.vao);
    }
    for (auto& m : smallMeshes) {
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
      glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteVertexArrays(1, &skyVao);
    glDeleteBuffers(1, &skyVbo);
    glDeleteVertexArrays(1, &vao2D);
    glDeleteBuffers(1, &vbo2D);
    glDeleteTextures(1, &whiteTexture);
    glDeleteTextures(2, fontTextures);
    for (auto& [name, info] : textures) {
      if (info.owned) glDeleteTextures(1, &name);
    }
    for (GLuint p : {meshPrograms[0], meshPrograms[1], shadowProgram, skyProgram}) glDeleteProgram(p);
    for (GLuint p : programs2D) glDeleteProgram(p);
  }

  void SetViewport(int width, int height);
  bool UseFewerSegments(MeshKind kind, const Mat4& model, float radiusScale, float halfLength) const;
  // Depth writes, blending and the front face are left out on purpose: DrawSky, DrawMeshShaped and
  // DrawShadow set what they need of these themselves.
  void Enter3D() {
    in2D = false;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  }
};

GlBackend::GlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined down here, after Impl, because the unique_ptr can only delete a complete type.
GlBackend::~GlBackend() = default;

// Builds the programs, then the fonts, then the buffers and textures. Any failure returns nullptr
// with a message, and the half-built Impl releases what it already holds as it goes out of scope.
std::unique_ptr<GlBackend> GlBackend::Create(std::string* error, const BackendOptions& options) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<GlBackend> {
    if (error) *error = why;
    return nullptr;
  };
#ifndef __EMSCRIPTEN__
  // epoxy reports the version as ten times the major number plus the minor, so 3.3 is 33 and the
  // message gets its two digits from / 10 and % 10.
  if (epoxy_gl_version() < 33) {
    return fail("OpenGL 3.3 is needed, the current context offers " + std::to_string(epoxy_gl_version() / 10) +
                "." + std::to_string(epoxy_gl_version() % 10));
  }
#endif
  auto impl = std::make_unique<Impl>();
  std::string why;
  // Each link runs only if the one before it worked, so `why` keeps the message of the first
  // failure.
  impl->meshPrograms[0] = Link(kMeshVertex, kMeshFragment, &why, "#define FLAT\n");
  if (impl->meshPrograms[0]) impl->meshPrograms[1] = Link(kMeshVertex, kMeshFragment, &why);
  if (impl->meshPrograms[1]) impl->shadowProgram = Link(kShadowVertex, kShadowFragment, &why);
  if (impl->shadowProgram) impl->skyProgram = Link(kSkyVertex, kSkyFragment, &why);
  const char* defines2D[kProgram2DCount] = {"#define SHAPE\n", "#define TEXT\n", ""};
  for (int k = 0; k < kProgram2DCount && impl->skyProgram; ++k) {
    impl->programs2D[k] = Link(k2DVertex, k2DFragment, &why, defines2D[k]);
    if (!impl->programs2D[k]) break;
  }
  // The last 2D program can be set only when every earlier step succeeded, so this one test covers
  // the whole chain.
  if (!impl->programs2D[kProgram2DCount - 1]) return fail(why);

  // Baking a face takes a good part of a second on a slow machine: bake both at once.
  std::string boldWhy;
  // The job reports into boldWhy because the regular face uses `why` in the meantime. It holds
  // boldWhy and the options by reference, so get() has to come before any return from this
  // function, and the two error checks wait until after it.
  auto boldFace = StartWork([&] { return Font::Load(options.boldFont, &boldWhy); });
  impl->fonts[0] = Font::Load(options.regularFont, &why);
  impl->fonts[1] = boldFace.get();
  if (!impl->fonts[0]) return fail(why);
  if (!impl->fonts[1]) return fail(boldWhy);

  for (int k = 0; k < 2; ++k) {
    auto& m = impl->mesh[k];
    const GLuint p = impl->meshPrograms[k];
    m.model = glGetUniformLocation(p, "uModel");
    m.viewProjection = glGetUniformLocation(p, "uViewProjection");
    m.normalMatrix = glGetUniformLocation(p, "uNormalMatrix");
    m.shape = glGetUniformLocation(p, "uShape");
    m.color = glGetUniformLocation(p, "uColor");
    m.lightDirection = glGetUniformLocation(p, "uLightDirection");
    m.lightColor = glGetUniformLocation(p, "uLightColor");
    m.ambientSky = glGetUniformLocation(p, "uAmbientSky");
    m.ambientGround = glGetUniformLocation(p, "uAmbientGround");
    m.cameraPosition = glGetUniformLocation(p, "uCameraPosition");
    m.fogColor = glGetUniformLocation(p, "uFogColor");
    m.fogRange = glGetUniformLocation(p, "uFogRange");
  }
  auto& s = impl->shadow;
  s.model = glGetUniformLocation(impl->shadowProgram, "uModel");
  s.viewProjection = glGetUniformLocation(impl->shadowProgram, "uViewProjection");
  s.strength = glGetUniformLocation(impl->shadowProgram, "uStrength");
  s.cameraPosition = glGetUniformLocation(impl->shadowProgram, "uCameraPosition");
  s.fogRange = glGetUniformLocation(impl->shadowProgram, "uFogRange");
  for (int k = 0; k < kProgram2DCount; ++k) {
    // Filled by position: the order must match size, pixel, texture in the struct.
    impl->uniforms2D[k] = {glGetUniformLocation(impl->programs2D[k], "uSize"),
                           glGetUniformLocation(impl->programs2D[k], "uPixel"),
                           glGetUniformLocation(impl->programs2D[k], "uTexture")};
  }

  // Two passes in one loop: the first kMeshKindCount rounds build the full meshes, the second
  // builds the coarser ones. Boxes and planes are skipped in the second, as UseFewerSegments turns
  // them down before smallMeshes is ever indexed.
  for (int k = 0; k < 2 * kMeshKindCount; ++k) {
    const auto kind = static_cast<MeshKind>(k % kMeshKindCount);
    const bool small = k >= kMeshKindCount;
    if (small && (kind == MeshKind::Box || kind == MeshKind::Plane)) continue;
    MeshData data = BuildMesh(kind, small ? kFewerRoundSegments : kRoundSegments);
    MeshBuffers& b = (small ? impl->smallMeshes : impl->meshes)[static_cast<size_t>(kind)];
    glGenVertexArrays(1, &b.vao);
    glBindVertexArray(b.vao);
    glGenBuffers(1, &b.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &b.ibo);
    // The vertex array records the index buffer bound while it is current, so this bind must come
    // after glBindVertexArray. The vertex buffer is recorded by the glVertexAttribPointer calls
    // instead.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, capEnd)));
    b.indexCount = static_cast<GLsizei>(data.indices.size());
  }
  glGenVertexArrays(1, &impl->skyVao);
  glBindVertexArray(impl->skyVao);
  glGenBuffers(1, &impl->skyVbo);
  glBindBuffer(GL_ARRAY_BUFFER, impl->skyVbo);
  // Only reserves the space. DrawSky overwrites the whole of it with an array of the same size, so
  // the count and the vertex type must stay in step between the two places.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kSkyVertices * sizeof(SkyVertex)), nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SkyVertex), reinterpret_cast<void*>(offsetof(SkyVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(SkyVertex), reinterpret_cast<void*>(offsetof(SkyVertex, r)));

  glGenVertexArrays(1, &impl->vao2D);
  glBindVertexArray(impl->vao2D);
  glGenBuffers(1, &impl->vbo2D);
  glBindBuffer(GL_ARRAY_BUFFER, impl->vbo2D);
  // Locations and component counts have to match the layout lines of k2DVertex. The table drives
  // one loop, so a new attribute is one more row here plus a field in Vertex2D.
  const struct {
    GLuint location;
    GLint count;
    size_t offset;
  } attributes[] = {{0, 2, offsetof(Vertex2D, x)},      {1, 2, offsetof(Vertex2D, u)},
                    {2, 4, offsetof(Vertex2D, r)},      {3, 2, offsetof(Vertex2D, localX)},
                    {4, 4, offsetof(Vertex2D, halfW)},  {5, 2, offsetof(Vertex2D, mode)}};
  for (const auto& a : attributes) {
    glEnableVertexAttribArray(a.location);
    glVertexAttribPointer(a.location, a.count, GL_FLOAT, GL_FALSE, sizeof(Vertex2D),
                          reinterpret_cast<void*>(a.offset));
  }
  glBindVertexArray(0);

  // Rows are packed without padding. GL's default alignment of 4 would take an atlas row of 510
  // one-byte texels as 512 and shear the picture; with 1 it steps by exactly the width.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  const uint8_t white[4] = {255, 255, 255, 255};
  // One white texel. Its name mainly serves as a marker: Flush2D picks the SHAPE program by it,
  // and PushQuad2D uses it to decide which quads grow past their edge.
  glGenTextures(1, &impl->whiteTexture);
  glBindTexture(GL_TEXTURE_2D, impl->whiteTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  for (int bold = 0; bold < 2; ++bold) {
    const Font& font = *impl->fonts[bold];
    glGenTextures(1, &impl->fontTextures[bold]);
    glBindTexture(GL_TEXTURE_2D, impl->fontTextures[bold]);
    // One byte per texel goes into the red channel, which the TEXT program reads as 0 to 1. The
    // atlas has its top row first, so v = 0 is the top of a glyph, as the quads' uvMin expects.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.AtlasWidth(), font.AtlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.Atlas().data());
    // A distance field is sampled bilinearly; mipmaps would blur the outline.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  // GL holds an error until it is asked for, so this one check covers the calls above. An error
  // the caller left pending would show up here too.
  if (GLenum e = glGetError(); e != GL_NO_ERROR) return fail("OpenGL error " + std::to_string(e) + " while setting up");
  return std::unique_ptr<GlBackend>(new GlBackend(std::move(impl)));
}

// ---------------------------------------------------------------- frame

void GlBackend::Impl::SetViewport(int width, int height) {
  // Sizes below 1 become 1, because the viewport and the 2D size are both used as divisors. The 2D
  // space goes back to one unit per pixel until Begin2D says otherwise.
  viewportWidth = std::max(width, 1);
  viewportHeight = std::max(height, 1);
  width2D = static_cast<float>(viewportWidth);
  height2D = static_cast<float>(viewportHeight);
  // Remembered only for the window, so BindTarget(nullptr) can bring its size back after drawing
  // into a target of another size.
  if (!boundTarget) windowViewport = {width, height};
  glViewport(0, 0, viewportWidth, viewportHeight);
}

void GlBackend::BeginFrame(int width, int height, Color clear) {
  // Quads still waiting belong to the previous viewport and 2D size, so they are sent before
  // either changes.
  Flush2D();
  impl_->SetViewport(width, height);
  // glClear obeys the depth mask and the scissor. Sky, shadows and 2D leave depth writes off, and
  // without this line the depth buffer would keep the last frame's values.
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  gl::ClearDepthToFar();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Colour blends; destination alpha accumulates coverage, so a picture rendered on a clear
  // background keeps its transparency.
  glEnable(GL_BLEND);
  // Half-opaque paint on a clear background leaves alpha 0.5 * 1 + 0 * 0.5 = 0.5. With the
  // colour's factors it would be 0.5 * 0.5 = 0.25, too transparent when the picture is drawn
  // later.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  impl_->Enter3D();
}

// Sends the last 2D batch, which would otherwise stay in memory. No buffers are swapped here.
void GlBackend::EndFrame() { Flush2D(); }

// ---------------------------------------------------------------- 3D

void GlBackend::DrawSky(Color top, Color bottom, float horizon) {
  Flush2D();
  Impl& s = *impl_;
  s.Enter3D();
  // Rows from the bottom: the bottom colour up to the horizon, then the ramp to the top.
  horizon = Clamp(horizon, 0.0f, 0.95f);
  // Every row is a left and a right corner, from the bottom up, so the whole sky is one triangle
  // strip. With the horizon at 0.5 the rows lie at heights 0, 0.5, 0.53125 and so on up to 1.
  std::array<SkyVertex, kSkyVertices> rows;
  auto row = [&](int index, float height, Color c) {
    const float y = height * 2 - 1;
    rows[static_cast<size_t>(index) * 2] = {-1, y, c.r, c.g, c.b, c.a};
    rows[static_cast<size_t>(index) * 2 + 1] = {1, y, c.r, c.g, c.b, c.a};
  };
  // This row and the next, where the ramp is 0, both carry the bottom colour, which makes the band
  // below the horizon flat.
  row(0, 0, bottom);
  for (int k = 0; k <= kSkyStrips; ++k) {
    const float t = static_cast<float>(k) / kSkyStrips;
    // A smoothstep weighted 0.35 plus a straight line weighted 0.65, so it still runs from 0 to 1.
    // At t = 0.25 it is 0.15625 * 0.35 + 0.1625, about 0.217: a little slower near the horizon
    // than a plain line.
    const float ramp = t * t * (3 - 2 * t) * 0.35f + t * 0.65f;
    const Color c{bottom.r + (top.r - bottom.r) * ramp, bottom.g + (top.g - bottom.g) * ramp,
                  bottom.b + (top.b - bottom.b) * ramp, bottom.a + (top.a - bottom.a) * ramp};
    row(k + 1, horizon + (1 - horizon) * t, c);
  }
  // Only where no mesh was drawn (the depth buffer still holds the far plane).
  glEnable(GL_DEPTH_TEST);
  // The sky's depth equals the cleared value, so the test must accept equal depths; GL_LESS would
  // reject the sky everywhere.
  glDepthFunc(GL_LEQUAL);
  // The front face is whatever the last mesh set, so the strip might count as a back face. Culling
  // is off for this one draw.
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  // An opaque mesh before this has left blending off, and the sky's colours may carry an alpha
  // below 1.
  glEnable(GL_BLEND);
  glUseProgram(s.skyProgram);
  glBindVertexArray(s.skyVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.skyVbo);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof rows), rows.data());
  glDrawArrays(GL_TRIANGLE_STRIP, 0, kSkyVertices);
  glEnable(GL_CULL_FACE);
}

void GlBackend::SetCamera(const Mat4& view, const Mat4& projection, Vec3 cameraPosition) {
  // The view applies first, then the projection. cameraPosition must belong to the same view: the
  // shaders use it for highlights, rim and fog, and UseFewerSegments for distances.
  impl_->viewProjection = projection * view;
  impl_->cameraPosition = cameraPosition;
  impl_->view = view;
  // For a perspective projection this is 1 / tan(half the vertical field of view), which
  // UseFewerSegments turns into pixels per metre.
  impl_->projectionScaleY = projection.m[1][1];
}

// Returns where the horizon crosses the middle of the view as a fraction of the height from the
// bottom, the form DrawSky takes. It reads the stored matrices, so SetCamera comes first.
float GlBackend::HorizonHeight() const {
  // Far along the camera's level forward direction; the view matrix's third row is the
  // camera's forward axis in world space.
  const Mat4& v = impl_->view;
  // Dropping y levels the direction. Looking straight up or down leaves no length to normalise,
  // and the answer is then 0.
  Vec3 forward{v.m[0][2], 0, v.m[2][2]};
  if (forward.LengthSquared() < 1e-8f) return 0;
  Vec3 far = impl_->cameraPosition + forward.Normalized() * 1e4f;
  const Mat4& m = impl_->viewProjection;
  float y = m.m[0][1] * far.x + m.m[1][1] * far.y + m.m[2][1] * far.z + m.m[3][1];
  float w = m.m[0][3] * far.x + m.m[1][3] * far.y + m.m[2][3] * far.z + m.m[3][3];
  // A point with w of 0 or less is not in front of the camera, and dividing by w would give a
  // meaningless height. Otherwise y / w runs from -1 to 1 over the screen: 0.2 becomes 0.6.
  if (w <= 0) return 0;
  return Clamp01(y / w * 0.5f + 0.5f);
}

void GlBackend::SetLight(Vec3 directionTowardsLight, Color light, Color ambientSky, Color ambientGround) {
  Vec3 d = directionTowardsLight.Normalized();
  // If normalising leaves no length, the light comes from straight above, so the shaders still get
  // a unit vector.
  impl_->lightDirection = d.LengthSquared() > 0 ? d : Vec3::Up();
  impl_->lightColor = light;
  impl_->ambientSky = ambientSky;
  impl_->ambientGround = ambientGround;
}

void GlBackend::SetFog(Color color, float start, float end) {
  impl_->fogColor = color;
  impl_->fogStart = start;
  // Fog from 20 to 70 stores 1 / 50 = 0.02, and at distance 45 the shader gets (45 - 20) * 0.02 =
  // 0.5. An end at or before the start stores 0, which switches fog off instead of dividing by
  // zero.
  impl_->fogInverseLength = end > start ? 1.0f / (end - start) : 0.0f;
}

void GlBackend::DrawMesh(MeshKind kind, const Mat4& model, Color color) {
  // A capsule drawn this way has radius 0.5 and ends 0.5 + 0.5 = 1 from its centre, before the
  // model matrix scales it. Other kinds have no halves to move apart.
  DrawMeshShaped(kind, model, color, 1.0f, kind == MeshKind::Capsule ? 0.5f : 0.0f);
}

void GlBackend::DrawCapsule(const Mat4& model, float radius, float height, Color color) {
  radius = std::max(radius, 0.0f);
  // `height` includes the round ends. Radius 0.3 and height 1.8 give a scale of 0.6 and a half
  // length of 0.9 - 0.3 = 0.6, so the tip lies at 0.9. Below twice the radius the half length
  // stops at 0 and a sphere is left. Doing this in the shader keeps the ends round, where a
  // stretched model matrix would not.
  DrawMeshShaped(MeshKind::Capsule, model, color, radius * 2.0f, std::max(height * 0.5f - radius, 0.0f));
}

// A round primitive whose outline is at most kFewerRoundSegmentsUpTo pixels in radius
// wherever it lies looks the same with fewer segments (its vertex lighting too, within a
// fraction of a colour step), at a third of the triangles.
bool GlBackend::Impl::UseFewerSegments(MeshKind kind, const Mat4& model, float radiusScale, float halfLength) const {
  if (kind == MeshKind::Box || kind == MeshKind::Plane) return false;
  auto column = [&](int c) {
    // The length of a matrix column is the model's scale along that axis, whatever its rotation.
    return std::sqrt(model.m[c][0] * model.m[c][0] + model.m[c][1] * model.m[c][1] + model.m[c][2] * model.m[c][2]);
  };
  const float across = std::max(column(0), column(2)) * 0.5f * radiusScale;  // radius round the Y axis
  const float along = column(1) * (kind == MeshKind::Sphere ? 0.5f * radiusScale : 0.5f * radiusScale + halfLength);
  const Vec3 centre{model.m[3][0], model.m[3][1], model.m[3][2]};
  // Its nearest point can be no nearer than this.
  const float nearest = (centre - cameraPosition).Length() - std::max(across, along);
  // The camera is inside or touching the bounds, so there is no usable distance and the full mesh
  // is drawn. Written as a negation, the test also catches a NaN.
  if (!(nearest > 0)) return false;
  // With a projection scale of 2 and a viewport 1000 high this is 1000 pixels per metre at 1 m and
  // 50 at 20 m, where a sphere of radius 0.1 covers 5 pixels.
  const float pixelsPerMetre = projectionScaleY * 0.5f * static_cast<float>(viewportHeight) / nearest;
  // A long shape's length does not count, since only the radius decides whether its outline shows
  // corners. A sphere stretched along Y does bulge that way, so there both are compared.
  return std::max(across, kind == MeshKind::Sphere ? along : 0.0f) * pixelsPerMetre <= kFewerRoundSegmentsUpTo;
}

void GlBackend::DrawMeshShaped(MeshKind kind, const Mat4& model, Color color, float radiusScale, float halfLength) {
  // Waiting 2D quads go out first, while the 2D state they rely on is still set; only then may
  // depth testing and culling come back on.
  Flush2D();
  Impl& s = *impl_;
  if (s.in2D) s.Enter3D();
  float determinant = 0;
  std::array<float, 9> normalMatrix = NormalMatrix(model, &determinant);
  if (determinant == 0) return;  // squashed flat: nothing to see
  // Triangles wind clockwise on screen when they face the camera; a mirroring model flips that.
  glFrontFace(determinant > 0 ? GL_CW : GL_CCW);
  // Translucent meshes test depth but do not write it, so they cannot hide what is drawn later
  // behind them. For correct blending the caller has to draw them after the opaque ones, farthest
  // first.
  const bool translucent = color.a < 1.0f;
  glDepthMask(translucent ? GL_FALSE : GL_TRUE);
  // An opaque mesh replaces what is behind it: no blending (cheaper per pixel; the same
  // colour and alpha as blending with alpha 1). Each kind of drawing sets the blending and
  // depth writes it needs and leaves them so: a run of opaque meshes changes no state
  // between its draws, which would have the driver look its shaders up again each time.
  if (translucent) glEnable(GL_BLEND);
  else glDisable(GL_BLEND);
  // Boxes and planes use the FLAT program, where one vertex's lighting stands for the whole
  // triangle. On a round mesh that would show every facet.
  const int variant = kind == MeshKind::Box || kind == MeshKind::Plane ? 0 : 1;
  const Impl::MeshUniforms& u = s.mesh[variant];
  glUseProgram(s.meshPrograms[variant]);
  // Uniforms belong to a program, and two programs take turns here. Sending the full set with
  // every draw means a change of camera, light or fog cannot leave one of them with old values.
  glUniformMatrix4fv(u.model, 1, GL_FALSE, model.Data());
  glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, s.viewProjection.Data());
  glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, normalMatrix.data());
  glUniform2f(u.shape, radiusScale, halfLength);
  glUniform4f(u.color, color.r, color.g, color.b, color.a);
  glUniform3f(u.lightDirection, s.lightDirection.x, s.lightDirection.y, s.lightDirection.z);
  glUniform3f(u.lightColor, s.lightColor.r, s.lightColor.g, s.lightColor.b);
  glUniform3f(u.ambientSky, s.ambientSky.r, s.ambientSky.g, s.ambientSky.b);
  glUniform3f(u.ambientGround, s.ambientGround.r, s.ambientGround.g, s.ambientGround.b);
  glUniform3f(u.cameraPosition, s.cameraPosition.x, s.cameraPosition.y, s.cameraPosition.z);
  glUniform3f(u.fogColor, s.fogColor.r, s.fogColor.g, s.fogColor.b);
  glUniform2f(u.fogRange, s.fogStart, s.fogInverseLength);
  const bool small = s.UseFewerSegments(kind, model, radiusScale, halfLength);
  const MeshBuffers& b = (small ? s.smallMeshes : s.meshes)[static_cast<size_t>(kind)];
  glBindVertexArray(b.vao);
  glDrawElements(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT, nullptr);
}

void GlBackend::DrawShadow(Vec3 groundPoint, float radius, float strength) {
  // Nothing to draw, so it returns before the flush and an open 2D batch stays whole.
  if (radius <= 0 || strength <= 0) return;
  Flush2D();
  Impl& s = *impl_;
  if (s.in2D) s.Enter3D();
  // Lifted a hair and pulled towards the camera in depth so it never fights the ground.
  Mat4 model = Mat4::TRS(groundPoint + Vec3{0, 0.002f, 0}, Quat::Identity(), {radius * 2, 1, radius * 2});
  // The model only scales by positive amounts, so the facing side is always clockwise; a mirrored
  // mesh before this may have left the opposite setting.
  glFrontFace(GL_CW);
  // Shadows that overlap at the same height all blend in, since none of them writes depth.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // The negative offset brings the depth nearer to the camera. It is switched off again after the
  // draw, because no other drawing here resets it and meshes would be shifted as well.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -4.0f);
  glUseProgram(s.shadowProgram);
  glUniformMatrix4fv(s.shadow.model, 1, GL_FALSE, model.Data());
  glUniformMatrix4fv(s.shadow.viewProjection, 1, GL_FALSE, s.viewProjection.Data());
  glUniform1f(s.shadow.strength, Clamp01(strength));
  glUniform3f(s.shadow.cameraPosition, s.cameraPosition.x, s.cameraPosition.y, s.cameraPosition.z);
  glUniform2f(s.shadow.fogRange, s.fogStart, s.fogInverseLength);
  const MeshBuffers& b = s.meshes[static_cast<size_t>(MeshKind::Plane)];
  glBindVertexArray(b.vao);
  glDrawElements(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT, nullptr);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// ---------------------------------------------------------------- 2D

void GlBackend::Begin2D(int width, int height) {
  Flush2D();
  Impl& s = *impl_;
  s.in2D = true;
  // At least 1, because the vertex stage divides by this size. It need not match the viewport:
  // 1280 units over 2560 pixels makes uPixel 0.5, and edges stay one pixel soft.
  s.width2D = static_cast<float>(std::max(width, 1));
  s.height2D = static_cast<float>(std::max(height, 1));
  // 2D has no depth: later quads simply cover earlier ones. With culling off the winding of the
  // quads does not matter either.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
}

// Called before anything that changes the viewport, target or 3D state, or deletes a texture the
// batch may use. Quads enter the batch only through PushQuad2D, which has already set up 2D, so
// only blending, program and buffers are set here.
void GlBackend::Flush2D() {
  Impl& s = *impl_;
  if (s.batch.empty()) return;
  // One texture per batch, so one program: plain shapes sample nothing.
  const Program2D program = s.batchTexture == s.whiteTexture                                       ? kShapes
                            : s.batchTexture == s.fontTextures[0] || s.batchTexture == s.fontTextures[1] ? kText
                                                                                                    : kPictures;
  // Needed even in 2D mode: an opaque mesh drawn earlier leaves blending off and Begin2D does not
  // touch it.
  glEnable(GL_BLEND);
  glUseProgram(s.programs2D[program]);
  glUniform2f(s.uniforms2D[program].size, s.width2D, s.height2D);
  glUniform1f(s.uniforms2D[program].pixel, s.width2D / static_cast<float>(s.viewportWidth));
  glUniform1i(s.uniforms2D[program].texture, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, s.batchTexture);
  glBindVertexArray(s.vao2D);
  glBindBuffer(GL_ARRAY_BUFFER, s.vbo2D);
  // Replacing the whole store lets the driver hand out fresh memory instead of waiting for a draw
  // that still reads the old contents.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.batch.size() * sizeof(Vertex2D)), s.batch.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(s.batch.size()));
  s.batch.clear();
}

// Appends one quad as two triangles. Shape, colour and mode are repeated in all six vertices
// rather than set as uniforms, which lets different shapes share one draw call as long as their
// texture is the same.
void GlBackend::PushQuad2D(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color, float radius, float softness,
                           float mode, uint32_t texture, float outline) {
  Impl& s = *impl_;
  // Drawing 2D right after 3D switches over by itself, keeping the last 2D size.
  if (!s.in2D) Begin2D(static_cast<int>(s.width2D), static_cast<int>(s.height2D));
  // Must come before batchTexture changes: Flush2D binds that field, and the waiting quads would
  // be drawn with the wrong texture.
  if (texture != s.batchTexture && !s.batch.empty()) Flush2D();
  s.batchTexture = texture;
  const Vec2 centre = (min + max) * 0.5f, half = (max - min) * 0.5f;
  // Shapes grow past their edge so the antialiased fringe has pixels to land on.
  float grow = mode == 0 && texture == s.whiteTexture ? softness * 0.5f + 1.0f : 0.0f;
  // The half size above is taken before growing, so the shader still measures from the true edge.
  // A softness of 8 fades out 4 units beyond the edge and the quad grows by 5. Text and pictures
  // do not grow, as that would stretch their texture.
  const Vec2 lo = min - Vec2{grow, grow}, hi = max + Vec2{grow, grow};
  auto vertex = [&](float x, float y, float u, float v) {
    s.batch.push_back({x, y, u, v, color.r, color.g, color.b, color.a, x - centre.x, y - centre.y, half.x, half.y,
                       radius, softness, mode, outline});
  };
  // uvMin belongs to the top-left corner (higher y).
  vertex(lo.x, hi.y, uvMin.x, uvMin.y);
  vertex(lo.x, lo.y, uvMin.x, uvMax.y);
  vertex(hi.x, lo.y, uvMax.x, uvMax.y);
  vertex(lo.x, hi.y, uvMin.x, uvMin.y);
  vertex(hi.x, lo.y, uvMax.x, uvMax.y);
  vertex(hi.x, hi.y, uvMax.x, uvMin.y);
}

void GlBackend::DrawRect(Vec2 min, Vec2 max, Color color, float cornerRadius) {
  // Empty or inverted rectangles draw nothing, and the same test opens the other rectangle calls.
  if (max.x <= min.x || max.y <= min.y) return;
  // A softness of 0 still gives a smooth edge, as the shader raises it to one pixel. It also
  // limits the radius to half the shorter side, so a huge value makes a pill shape.
  PushQuad2D(min, max, {0.5f, 0.5f}, {0.5f, 0.5f}, color, std::max(cornerRadius, 0.0f), 0, 0, impl_->whiteTexture);
}

void GlBackend::DrawSoftRect(Vec2 min, Vec2 max, Color color, float cornerRadius, float softness) {
  if (max.x <= min.x || max.y <= min.y) return;
  // The fade is centred on the edge: with a softness of 10 the colour is full 5 units inside and
  // gone 5 units outside.
  PushQuad2D(min, max, {0.5f, 0.5f}, {0.5f, 0.5f}, color, std::max(cornerRadius, 0.0f), std::max(softness, 0.0f), 0,
             impl_->whiteTexture);
}

void GlBackend::DrawRectOutline(Vec2 min, Vec2 max, Color color, float thickness, float cornerRadius) {
  if (max.x <= min.x || max.y <= min.y || thickness <= 0) return;
  // The line lies inside the rectangle. The shader subtracts the coverage of the same shape shrunk
  // by the thickness, so 3 keeps the outer 3 units.
  PushQuad2D(min, max, {0.5f, 0.5f}, {0.5f, 0.5f}, color, std::max(cornerRadius, 0.0f), 0, 0, impl_->whiteTexture,
             thickness);
}

void GlBackend::DrawCircle(Vec2 centre, float radius, Color color) {
  if (radius <= 0) return;
  // A square whose corner radius is half its side: the rounded-box distance then reduces to the
  // distance from the centre minus the radius, a true circle.
  PushQuad2D(centre - Vec2{radius, radius}, centre + Vec2{radius, radius}, {0.5f, 0.5f}, {0.5f, 0.5f}, color, radius,
             0, 0, impl_->whiteTexture);
}

void GlBackend::DrawImage(Vec2 min, Vec2 max, TextureId texture, Color tint, Vec2 uvMin, Vec2 uvMax,
                          float cornerRadius) {
  if (max.x <= min.x || max.y <= min.y) return;
  auto it = impl_->textures.find(texture);
  if (it == impl_->textures.end()) {
    // No picture: a plain tinted rectangle keeps layouts visible.
    DrawRect(min, max, tint, cornerRadius);
    return;
  }
  // Moves the area to rows counted from the bottom: v from 0.2 to 0.4 becomes 0.8 to 0.6, which
  // picks the same part of the picture, the right way up.
  if (it->second.bottomFirst) {
    uvMin.y = 1 - uvMin.y;
    uvMax.y = 1 - uvMax.y;
  }
  PushQuad2D(min, max, uvMin, uvMax, tint, std::max(cornerRadius, 0.0f), 0, 0, texture);
}

// Lays the text out once, then draws every outline before any fill, so a letter's outline cannot
// cover its neighbour. Both passes use the same atlas and therefore stay in one batch.
void GlBackend::DrawTextOutlined(std::string_view utf8, Vec2 anchor, float pixelSize, Color color, Color outlineColor,
                                 float outlineWidth, TextAlign horizontal, VerticalAlign vertical, bool bold) {
  if (utf8.empty() || pixelSize <= 0) return;
  Impl& s = *impl_;
  std::vector<GlyphQuad>& quads = s.glyphs;
  // The scratch list is kept between calls so its memory is reused.
  quads.clear();
  missingGlyphs_ += s.fonts[bold]->Layout(utf8, anchor, pixelSize, horizontal, vertical, quads);
  // Sharpness depends on real pixels, not 2D units: size 20 in a space 1280 wide on a 2560 pixel
  // viewport is 40 on screen.
  const float pixelsPerUnit = static_cast<float>(s.viewportWidth) / s.width2D;
  const float screenSize = pixelSize * pixelsPerUnit;
  // Half a screen pixel in distance-field units, so the edge is one pixel wide at any size.
  const float fieldPerBakePixel = 128.0f / Font::kSpread / 255.0f;
  // One bake pixel is 128 / 8 / 255, about 0.063 of the field's 0 to 1 range. Text 28 pixels high
  // shrinks the bake size of 56 by 2, so half a screen pixel is one bake pixel and the smoothing
  // is 0.063.
  const float smoothing = 0.5f * fieldPerBakePixel * Font::kBakeSize / screenSize;
  // Small text gets a touch heavier: a thin distance-field outline looks grey at 20 px.
  const float weight = Clamp01((32.0f - screenSize) / 16.0f) * 0.04f;
  // The weight is 0 from 32 screen pixels up, 0.02 at 24 and 0.04 from 16 down. The outline's
  // growth is added to it, so outline and fill are thickened alike.
  if (outlineColor.a > 0 && outlineWidth > 0) {
    // The field reaches kSpread bake pixels outside the outline, so that caps the width.
    float grow = std::min(outlineWidth * pixelsPerUnit * Font::kBakeSize / screenSize, Font::kSpread - 1.0f);
    // An outline of 2 pixels on 28 pixel text is 2 * 56 / 28 = 4 bake pixels; the cap is 7. For
    // text the radius slot carries this amount, about 0.25 here, which the shader adds to the
    // sampled distance, moving the visible edge outwards.
    for (const GlyphQuad& q : quads) {
      PushQuad2D(q.min, q.max, q.uvMin, q.uvMax, outlineColor, weight + grow * fieldPerBakePixel, smoothing, 1,
                 s.fontTextures[bold]);
    }
  }
  for (const GlyphQuad& q : quads) {
    PushQuad2D(q.min, q.max, q.uvMin, q.uvMax, color, weight, smoothing, 1, s.fontTextures[bold]);
  }
}

void GlBackend::DrawText(std::string_view utf8, Vec2 anchor, float pixelSize, Color color, TextAlign horizontal,
                         VerticalAlign vertical, bool bold) {
  DrawTextOutlined(utf8, anchor, pixelSize, color, {0, 0, 0, 0}, 0, horizontal, vertical, bold);
}

Vec2 GlBackend::MeasureText(std::string_view utf8, float pixelSize, bool bold) const {
  // Measuring uses the CPU-side font alone, so it sends no batch and changes no GL state.
  return impl_->fonts[bold]->Measure(utf8, pixelSize);
}

std::string GlBackend::WrapText(std::string_view utf8, float pixelSize, float maxWidth, bool bold) const {
  return impl_->fonts[bold]->Wrap(utf8, pixelSize, maxWidth);
}

const Font& GlBackend::GetFont(bool bold) const { return *impl_->fonts[bold]; }

// ---------------------------------------------------------------- textures

TextureId GlBackend::CreateTexture(const Image& image) {
  // The byte count is worked out as size_t, so a large picture cannot overflow an int; 100 by 50
  // needs 20000 bytes. Zero is never a texture name, so it can stand for failure.
  if (image.Empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) return 0;
  Flush2D();
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  // Pictures are often drawn smaller than they are, and the mipmaps keep them from shimmering.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  impl_->textures[name] = {image.width, image.height, false, true};
  return name;
}

TextureId GlBackend::LoadTexture(const std::filesystem::path& png, std::string* error) {
  // Normalising lets "a/./b.png" and "a/b.png" share one texture. It works on the text of the path
  // only and does not follow links.
  std::string key = png.lexically_normal().string();
  if (auto it = impl_->texturesByPath.find(key); it != impl_->texturesByPath.end()) return it->second;
  Image image;
  if (!LoadPng(png, image, error)) return 0;
  TextureId id = CreateTexture(image);
  // Only successes are remembered, so a file that failed to load is tried again on the next call.
  // Callers asking for the same path share one id, and deleting it ends it for all of them.
  if (id) impl_->texturesByPath[key] = id;
  return id;
}

void GlBackend::DeleteTexture(TextureId texture) {
  auto it = impl_->textures.find(texture);
  // An unknown id is ignored, and a target's texture is left to its Target.
  if (it == impl_->textures.end() || !it->second.owned) return;
  // The batch may still hold quads with this texture, so they are drawn while it exists.
  Flush2D();
  // Otherwise LoadTexture would keep returning the deleted name, which GL may by then have given
  // to another texture.
  std::erase_if(impl_->texturesByPath, [&](const auto& entry) { return entry.second == texture; });
  GLuint name = texture;
  glDeleteTextures(1, &name);
  impl_->textures.erase(it);
}

Vec2 GlBackend::TextureSize(TextureId texture) const {
  auto it = impl_->textures.find(texture);
  if (it == impl_->textures.end()) return {0, 0};
  return {static_cast<float>(it->second.width), static_cast<float>(it->second.height)};
}

// ---------------------------------------------------------------- pixels and targets

namespace {

// Copies the multisampled buffer into the texture that is read and drawn from.
void Resolve(const GlBackend::Target& t, GLuint msFramebuffer, GLuint framebuffer) {
  // Both bindings are saved and put back, so a resolve in the middle of a frame does not redirect
  // the drawing that follows.
  GLint draw = 0, read = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, msFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  // The two rectangles are the same size because a multisampled buffer cannot be scaled while it
  // is resolved. Only colour is copied; depth matters just while drawing.
  glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
}

}  // namespace

void GlBackend::ReadPixels(int width, int height, Image& out) {
  Flush2D();
  width = std::max(width, 0);
  height = std::max(height, 0);
  out.width = width;
  out.height = height;
  // Negative sizes were raised to 0, so they give an empty image and the next line returns before
  // any GL call.
  out.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  if (out.rgba.empty()) return;
  Target* t = impl_->boundTarget;
  // glReadPixels cannot read a multisampled framebuffer, so the samples are resolved into the
  // target's texture and read from there. The read binding goes back afterwards.
  if (t && t->msFramebuffer) {
    Resolve(*t, t->msFramebuffer, t->framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t->framebuffer);
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (!t) glReadBuffer(GL_BACK);  // the frame being drawn, not the one on show
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  if (t && t->msFramebuffer) glBindFramebuffer(GL_READ_FRAMEBUFFER, t->msFramebuffer);
  // GL delivers the bottom row first; images here keep the top row first.
  FlipRows(out);
}

std::unique_ptr<GlBackend::Target> GlBackend::CreateTarget(int width, int height, int samples) {
  Flush2D();
  GLint maxSamples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  std::unique_ptr<Target> t(new Target());
  t->owner = this;
  t->width = std::max(width, 1);
  t->height = std::max(height, 1);
  // Kept between 1 and what the driver offers; 1 means no multisampling, and the texture is then
  // drawn into directly.
  t->samples = std::clamp(samples, 1, std::max(static_cast<int>(maxSamples), 1));

  GLint previous = 0;
  // Remembered so that making a target in the middle of a frame leaves the current one bound.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGenTextures(1, &t->texture);
  glBindTexture(GL_TEXTURE_2D, t->texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The texture has a single level, and GL's default filter expects mipmaps: without this it would
  // count as incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &t->framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->texture, 0);
  // With multisampling, drawing goes to a second framebuffer made of renderbuffers, and Resolve
  // copies its colour into the texture. Depth is attached to whichever framebuffer is drawn into.
  if (t->samples > 1) {
    glGenFramebuffers(1, &t->msFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t->msFramebuffer);
    glGenRenderbuffers(1, &t->msColor);
    glBindRenderbuffer(GL_RENDERBUFFER, t->msColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, t->samples, GL_RGBA8, t->width, t->height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->msColor);
    glGenRenderbuffers(1, &t->msDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, t->msDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, t->samples, GL_DEPTH24_STENCIL8, t->width, t->height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t->msDepth);
  } else {
    glGenRenderbuffers(1, &t->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, t->width, t->height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t->depth);
  }
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  // The Target's destructor frees what was created. The texture is not registered yet, so its
  // erase from the map finds nothing.
  if (!complete) return nullptr;
  // Registering it lets DrawImage take the texture like any other: rows bottom first, and not
  // owned, so it is not deleted twice.
  impl_->textures[t->texture] = {t->width, t->height, true, false};
  return t;
}

// Waiting quads may sample this texture, so they go first. If the target is bound, the window
// takes over with its own viewport before the framebuffer disappears. The destructor calls into
// the backend, so the backend must outlive its targets.
GlBackend::Target::~Target() {
  if (owner) {
    owner->Flush2D();
    if (owner->impl_->boundTarget == this) owner->BindTarget(nullptr);
    owner->impl_->textures.erase(texture);
  }
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteFramebuffers(1, &msFramebuffer);
  glDeleteRenderbuffers(1, &msColor);
  glDeleteRenderbuffers(1, &msDepth);
  glDeleteRenderbuffers(1, &depth);
  glDeleteTextures(1, &texture);
}

void GlBackend::BindTarget(Target* target) {
  Flush2D();
  // Set after the flush, so waiting quads reach the old framebuffer, and before SetViewport, which
  // looks at it to decide whether the size belongs to the window.
  impl_->boundTarget = target;
  GLuint framebuffer = 0;
  if (target) framebuffer = target->msFramebuffer ? target->msFramebuffer : target->framebuffer;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  if (target) {
    impl_->SetViewport(target->width, target->height);
  } else {
    // The size last set for the window, so drawing can go on there without another BeginFrame.
    impl_->SetViewport(impl_->windowViewport.first, impl_->windowViewport.second);
  }
}

TextureId GlBackend::TargetTexture(Target& target) {
  // The texture shows what was drawn up to this call. With multisampling, later drawing reaches it
  // only through another resolve, so ask again after drawing more.
  Flush2D();
  if (target.msFramebuffer) Resolve(target, target.msFramebuffer, target.framebuffer);
  return target.texture;
}

}  // namespace platform
