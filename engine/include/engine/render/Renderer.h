#pragma once

#include "engine/core/FrameSystem.h"
#include "engine/render/Color.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/Image.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/RenderQuality.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace engine {
class Scene;
}

namespace engine::render {

class Camera;
class Light;
class MeshRenderer;
class ParticleEmitter;

/// Ambient light, fog, sky and shadow settings of the world.
struct RenderSettings {
    Color ambient = Color(0.42f, 0.45f, 0.52f);
    bool fog = true;
    Color fogColor = Color(0.68f, 0.76f, 0.86f);
    /// Metres from the camera where fog begins and where it hides everything.
    float fogStart = 60.0f;
    float fogEnd = 450.0f;
    Color skyTop = Color(0.22f, 0.42f, 0.78f);
    Color skyHorizon = Color(0.68f, 0.76f, 0.86f);
    Color skyGround = Color(0.36f, 0.38f, 0.40f);
    /// Metres in front of the camera that receive shadows.
    float shadowDistance = 90.0f;
    int shadowMapSize = 2048;
};

/// Figures of the last rendered frame.
struct RenderStats {
    int cameras = 0;
    int visibleRenderers = 0;  ///< summed over cameras
    int batches = 0;
    int shadowCasters = 0;
    int particles = 0;
    int distanceCulled = 0;  ///< renderers in view but beyond their cull distance
    int farMeshes = 0;       ///< renderers drawn with their far mesh
    int drawCalls = 0;       ///< 0 in headless runs and in frames not drawn again
    uint64_t triangles = 0;  ///< as drawCalls
    /// Whether the frame went to the backend; an unchanged frame is not drawn again.
    bool drawn = false;
};

/// The scene's renderer: a frame system that culls, batches and hands every camera's view
/// to its backend, then draws the overlays. Registers itself as the scene's Renderer
/// service; cameras, lights, mesh renderers and particle emitters find it there when they
/// are enabled, so create it before the scene is built.
class Renderer final : public FrameSystem {
public:
    /// Null backend: the null (headless) one.
    Renderer(Scene& scene, std::unique_ptr<RenderBackend> backend = nullptr);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    RenderSettings& GetSettings() { return mSettings; }
    const RenderSettings& GetSettings() const { return mSettings; }
    RenderBackend& GetBackend() { return *mBackend; }

    /// The costly knobs; on creation those of the device's default tier.
    const RenderQuality& GetQuality() const { return mQuality; }
    void SetQuality(const RenderQuality& quality);
    void SetGraphicsTier(GraphicsTier tier) { SetQuality(RenderQuality::ForTier(tier)); }
    GraphicsTier GetGraphicsTier() const { return mQuality.tier; }
    /// The tier this device starts on when the player has chosen none.
    GraphicsTier GetDefaultGraphicsTier() const { return mDefaultTier; }

    /// A frame that would come out exactly like the last drawn one is not drawn again (and
    /// the window keeps showing it) unless this is off.
    void SetSkipUnchangedFrames(bool skip) { mSkipUnchanged = skip; }
    /// Draws the next frame even if nothing changed (the window was uncovered, say).
    void InvalidateFrame() { mForceDraw = true; }
    bool IsHeadless() const { return mBackend->IsHeadless(); }

    /// Pixels of the frame (the window's drawable, or a chosen size in headless runs).
    void SetScreenSize(int width, int height);
    int GetScreenWidth() const { return mScreenWidth; }
    int GetScreenHeight() const { return mScreenHeight; }

    /// The enabled camera tagged "MainCamera", else the first enabled one; may be null.
    Camera* GetMainCamera() const;
    const std::vector<Camera*>& GetCameras() const { return mCameras; }

    /// Not owned; drawn in the order added, after the 3D views.
    void AddOverlay(OverlayPass& overlay);
    void RemoveOverlay(OverlayPass& overlay);

    /// Seconds: particle systems advance in steps no longer than this (0 = one step).
    float GetMaximumParticleDeltaTime() const { return mMaxParticleStep; }
    void SetMaximumParticleDeltaTime(float seconds) { mMaxParticleStep = seconds; }

    /// Writes the next rendered frame as PNG to `path` (nothing in headless runs).
    void RequestScreenshot(std::filesystem::path path);
    /// The last frame that was captured by a screenshot request, if any.
    const std::optional<Image>& GetLastCapture() const { return mLastCapture; }

    const RenderStats& GetStats() const { return mStats; }
    /// Builds (without drawing) what `camera` sees; the same work OnRender does per camera.
    CameraView BuildView(const Camera& camera);

    void OnRender() override;

    // Registration, called by the components themselves.
    void Register(Camera& camera);
    void Unregister(Camera& camera);
    void Register(Light& light);
    void Unregister(Light& light);
    void Register(MeshRenderer& renderer);
    void Unregister(MeshRenderer& renderer);
    void Register(ParticleEmitter& emitter);
    void Unregister(ParticleEmitter& emitter);

private:
    Light* GetSun() const;
    void CollectShadowCasters(CameraView& view, const Light& sun, const Camera& camera);
    void NotifyVisibility();
    uint64_t FrameSignature(const std::vector<CameraView>& views) const;

    Scene& mScene;
    std::unique_ptr<RenderBackend> mBackend;
    RenderSettings mSettings;
    RenderQuality mQuality;
    GraphicsTier mDefaultTier = GraphicsTier::High;
    RenderStats mStats;
    bool mSkipUnchanged = true;
    bool mForceDraw = true;
    uint64_t mLastSignature = 0;
    int mScreenWidth = 1280;
    int mScreenHeight = 720;
    float mMaxParticleStep = 0.0f;
    std::vector<Camera*> mCameras;
    std::vector<Light*> mLights;
    std::vector<MeshRenderer*> mRenderers;
    std::vector<ParticleEmitter*> mEmitters;
    std::vector<OverlayPass*> mOverlays;
    DrawList2D mOverlayList;
    std::optional<std::filesystem::path> mScreenshotPath;
    std::optional<Image> mLastCapture;
};

}  // namespace engine::render
