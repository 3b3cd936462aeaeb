// The OpenGL 3.3 core backend: instanced lit meshes with one sun shadow map, fog and a
// gradient sky, alpha-blended billboards and meshes, and the 2D overlay.

#include "engine/log/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unordered_map>

namespace engine::render {
namespace {

// Compiled with SHADOW_SAMPLES (1 or 4), PER_VERTEX (0 or 1: lighting and fog per vertex)
// and TEXTURED (0 or 1) defined in front.
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vLight;
#if PER_VERTEX
uniform int uHasSun;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
out vec3 vAmbientLight;
out vec3 vSunLight;
out float vSlope;
out float vFog;
uniform vec3 uCameraPosition;
uniform int uFog;
uniform vec2 uFogRange;
#endif
void main() {
    vec4 world = iModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(iModel) * aNormal;
    vUv = aUv;
    vColor = aColor * iColor;
    vLight = uLightViewProjection * world;
    gl_Position = uViewProjection * world;
#if PER_VERTEX
    vec3 n = normalize(vNormal);
    float facing = max(dot(n, -uSunDirection), 0.0);
    vAmbientLight = uAmbient * (0.75 + 0.25 * n.y);
    vSunLight = uHasSun == 1 ? uSunColor * facing : vec3(0.0);
    vSlope = 1.0 - facing;
    float d = distance(world.xyz, uCameraPosition);
    vFog = uFog == 0 ? 1.0
                     : clamp((uFogRange.y - d) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
#endif
}
)";

// Shared by the fragment shaders that fade with distance. The factor is 1 up to the fog's start
// and 0 from its end: with a range of 100 to 300, a point 200 away keeps half its own colour. The
// max keeps the division valid when both ends are equal.
constexpr const char* kFogFunction = R"(
uniform vec3 uCameraPosition;
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
vec3 ApplyFog(vec3 color, vec3 world) {
    if (uFog == 0) return color;
    float d = distance(world, uCameraPosition);
    float f = clamp((uFogRange.y - d) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    return mix(uFogColor, color, f);
}
)";

// Has no #version line and relies on the defines and kFogFunction placed in front of it by Init.
// Ambient light depends on the normal's height: full facing up, 0.75 sideways, 0.5 facing down.
// Points outside the shadow map count as lit. The shadow strength sets how much sun a shadow
// removes: at 0.6 a fully covered point still gets 0.4 of it.
constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vLight;
#if PER_VERTEX
in vec3 vAmbientLight;
in vec3 vSunLight;
in float vSlope;
in float vFog;
#endif
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform int uShadows;
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform int uHasSun;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform int uUnlit;
out vec4 oColor;
float Shadow(float slope) {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // The map holds the casters' far sides, well behind any lit face, so only a sliver of
    // bias is needed (depth spans 800 m: 0.0001 is 8 cm); more would lift the shadows of
    // things close to the ground, a bike's say, off it.
    float bias = 0.0001 + 0.0003 * slope;
#if SHADOW_SAMPLES == 1
    return texture(uShadowMap, vec3(p.xy, p.z - bias));
#else
    float lit = 0.0;
    lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * uShadowTexel, p.z - bias));
    lit += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * uShadowTexel, p.z - bias));
    lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * uShadowTexel, p.z - bias));
    lit += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * uShadowTexel, p.z - bias));
    return lit * 0.25;
#endif
}
void main() {
#if TEXTURED
    vec4 base = texture(uTexture, vUv) * vColor;
#else
    vec4 base = vColor;
#endif
    vec3 color = base.rgb;
    if (uUnlit == 0) {
#if PER_VERTEX
        vec3 light = vAmbientLight;
        if (uHasSun == 1) {
            float shadow = 1.0;
            if (uShadows == 1) shadow = mix(1.0, Shadow(vSlope), uShadowStrength);
            light += vSunLight * shadow;
        }
#else
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 light = uAmbient * (0.75 + 0.25 * n.y);
        if (uHasSun == 1) {
            float facing = max(dot(n, -uSunDirection), 0.0);
            float shadow = 1.0;
            if (uShadows == 1 && facing > 0.0) {
                shadow = mix(1.0, Shadow(1.0 - abs(dot(n, uSunDirection))), uShadowStrength);
            }
            light += uSunColor * facing * shadow;
        }
#endif
        color = base.rgb * light;
    }
#if PER_VERTEX
    oColor = vec4(uFog == 0 ? color : mix(uFogColor, color, vFog), base.a);
#else
    oColor = vec4(ApplyFog(color, vWorld), base.a);
#endif
}
)";

// Uses the same attribute locations as the lit shader, 0 for the position and 4 to 7 for the model
// matrix, so the vertex arrays made by MeshOf serve both passes.
constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 4) in mat4 iModel;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * iModel * vec4(aPosition, 1.0); }
)";

// Writes no colour: the shadow framebuffer has only a depth attachment, and depth is written
// without any help from the shader.
constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// Builds one triangle from the vertex number alone: 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3),
// which covers the whole view. With z equal to w the depth comes out as exactly 1.0, the value the
// depth buffer is cleared to, so the sky needs a less-or-equal test.
constexpr const char* kSkyVertex = R"(#version 330 core
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
out vec3 vDirection;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    // The way from the eye to the far plane is linear across the screen, so it is worked
    // out at the corners and only normalised per pixel.
    vec4 far = uInverseViewProjection * vec4(p, 1.0, 1.0);
    vDirection = far.xyz / far.w - uCameraPosition;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Above the horizon the colour climbs quickly towards the top one; below, it reaches the ground
// colour once dir.y is -1/6. The sun is a tight bright spot (power 600) inside a wide faint glow
// (power 12), both added on top of the gradient.
constexpr const char* kSkyFragment = R"(#version 330 core
in vec3 vDirection;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform int uHasSun;
out vec4 oColor;
void main() {
    vec3 dir = normalize(vDirection);
    vec3 color;
    if (dir.y >= 0.0) {
        color = mix(uHorizon, uTop, pow(dir.y, 0.6));
    } else {
        color = mix(uHorizon, uGround, clamp(-dir.y * 6.0, 0.0, 1.0));
    }
    if (uHasSun == 1) {
        float s = max(dot(dir, -uSunDirection), 0.0);
        color += uSunColor * (pow(s, 600.0) * 2.0 + pow(s, 12.0) * 0.15);
    }
    oColor = vec4(color, 1.0);
}
)";

// Positions arrive already in world space, since DrawBillboards turns the corners towards the
// camera on the CPU; only the view projection is left to apply.
constexpr const char* kBillboardVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
void main() {
    vWorld = aPosition;
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Calls ApplyFog, so it must be linked behind the fog header, which also supplies the #version
// line.
constexpr const char* kBillboardFragment = R"(
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
out vec4 oColor;
void main() {
    float r = length(vUv * 2.0 - 1.0);
    float a = smoothstep(1.0, 0.15, r);
    oColor = vec4(ApplyFog(vColor.rgb, vWorld), vColor.a * a);
}
)";

// Takes positions in window pixels with y running down and flips them into clip space: on an 800
// by 600 window, (400, 150) becomes (0, 0.5).
constexpr const char* kOverlayVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0,
                       0.0, 1.0);
}
)";

// There is no branch for untextured quads: they are drawn with a white texture, which leaves the
// vertex colour as it is.
constexpr const char* kOverlayFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 oColor;
void main() { oColor = texture(uTexture, vUv) * vColor; }
)";

// Returns 0 on failure, after logging the driver's message under the given name; the caller owns
// the shader otherwise.
GLuint Compile(GLenum type, const std::string& source, const char* name) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char info[2048] = {};
        glGetShaderInfoLog(shader, sizeof(info), nullptr, info);
        log::Error("Shader {} does not compile: {}", name, info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Compiles both stages before checking either, so one run logs the errors of both. Returns 0 on
// failure, otherwise a program the caller must delete.
GLuint Link(const std::string& vertex, const std::string& fragment, const char* name) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, name);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, name);
    if (vs == 0 || fs == 0) {
        // One of the two may be 0 here, which glDeleteShader ignores.
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // The program keeps attached shaders alive, so this only marks them to go when the program is
    // deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char info[2048] = {};
        glGetProgramInfoLog(program, sizeof(info), nullptr, info);
        log::Error("Shader {} does not link: {}", name, info);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// OpenGL takes byte offsets into the bound buffer through pointer parameters; this makes the
// conversion explicit.
const void* Offset(size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

// Like the other setters below, this acts on the program in use, so glUseProgram must have been
// called with the same one. A uniform the program lacks has location -1, which OpenGL ignores;
// that lets SetupLit set the same list on every lit variant.
void SetVec3(GLuint program, const char* name, const Vec3& v) {
    glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
}

void SetColor3(GLuint program, const char* name, const Color& c) {
    glUniform3f(glGetUniformLocation(program, name), c.r, c.g, c.b);
}

// glm stores matrices by column, as OpenGL expects, so no transpose is asked for.
void SetMat4(GLuint program, const char* name, const Mat4& m) {
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, glm::value_ptr(m));
}

void SetInt(GLuint program, const char* name, int v) {
    glUniform1i(glGetUniformLocation(program, name), v);
}

// The interleaved layout of the particle buffer. Init describes it to OpenGL through sizeof and
// offsetof, so a change of a field's type or size must be matched there and in kBillboardVertex.
struct BillboardVertex {
    Vec3 position;
    Vec2 uv;
    Color color;
};

// Owns every OpenGL object of the renderer and needs its context current from Init to destruction.
// A frame starts with BeginFrame, which fixes its size and target; DrawView then runs once per
// camera, and DrawOverlay, ReadFrame or EndFrame, whichever is first, copies a scaled scene to the
// window. A view drawn after that copy would not show in a scaled frame. Mesh and texture uploads
// are cached by id and refreshed when the version changes.
class GlBackend final : public RenderBackend {
public:
    // Builds all programs and the buffers whose layout never changes. On false some objects may
    // exist already; the destructor frees them, as OpenGL ignores the names still at 0.
    bool Init() {
        const std::string fogHeader = std::string("#version 330 core\n") + kFogFunction;
        // Compiles all eight lit variants up front, so a change of quality while running only
        // picks another program.
        for (int perVertex = 0; perVertex < 2; ++perVertex) {
            for (int samples = 0; samples < 2; ++samples) {
                for (int textured = 0; textured < 2; ++textured) {
                    const std::string defines =
                        "#version 330 core\n#define PER_VERTEX " + std::to_string(perVertex) +
                        "\n#define SHADOW_SAMPLES " + std::to_string(samples == 1 ? 4 : 1) +
                        "\n#define TEXTURED " + std::to_string(textured) + "\n";
                    // The defines begin with the #version line, which must come before anything
                    // else in a shader, so they go in front of both stages.
                    const GLuint program =
                        Link(defines + kLitVertex, defines + kFogFunction + kLitFragment, "lit");
                    if (program == 0) {
                        return false;
                    }
                    mLitVariants[perVertex][samples][textured] = program;
                }
            }
        }
        mDepth = Link(kDepthVertex, kDepthFragment, "shadow");
        mSky = Link(kSkyVertex, kSkyFragment, "sky");
        mBillboard = Link(kBillboardVertex, fogHeader + kBillboardFragment, "particles");
        mOverlay = Link(kOverlayVertex, kOverlayFragment, "overlay");
        if (mDepth == 0 || mSky == 0 || mBillboard == 0 || mOverlay == 0) {
            return false;
        }
        // Gets its contents from UploadInstances for each view. Its attribute pointers are not set
        // here, because they move with every batch; see BindInstances.
        glGenBuffers(1, &mInstanceBuffer);
        glGenVertexArrays(1, &mEmptyVao);

        glGenVertexArrays(1, &mBillboardVao);
        glGenBuffers(1, &mBillboardBuffer);
        // The vertex array remembers which buffer each attribute reads, so DrawBillboards only has
        // to refill the buffer and bind this array.
        glBindVertexArray(mBillboardVao);
        glBindBuffer(GL_ARRAY_BUFFER, mBillboardBuffer);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex),
                              Offset(offsetof(BillboardVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex),
                              Offset(offsetof(BillboardVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex),
                              Offset(offsetof(BillboardVertex, color)));

        glGenVertexArrays(1, &mOverlayVao);
        glGenBuffers(1, &mOverlayBuffer);
        glGenBuffers(1, &mOverlayIndices);
        glBindVertexArray(mOverlayVao);
        glBindBuffer(GL_ARRAY_BUFFER, mOverlayBuffer);
        // The index buffer binding belongs to the vertex array bound at the time, so this must
        // follow the binding of mOverlayVao.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mOverlayIndices);
        using OV = DrawList2D::Vertex;
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OV), Offset(offsetof(OV, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OV), Offset(offsetof(OV, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(OV), Offset(offsetof(OV, color)));
        // Unbound so that a later index buffer binding cannot replace the one recorded in the
        // overlay's vertex array.
        glBindVertexArray(0);

        // Stands in for a missing or empty texture: multiplying by white leaves the vertex colour
        // unchanged.
        const uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &mWhite);
        glBindTexture(GL_TEXTURE_2D, mWhite);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        // The default minifying filter expects mipmaps; with this single level the texture would
        // be incomplete and not sample as white.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // glGetString may return null, in which case the device name stays empty.
        if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
            mDeviceName = name;
        }
        glGenQueries(1, &mSampleQuery);
        return true;
    }

    // The context must still be current here. Names that are still 0, as after a failed Init or
    // when no shadow map was ever drawn, are ignored by the delete calls.
    ~GlBackend() override {
        for (auto& [id, m] : mMeshes) {
            DeleteMesh(m);
        }
        for (auto& [id, t] : mTextures) {
            glDeleteTextures(1, &t.texture);
        }
        glDeleteTextures(1, &mWhite);
        glDeleteTextures(1, &mShadowTexture);
        glDeleteFramebuffers(1, &mShadowFbo);
        glDeleteBuffers(1, &mInstanceBuffer);
        glDeleteBuffers(1, &mBillboardBuffer);
        glDeleteBuffers(1, &mOverlayBuffer);
        glDeleteBuffers(1, &mOverlayIndices);
        glDeleteVertexArrays(1, &mEmptyVao);
        glDeleteVertexArrays(1, &mBillboardVao);
        glDeleteVertexArrays(1, &mOverlayVao);
        for (auto& bySamples : mLitVariants) {
            for (auto& byTexture : bySamples) {
                for (GLuint p : byTexture) {
                    glDeleteProgram(p);
                }
            }
        }
        for (GLuint p : {mDepth, mSky, mBillboard, mOverlay}) {
            glDeleteProgram(p);
        }
        glDeleteQueries(1, &mSampleQuery);
        DeleteSceneTarget();
    }

    bool IsHeadless() const override { return false; }

    // Resets the counters, stores the frame's size and quality, and chooses between drawing
    // straight to the window and drawing to the scaled target that Resolve stretches later.
    void BeginFrame(const FrameSetup& setup) override {
        ++mFrame;
        mDrawCalls = 0;
        mTriangles = 0;
        mPassCosts.clear();
        mWidth = setup.width;
        mHeight = setup.height;
        mQuality = setup.quality;
        mScale = mQuality.renderScale;
        // At 1920 by 1080 a scale of 0.75 gives 1440 by 810. A tiny scale still leaves one pixel,
        // as a target of size zero cannot be drawn to.
        const int sceneWidth = std::max(1, static_cast<int>(std::lround(mWidth * mScale)));
        const int sceneHeight = std::max(1, static_cast<int>(std::lround(mHeight * mScale)));
        // Compares the rounded sizes, not the scale, so a scale too close to 1 to change a pixel
        // needs no extra target.
        mScaled = sceneWidth != mWidth || sceneHeight != mHeight;
        if (mScaled) {
            // If the target cannot be made, the frame falls back to the window at full size.
            mScaled = EnsureSceneTarget(sceneWidth, sceneHeight);
        }
        // Without a scaled target there is nothing to copy, so Resolve does nothing for this
        // frame.
        mResolved = !mScaled;
        glBindFramebuffer(GL_FRAMEBUFFER, SceneFramebuffer());
        // Clears obey the scissor box and the write masks, so whatever earlier drawing left behind
        // must be undone before them.
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, mScaled ? mSceneWidth : mWidth, mScaled ? mSceneHeight : mHeight);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The first view usually paints every pixel with sky; only the rest is cleared.
        if (!setup.viewsCoverFrame) {
            BeginPass("clear");
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (mScaled) {
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                glViewport(0, 0, mWidth, mHeight);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            }
            EndPass();
        }
    }

    // Draws one camera's view in a fixed order: shadow map, clear, opaque, sky, transparent
    // surfaces, particles. The lit pass reads the shadow map, and blended surfaces need the
    // finished background behind them. It sets the state it depends on and turns blending, culling
    // and the scissor off again at the end.
    void DrawView(const CameraView& view, const RenderSettings& settings) override {
        // Comes first because the shadow casters and the visible batches both index into this one
        // buffer. The next view replaces its contents.
        UploadInstances(view.instances);
        if (view.shadows) {
            DrawShadowMap(view);
        }
        const glm::ivec4 vp = ScaledViewport(view.viewport);
        // The shadow pass binds its own framebuffer and viewport, so the scene's are set after it.
        glBindFramebuffer(GL_FRAMEBUFFER, SceneFramebuffer());
        glViewport(vp.x, vp.y, vp.z, vp.w);
        // A viewport does not limit glClear, the scissor box does; without it, clearing one view
        // would wipe the others sharing the frame.
        glEnable(GL_SCISSOR_TEST);
        glScissor(vp.x, vp.y, vp.z, vp.w);
        // With depth writes off, the depth clear below would have no effect.
        glDepthMask(GL_TRUE);
        BeginPass("clear");
        if (view.clearMode == Camera::ClearMode::SolidColor) {
            glClearColor(view.background.r, view.background.g, view.background.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else {
            // Colour is left alone here: in sky mode DrawSky paints each pixel the opaque surfaces
            // leave open.
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        EndPass();

        glEnable(GL_DEPTH_TEST);
        // Less-or-equal rather than less, because the sky is drawn at exactly the cleared depth of
        // 1.0.
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        glDisable(GL_BLEND);
        BeginPass("opaque");
        DrawLit(view.opaque, view, settings);
        EndPass();
        // A software rasteriser starts filling the opaque surfaces on its own threads while
        // this one goes on preparing the sky, particles and interface.
        glFlush();
        // After the opaque surfaces, at the far plane: the depth test skips every pixel
        // they cover, so the sky is shaded only where it shows.
        if (view.clearMode == Camera::ClearMode::Sky) {
            BeginPass("sky");
            DrawSky(view, settings);
            EndPass();
        }
        if (!view.transparent.empty()) {
            BeginPass("transparent");
            glEnable(GL_BLEND);
            // Colour is mixed by the source's alpha, so at 0.25 a quarter is new and three
            // quarters stay. The alpha already in the target is kept.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            // Blended surfaces are still hidden by opaque ones, but do not write depth, so they
            // never hide each other. How they overlap therefore depends on the order of the
            // batches.
            glDepthMask(GL_FALSE);
            // Both sides of transparent surfaces are drawn; the per-pixel lit variants turn the
            // normal around for back faces.
            glDisable(GL_CULL_FACE);
            DrawLit(view.transparent, view, settings);
            EndPass();
        }
        if (!view.billboards.empty()) {
            BeginPass("particles");
            DrawBillboards(view, settings);
            EndPass();
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(0);
    }

    // Draws the interface at the window's full resolution, over the stretched scene. Resolve runs
    // even for an empty list, and before BeginPass because it opens a pass of its own and passes
    // do not nest.
    void DrawOverlay(const DrawList2D& list) override {
        Resolve();
        if (list.IsEmpty()) {
            return;
        }
        BeginPass("interface");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, mWidth, mHeight);
        // Quads are layered purely by their order in the list, later ones on top.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glUseProgram(mOverlay);
        glUniform2f(glGetUniformLocation(mOverlay, "uScreen"), static_cast<float>(mWidth),
                    static_cast<float>(mHeight));
        SetInt(mOverlay, "uTexture", 0);
        glBindVertexArray(mOverlayVao);
        glBindBuffer(GL_ARRAY_BUFFER, mOverlayBuffer);
        // All vertices and indices go up once; each command then draws its own range of them.
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list.vertices.size() * sizeof(DrawList2D::Vertex)),
                     list.vertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mOverlayIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)),
                     list.indices.data(), GL_STREAM_DRAW);
        // TextureOf may bind a texture to upload it, so the unit the shader reads must be active
        // before the loop.
        glActiveTexture(GL_TEXTURE0);
        for (const DrawList2D::Command& cmd : list.commands) {
            if (cmd.indexCount == 0) {
                continue;
            }
            if (cmd.clip) {
                glEnable(GL_SCISSOR_TEST);
                const int x = static_cast<int>(cmd.clipRect.x);
                const int w = static_cast<int>(cmd.clipRect.z);
                const int h = static_cast<int>(cmd.clipRect.w);
                // Clip rectangles count y from the top, OpenGL from the bottom: in a window 600
                // high, a rectangle at y 50 with height 100 starts at 450.
                const int y = mHeight - static_cast<int>(cmd.clipRect.y) - h;
                // A negative size would be an OpenGL error and leave the previous command's box in
                // force; as zero it hides the quads instead.
                glScissor(x, y, std::max(w, 0), std::max(h, 0));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            glBindTexture(GL_TEXTURE_2D, TextureOf(cmd.texture));
            // firstIndex counts indices while OpenGL wants bytes, so index 12 becomes offset 48.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                           Offset(cmd.firstIndex * sizeof(uint32_t)));
            ++mDrawCalls;
            mTriangles += cmd.indexCount / 3;
        }
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glBindVertexArray(0);
        EndPass();
    }

    // Reads the window's pixels after making sure the scaled scene has been copied there. It has
    // to be called before the buffers are swapped, as the back buffer's contents are undefined
    // afterwards.
    std::optional<Image> ReadFrame() override {
        Resolve();
        Image image(mWidth, mHeight);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, mWidth, mHeight, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
        // OpenGL returns the bottom row first, while the image is wanted from the top.
        image.FlipVertically();
        // Blending never writes a meaningful alpha to the window, so every pixel is made opaque;
        // alpha is the fourth byte of each.
        for (size_t i = 3; i < image.pixels.size(); i += 4) {
            image.pixels[i] = 255;
        }
        return image;
    }

    // Finishes the frame and, on every 120th one, drops uploads idle for more than 600 frames. An
    // upload therefore goes between 601 and 720 frames after its last use. If its mesh or texture
    // turns up again, MeshOf or TextureOf simply makes a new one.
    void EndFrame() override {
        Resolve();
        // Uploads not used for a while belong to meshes and textures that are gone (or idle).
        if (mFrame % 120 != 0) {
            return;
        }
        for (auto it = mMeshes.begin(); it != mMeshes.end();) {
            if (mFrame - it->second.lastUsed > 600) {
                DeleteMesh(it->second);
                // erase returns the next entry, so the iterator stays valid and is not advanced
                // again.
                it = mMeshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = mTextures.begin(); it != mTextures.end();) {
            if (mFrame - it->second.lastUsed > 600) {
                glDeleteTextures(1, &it->second.texture);
                it = mTextures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Counts every draw of the frame so far, including shadows, sky and interface; clears and the
    // upscaling copy are not counted.
    int GetDrawCallCount() const override { return mDrawCalls; }
    uint64_t GetTriangleCount() const override { return mTriangles; }
    std::string GetDeviceName() const override { return mDeviceName; }
    // Switch this between passes only: EndPass would otherwise end a query that BeginPass never
    // began, or leave one running.
    void SetProfiling(bool on) override { mProfiling = on; }
    std::vector<PassCost> GetPassCosts() const override { return mPassCosts; }
    void Finish() override { glFinish(); }

private:
    // The uploaded copy of one mesh. A vao of 0 means nothing has been created yet; version is
    // that of the data last uploaded, and lastUsed is the frame number EndFrame compares for the
    // clean-up.
    struct GpuMesh {
        GLuint vao = 0;
        GLuint vbo = 0;
        GLuint ibo = 0;
        GLsizei indexCount = 0;
        size_t vertexCapacity = 0;
        size_t indexCapacity = 0;
        uint64_t version = 0;
        uint64_t lastUsed = 0;
    };
    // The uploaded copy of one texture, with the same version and lastUsed rules as GpuMesh.
    struct GpuTexture {
        GLuint texture = 0;
        uint64_t version = 0;
        uint64_t lastUsed = 0;
    };

    // User plus system time of the whole process, all threads included, so a pass can cost more
    // CPU time than wall time when a driver draws on several threads.
    static double ProcessCpuMs() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto ms = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
        };
        return ms(usage.ru_utime) + ms(usage.ru_stime);
    }

    // Notes the counters and clocks at the start of a pass for EndPass to subtract. There is one
    // set of notes and one query, so each call needs its EndPass before the next. Without
    // profiling it returns at once and nothing stalls.
    void BeginPass(const char* name) {
        if (!mProfiling) {
            return;
        }
        glFinish();  // what came before is not billed to this pass
        mPassName = name;
        mPassDrawCalls = mDrawCalls;
        mPassTriangles = mTriangles;
        mPassWall = std::chrono::steady_clock::now();
        mPassCpu = ProcessCpuMs();
        glBeginQuery(GL_SAMPLES_PASSED, mSampleQuery);
    }

    // Waits for the GPU, then adds the pass's cost to the entry of the same name. With two
    // cameras, both opaque passes end up summed in one entry.
    void EndPass() {
        if (!mProfiling) {
            return;
        }
        glEndQuery(GL_SAMPLES_PASSED);
        // OpenGL only queues work, so without waiting the clock would measure the submission and
        // not the drawing.
        glFinish();
        GLuint64 samples = 0;
        glGetQueryObjectui64v(mSampleQuery, GL_QUERY_RESULT, &samples);
        const double wall =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mPassWall)
                .count();
        auto it = std::find_if(mPassCosts.begin(), mPassCosts.end(),
                               [&](const PassCost& c) { return c.name == mPassName; });
        if (it == mPassCosts.end()) {
            mPassCosts.push_back(PassCost{mPassName});
            it = std::prev(mPassCosts.end());
        }
        // wall was taken before the search above, so the bookkeeping is not counted in it.
        it->wallMs += wall;
        it->cpuMs += ProcessCpuMs() - mPassCpu;
        it->samples += samples;
        it->triangles += mTriangles - mPassTriangles;
        it->drawCalls += mDrawCalls - mPassDrawCalls;
    }

    // Framebuffer 0 is the window itself.
    GLuint SceneFramebuffer() const { return mScaled ? mSceneFbo : 0; }

    // Converts a viewport from window to scaled pixels by rounding its edges, not its size, so
    // neighbouring views still meet. Three views 333, 333 and 334 wide, at a scale of 0.75, get
    // edges 0, 250, 500 and 750; rounding the widths instead would give 250, 250 and 251, one
    // pixel too many.
    glm::ivec4 ScaledViewport(const glm::ivec4& vp) const {
        if (!mScaled) {
            return vp;
        }
        const float sx = static_cast<float>(mSceneWidth) / static_cast<float>(mWidth);
        const float sy = static_cast<float>(mSceneHeight) / static_cast<float>(mHeight);
        const int x0 = static_cast<int>(std::lround(static_cast<float>(vp.x) * sx));
        const int y0 = static_cast<int>(std::lround(static_cast<float>(vp.y) * sy));
        const int x1 = static_cast<int>(std::lround(static_cast<float>(vp.x + vp.z) * sx));
        const int y1 = static_cast<int>(std::lround(static_cast<float>(vp.y + vp.w) * sy));
        // A very thin view keeps at least one pixel in each direction.
        return glm::ivec4(x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0));
    }

    // Keeps the target while the size stays the same and rebuilds it otherwise. Returns false if
    // the driver refuses it. A rebuild leaves the window's framebuffer bound, so the caller must
    // bind the one it wants afterwards.
    bool EnsureSceneTarget(int width, int height) {
        if (mSceneFbo != 0 && mSceneWidth == width && mSceneHeight == height) {
            return true;
        }
        DeleteSceneTarget();
        mSceneWidth = width;
        mSceneHeight = height;
        // Renderbuffers are enough, since the scene is only ever copied out by Resolve and never
        // sampled by a shader.
        glGenRenderbuffers(1, &mSceneColor);
        glBindRenderbuffer(GL_RENDERBUFFER, mSceneColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenRenderbuffers(1, &mSceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, mSceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glGenFramebuffers(1, &mSceneFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, mSceneFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  mSceneColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  mSceneDepth);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            log::Warning(
                "The scaled 3D view cannot be drawn on this GPU; it is drawn at full size");
            // Clears the names and sizes too, so the next scaled frame starts again from nothing.
            DeleteSceneTarget();
        }
        return complete;
    }

    // Can be called when there is no target. Resetting the names matters, because
    // EnsureSceneTarget takes a nonzero mSceneFbo as a sign that the target exists.
    void DeleteSceneTarget() {
        glDeleteFramebuffers(1, &mSceneFbo);
        glDeleteRenderbuffers(1, &mSceneColor);
        glDeleteRenderbuffers(1, &mSceneDepth);
        mSceneFbo = mSceneColor = mSceneDepth = 0;
        mSceneWidth = mSceneHeight = 0;
    }

    /// Stretches the scaled 3D views over the window, once per frame.
    void Resolve() {
        if (mResolved) {
            return;
        }
        // Marked first, so the later calls from DrawOverlay, ReadFrame and EndFrame cannot copy
        // the scene again over a finished interface.
        mResolved = true;
        BeginPass("upscale");
        // The scissor box also limits a framebuffer copy, and one left on would cut the picture.
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, mSceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Only colour is copied; linear filtering is not allowed for depth, and the interface does
        // not need it.
        glBlitFramebuffer(0, 0, mSceneWidth, mSceneHeight, 0, 0, mWidth, mHeight,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        EndPass();
    }

    // The names in m are left as they were, so the caller has to drop the entry afterwards, as
    // EndFrame does.
    static void DeleteMesh(GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }

    // Returns the GPU copy of a mesh, creating it on first use and uploading again when the
    // version has changed. The reference points into mMeshes and holds until EndFrame erases the
    // entry. It may leave another vertex array bound, so callers bind the one they need.
    GpuMesh& MeshOf(const Mesh& mesh) {
        GpuMesh& m = mMeshes[mesh.GetId()];
        m.lastUsed = mFrame;
        if (m.vao == 0) {
            glGenVertexArrays(1, &m.vao);
            glGenBuffers(1, &m.vbo);
            glGenBuffers(1, &m.ibo);
            glBindVertexArray(m.vao);
            glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  Offset(offsetof(Vertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  Offset(offsetof(Vertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  Offset(offsetof(Vertex, uv)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  Offset(offsetof(Vertex, color)));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
            // Locations 4 to 7 hold the columns of the instance's model matrix and 8 its colour. A
            // divisor of 1 moves them on once per instance instead of once per vertex. Their
            // pointers are set by BindInstances before each draw.
            for (GLuint i = 0; i < 5; ++i) {
                glEnableVertexAttribArray(4 + i);
                glVertexAttribDivisor(4 + i, 1);
            }
        }
        if (m.version != mesh.GetVersion()) {
            m.version = mesh.GetVersion();
            // The index upload below goes to whichever buffer the bound vertex array recorded, so
            // this mesh's array must be bound or another mesh's indices would be overwritten. The
            // vertex buffer is not part of that record and is bound separately.
            glBindVertexArray(m.vao);
            glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
                         mesh.vertices.data(), GL_DYNAMIC_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                         mesh.indices.data(), GL_DYNAMIC_DRAW);
            m.indexCount = static_cast<GLsizei>(mesh.indices.size());
        }
        return m;
    }

    // Returns the GPU copy of a texture, or the white one when there is nothing to show. An upload
    // binds the texture to the active unit, so callers select unit 0 first and leave the shadow
    // map on unit 1 alone.
    GLuint TextureOf(const Texture* texture) {
        if (texture == nullptr || texture->GetImage().IsEmpty()) {
            return mWhite;
        }
        GpuTexture& t = mTextures[texture->GetId()];
        t.lastUsed = mFrame;
        if (t.texture == 0) {
            glGenTextures(1, &t.texture);
        }
        // Filter and wrap are read only together with new pixels, so changing them shows on screen
        // only once the version changes too.
        if (t.version != texture->GetVersion()) {
            t.version = texture->GetVersion();
            const Image& image = texture->GetImage();
            glBindTexture(GL_TEXTURE_2D, t.texture);
            // Rows are packed without padding, whatever alignment was set before.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, image.pixels.data());
            const bool nearest = texture->GetFilter() == Texture::Filter::Nearest;
            const bool repeat = texture->GetWrap() == Texture::Wrap::Repeat;
            const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
            if (repeat && !nearest) {
                // Tiled world textures get mipmaps; interface pictures are drawn 1:1.
                glGenerateMipmap(GL_TEXTURE_2D);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            } else {
                // Without mipmaps a filter that uses them would leave the texture incomplete.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                                nearest ? GL_NEAREST : GL_LINEAR);
            }
        }
        return t.texture;
    }

    // Replaces the contents of the shared instance buffer. Asking for fresh storage first lets the
    // driver keep the old one for draws still waiting, instead of stalling until they finish.
    void UploadInstances(const std::vector<InstanceData>& instances) {
        glBindBuffer(GL_ARRAY_BUFFER, mInstanceBuffer);
        const auto bytes = static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData));
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        if (bytes > 0) {
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, instances.data());
        }
    }

    // OpenGL 3.3 cannot start an instanced draw at a given instance, so the attribute pointers are
    // moved instead: with first at 10 they begin 10 records into the buffer. The pointers are
    // stored in the bound vertex array, so the mesh's own must be bound before this call.
    void BindInstances(uint32_t first) {
        glBindBuffer(GL_ARRAY_BUFFER, mInstanceBuffer);
        const size_t base = static_cast<size_t>(first) * sizeof(InstanceData);
        // A matrix attribute takes four locations, one for each column of four floats.
        for (GLuint i = 0; i < 4; ++i) {
            glVertexAttribPointer(
                4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                Offset(base + offsetof(InstanceData, model) + i * sizeof(glm::vec4)));
        }
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              Offset(base + offsetof(InstanceData, color)));
    }

    /// Each batch with the lit variant of this frame's quality and of its texture (an
    /// untextured surface skips the texture fetch).
    void DrawLit(const std::vector<DrawBatch>& batches, const CameraView& view,
                 const RenderSettings& settings) {
        const int perVertex = mQuality.perVertexLighting ? 1 : 0;
        // The second index of mLitVariants is a choice, not a count: 4 samples or more pick the
        // four-sample shader, anything less the single one.
        const int samples = mQuality.shadowSamples >= 4 ? 1 : 0;
        // No program is named 0, so the first batch always runs the setup. After that uniforms are
        // set again only when the variant changes, which makes runs of batches of the same kind
        // cheaper.
        GLuint current = 0;
        for (const DrawBatch& batch : batches) {
            // Must agree with the test in TextureOf, which returns white for the same cases.
            const bool textured = batch.texture != nullptr && !batch.texture->GetImage().IsEmpty();
            const GLuint program = mLitVariants[perVertex][samples][textured ? 1 : 0];
            if (program != current) {
                current = program;
                mLit = program;
                glUseProgram(program);
                SetupLit(view, settings);
            }
            DrawBatchNow(batch, program);
        }
    }

    // Draws all instances of one batch, for the lit passes and the shadow pass alike. The given
    // program must already be in use with its shared uniforms set.
    void DrawBatchNow(const DrawBatch& batch, GLuint program) {
        GpuMesh& m = MeshOf(*batch.mesh);
        if (m.indexCount == 0) {
            return;
        }
        glBindVertexArray(m.vao);
        BindInstances(batch.firstInstance);
        // The depth program has neither a texture nor an unlit switch, so the shadow pass skips
        // both.
        if (program == mLit) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, TextureOf(batch.texture));
            SetInt(mLit, "uUnlit", batch.unlit ? 1 : 0);
        }
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(batch.instanceCount));
        ++mDrawCalls;
        // Widened before multiplying so that large batches do not overflow: 100 triangles in 50
        // instances count as 5000.
        mTriangles += static_cast<uint64_t>(m.indexCount / 3) * batch.instanceCount;
    }

    // Makes the square depth texture and its framebuffer, or keeps them if the size is unchanged.
    // It leaves the window's framebuffer bound after a rebuild.
    void EnsureShadowMap(int size) {
        if (mShadowFbo != 0 && mShadowSize == size) {
            return;
        }
        // The new texture has no shadows in it yet, so the remembered key must not match and let
        // DrawShadowMap skip drawing.
        mShadowKey = 0;
        glDeleteTextures(1, &mShadowTexture);
        glDeleteFramebuffers(1, &mShadowFbo);
        mShadowSize = size;
        glGenTextures(1, &mShadowTexture);
        glBindTexture(GL_TEXTURE_2D, mShadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_FLOAT, nullptr);
        // Together with the comparison mode below, linear filtering typically blends the results
        // of neighbouring comparisons, which softens shadow edges even with a single sample.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The shader's sampler2DShadow needs this: a lookup returns whether the given depth is
        // less than or equal to the stored one, not the depth itself.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &mShadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, mShadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, mShadowTexture,
                               0);
        // There is no colour attachment, and OpenGL 3.3 would treat the framebuffer as incomplete
        // if it still expected to draw to or read from one.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log::Warning("The shadow map cannot be drawn on this GPU; shadows are off");
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Draws the casters' depth as seen from the sun, unless the map already holds them. It needs
    // the view's instances uploaded, and changes the framebuffer, viewport and culling, which
    // DrawView sets again afterwards.
    void DrawShadowMap(const CameraView& view) {
        // Must come before the key is compared, since a change of size resets it.
        EnsureShadowMap(std::max(view.shadowMapSize, 256));
        // The same light box over the same casters: the map from before is still right.
        if (view.shadowKey != 0 && view.shadowKey == mShadowKey) {
            return;
        }
        mShadowKey = view.shadowKey;
        BeginPass("shadow map");
        glBindFramebuffer(GL_FRAMEBUFFER, mShadowFbo);
        glViewport(0, 0, mShadowSize, mShadowSize);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Only the casters' faces turned away from the sun go into the map: a closed shape
        // casts the same shadow from its far side, the ground facing the sun is not filled
        // in at all (it shades nothing but itself), and lit faces keep clear of acne.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        glFrontFace(GL_CW);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths a little away from the sun, more on steep faces, in addition to
        // the bias in the lit shader.
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(mDepth);
        // The same matrix reaches the lit shader as uLightViewProjection; the two must agree for
        // the lookups to land on the right texels.
        SetMat4(mDepth, "uViewProjection", view.lightViewProjection);
        for (const DrawBatch& batch : view.shadowCasters) {
            DrawBatchNow(batch, mDepth);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glCullFace(GL_BACK);
        EndPass();
    }

    // Sets the fog uniforms shared by the lit and particle programs; the program must be in use.
    void SetFog(GLuint program, const CameraView& view, const RenderSettings& settings) {
        SetVec3(program, "uCameraPosition", view.position);
        SetInt(program, "uFog", settings.fog ? 1 : 0);
        SetColor3(program, "uFogColor", settings.fogColor);
        // Fog is complete by the far plane at the latest, so things vanish into it before they are
        // cut off: with an end of 2000 and a far plane of 1000, it ends at 1000.
        glUniform2f(glGetUniformLocation(program, "uFogRange"), settings.fogStart,
                    std::min(settings.fogEnd, view.farClip));
    }

    // Sets everything that stays the same for a whole view on the variant in mLit, which must be
    // in use. What changes from batch to batch is left to DrawBatchNow.
    void SetupLit(const CameraView& view, const RenderSettings& settings) {
        SetMat4(mLit, "uViewProjection", view.viewProjection);
        SetMat4(mLit, "uLightViewProjection", view.lightViewProjection);
        SetFog(mLit, view, settings);
        SetInt(mLit, "uTexture", 0);
        SetInt(mLit, "uShadowMap", 1);
        SetInt(mLit, "uShadows", view.shadows ? 1 : 0);
        glUniform1f(glGetUniformLocation(mLit, "uShadowStrength"), view.shadowStrength);
        // The width of one texel in texture coordinates, 1/2048 for a 2048 map. The size is 0
        // until a map exists, hence the max.
        glUniform1f(glGetUniformLocation(mLit, "uShadowTexel"),
                    1.0f / static_cast<float>(std::max(mShadowSize, 1)));
        SetInt(mLit, "uHasSun", view.hasSun ? 1 : 0);
        // Points the way the light travels, from the sun into the scene, which is why the shaders
        // negate it.
        SetVec3(mLit, "uSunDirection", glm::normalize(view.sunDirection));
        SetColor3(mLit, "uSunColor", view.sunColor);
        SetColor3(mLit, "uAmbient", settings.ambient);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, mShadowTexture);
        // Unit 0 is made active again because DrawBatchNow and TextureOf bind the surface textures
        // there.
        glActiveTexture(GL_TEXTURE0);
    }

    // Fills whatever the opaque pass left open. Depth writes are off while it draws and back on
    // before it returns.
    void DrawSky(const CameraView& view, const RenderSettings& settings) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glUseProgram(mSky);
        SetMat4(mSky, "uInverseViewProjection", glm::inverse(view.viewProjection));
        SetVec3(mSky, "uCameraPosition", view.position);
        SetColor3(mSky, "uTop", settings.skyTop);
        // With fog on, the horizon takes the fog's colour, so distant surfaces fade into the sky
        // without a visible edge.
        SetColor3(mSky, "uHorizon", settings.fog ? settings.fogColor : settings.skyHorizon);
        SetColor3(mSky, "uGround", settings.skyGround);
        SetInt(mSky, "uHasSun", view.hasSun ? 1 : 0);
        SetVec3(mSky, "uSunDirection", glm::normalize(view.sunDirection));
        SetColor3(mSky, "uSunColor", view.sunColor);
        // The shader reads no attributes, but a core profile context refuses to draw without a
        // vertex array bound.
        glBindVertexArray(mEmptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++mDrawCalls;
        ++mTriangles;
        glDepthMask(GL_TRUE);
    }

    // Turns each particle into a square facing the camera and draws them all in one call, in the
    // order given. It sets blending and depth state itself, because the transparent pass is
    // skipped when it has nothing to draw.
    void DrawBillboards(const CameraView& view, const RenderSettings& settings) {
        if (view.billboards.empty()) {
            return;
        }
        // The camera's right and up axes in world space are the first two rows of the view.
        const Vec3 right(view.view[0][0], view.view[1][0], view.view[2][0]);
        const Vec3 up(view.view[0][1], view.view[1][1], view.view[2][1]);
        mBillboardVertices.clear();
        for (const Billboard& b : view.billboards) {
            // Half the size to each side of the centre: a size of 2 puts the corners one unit away
            // along both axes.
            const Vec3 r = right * (b.size * 0.5f);
            const Vec3 u = up * (b.size * 0.5f);
            const BillboardVertex corners[4] = {{b.position - r - u, {0, 0}, b.color},
                                                {b.position - r + u, {0, 1}, b.color},
                                                {b.position + r + u, {1, 1}, b.color},
                                                {b.position + r - u, {1, 0}, b.color}};
            // Two triangles without an index buffer, so every particle adds six vertices and 100
            // of them make 600.
            for (int i : {0, 1, 2, 0, 2, 3}) {
                mBillboardVertices.push_back(corners[i]);
            }
        }
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glUseProgram(mBillboard);
        SetMat4(mBillboard, "uViewProjection", view.viewProjection);
        SetFog(mBillboard, view, settings);
        glBindVertexArray(mBillboardVao);
        glBindBuffer(GL_ARRAY_BUFFER, mBillboardBuffer);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mBillboardVertices.size() * sizeof(BillboardVertex)),
                     mBillboardVertices.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(mBillboardVertices.size()));
        ++mDrawCalls;
        mTriangles += mBillboardVertices.size() / 3;
    }

    GLuint mLitVariants[2][2][2] = {};  // [per vertex][4 shadow samples][textured]
    GLuint mLit = 0;                    // the variant in use
    GLuint mDepth = 0;
    GLuint mSky = 0;
    GLuint mBillboard = 0;
    GLuint mOverlay = 0;
    GLuint mInstanceBuffer = 0;
    // Has no attributes; only DrawSky uses it.
    GLuint mEmptyVao = 0;
    GLuint mBillboardVao = 0;
    GLuint mBillboardBuffer = 0;
    GLuint mOverlayVao = 0;
    GLuint mOverlayBuffer = 0;
    GLuint mOverlayIndices = 0;
    GLuint mWhite = 0;
    GLuint mShadowFbo = 0;
    GLuint mShadowTexture = 0;
    int mShadowSize = 0;
    // The key of the casters now in the shadow map, or 0 if the map must be drawn again.
    uint64_t mShadowKey = 0;
    GLuint mSceneFbo = 0;
    GLuint mSceneColor = 0;
    GLuint mSceneDepth = 0;
    int mSceneWidth = 0;
    int mSceneHeight = 0;
    // True while this frame's views go to the scaled target instead of the window.
    bool mScaled = false;
    // True once the window holds the scene, or from the start of a frame that needs no copy.
    bool mResolved = true;
    float mScale = 1.0f;
    RenderQuality mQuality;
    std::string mDeviceName;
    bool mProfiling = false;
    GLuint mSampleQuery = 0;
    std::vector<PassCost> mPassCosts;
    // This and the four fields after it describe the pass now open, as noted by BeginPass, and
    // mean something only until its EndPass.
    std::string mPassName;
    int mPassDrawCalls = 0;
    uint64_t mPassTriangles = 0;
    std::chrono::steady_clock::time_point mPassWall;
    double mPassCpu = 0.0;
    uint64_t mTriangles = 0;
    int mWidth = 1;
    int mHeight = 1;
    int mDrawCalls = 0;
    // Counts up in BeginFrame and serves as the clock for the lastUsed fields.
    uint64_t mFrame = 0;
    // Keyed by the mesh's id rather than its address, so the cache never has to look at a mesh
    // that no longer exists.
    std::unordered_map<uint64_t, GpuMesh> mMeshes;
    std::unordered_map<uint64_t, GpuTexture> mTextures;
    // Kept between frames so that its memory is reused; DrawBillboards clears it before filling
    // it.
    std::vector<BillboardVertex> mBillboardVertices;
};

}  // namespace

// Needs a current OpenGL context. Returns null if a shader fails to build, after the log has said
// which one; the half-built backend frees its objects on the way out.
std::unique_ptr<RenderBackend> MakeGlBackend() {
    auto backend = std::make_unique<GlBackend>();
    if (!backend->Init()) {
        log::Error("The OpenGL renderer could not start");
        return nullptr;
    }
    return backend;
}

}  // namespace engine::render
