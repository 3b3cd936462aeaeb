#pragma once

#include "engine/math/Types.h"
#include "engine/render/Camera.h"
#include "engine/render/Color.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/Image.h"
#include "engine/render/RenderQuality.h"

#include <glm/vec4.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::render {

class Mesh;
class Texture;
struct RenderSettings;

/// One instance of a batched mesh.
struct InstanceData {
    Mat4 model{1.0f};
    Color color = Color::White();
};

/// Instances of one mesh with one texture and shading, drawn in one call.
struct DrawBatch {
    const Mesh* mesh = nullptr;
    const Texture* texture = nullptr;
    bool unlit = false;
    bool transparent = false;
    uint32_t firstInstance = 0;  ///< into CameraView::instances
    uint32_t instanceCount = 0;
};

/// A camera-facing particle.
struct Billboard {
    Vec3 position{0.0f};
    float size = 1.0f;  ///< metres across
    Color color = Color::White();
};

/// Everything one camera draws this frame, culled and batched by the renderer, so that
/// backends only draw.
struct CameraView {
    Mat4 view{1.0f};
    Mat4 projection{1.0f};
    Mat4 viewProjection{1.0f};
    Vec3 position{0.0f};
    float farClip = 1000.0f;
    Camera::ClearMode clearMode = Camera::ClearMode::Sky;
    Color background;
    glm::ivec4 viewport{0};  ///< pixels, origin bottom-left

    std::vector<InstanceData> instances;
    std::vector<DrawBatch> opaque;       ///< grouped by mesh and texture
    std::vector<DrawBatch> transparent;  ///< one instance each, far to near
    std::vector<DrawBatch> shadowCasters;
    std::vector<Billboard> billboards;  ///< far to near

    bool hasSun = false;
    Vec3 sunDirection{0.0f, -1.0f, 0.0f};  ///< the way the light travels
    Color sunColor;
    bool shadows = false;
    float shadowStrength = 0.8f;
    Mat4 lightViewProjection{1.0f};
    int shadowMapSize = 2048;
    /// Changes whenever the shadow map would come out differently (light box, casters,
    /// their meshes), so that an unchanged map is not drawn again.
    uint64_t shadowKey = 0;
};

/// What a frame is drawn with, handed to the backend before its views.
struct FrameSetup {
    int width = 1;
    int height = 1;
    /// The first view fills the frame with sky or a colour, so nothing needs clearing first.
    bool viewsCoverFrame = false;
    RenderQuality quality;
};

/// The cost of one pass of the last frame, measured while profiling (every pass is waited
/// for, so the sum is more than an unprofiled frame costs).
struct PassCost {
    std::string name;
    double wallMs = 0.0;
    double cpuMs = 0.0;    ///< the whole process, every thread of the driver included
    uint64_t samples = 0;  ///< pixels that passed the depth test (shaded), where known
    uint64_t triangles = 0;
    int drawCalls = 0;
};

/// Draws what the renderer prepared. The null backend (headless runs) draws nothing.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual bool IsHeadless() const { return true; }
    virtual void BeginFrame(const FrameSetup& /*setup*/) {}
    virtual void DrawView(const CameraView& /*view*/, const RenderSettings& /*settings*/) {}
    virtual void DrawOverlay(const DrawList2D& /*list*/) {}
    /// The finished frame (before it is shown); nullopt where nothing is drawn.
    virtual std::optional<Image> ReadFrame() { return std::nullopt; }
    virtual void EndFrame() {}
    /// Waits until the GPU has drawn everything issued (for measurements).
    virtual void Finish() {}
    /// Draw calls issued in the last frame.
    virtual int GetDrawCallCount() const { return 0; }
    /// Triangles submitted in the last frame.
    virtual uint64_t GetTriangleCount() const { return 0; }
    /// The graphics device ("llvmpipe (LLVM 15.0.6, 256 bits)"); empty when there is none.
    virtual std::string GetDeviceName() const { return {}; }
    /// Measures every pass of the following frames (GetPassCosts) at the price of waiting
    /// for each; for benchmarks.
    virtual void SetProfiling(bool /*on*/) {}
    virtual std::vector<PassCost> GetPassCosts() const { return {}; }
};

/// A backend that draws nothing (headless runs and tests).
std::unique_ptr<RenderBackend> MakeNullBackend();
/// The OpenGL 3.3 backend; needs the window's context to be current. Null (logged) when its
/// shaders cannot be built.
std::unique_ptr<RenderBackend> MakeGlBackend();

}  // namespace engine::render
