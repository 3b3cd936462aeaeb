#pragma once

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/math/Types.h"
#include "engine/render/Color.h"

#include <glm/vec4.hpp>

#include <array>

namespace engine::render {

class Renderer;

/// Looks along its node's +Z with +Y up. Cameras draw in order of depth (lower first); the
/// one tagged "MainCamera" (else the first enabled) is the main camera.
class Camera : public Copyable<Camera> {
public:
    enum class ClearMode : uint8_t {
        Sky,         ///< the gradient sky of the render settings
        SolidColor,  ///< the background colour
        DepthOnly,   ///< keeps what earlier cameras drew (overlay cameras)
    };

    Camera() = default;
    Camera(const Camera& other);
    ~Camera() override;

    /// Vertical, degrees (default 60).
    float GetFieldOfView() const { return mFieldOfView; }
    void SetFieldOfView(float degrees);
    /// Metres (defaults 0.3 and 1000).
    float GetNearClipPlane() const { return mNear; }
    void SetNearClipPlane(float metres);
    float GetFarClipPlane() const { return mFar; }
    void SetFarClipPlane(float metres);
    /// Layers this camera draws: bit (1 << layer) per layer; everything by default.
    int32_t GetCullingMask() const { return mCullingMask; }
    void SetCullingMask(int32_t mask) { mCullingMask = mask; }
    /// Metres beyond which renderers on that layer are not drawn by this camera (0: only the
    /// far plane). Out-of-range layers read 0 and are ignored on write.
    float GetLayerCullDistance(int layer) const;
    void SetLayerCullDistance(int layer, float metres);
    const std::array<float, Layers::kCount>& GetLayerCullDistances() const {
        return mLayerCullDistances;
    }
    float GetDepth() const { return mDepth; }
    void SetDepth(float depth) { mDepth = depth; }
    ClearMode GetClearMode() const { return mClearMode; }
    void SetClearMode(ClearMode mode) { mClearMode = mode; }
    Color GetBackgroundColor() const { return mBackground; }
    void SetBackgroundColor(const Color& color) { mBackground = color; }
    /// Part of the screen as (x, y, width, height), 0..1, origin bottom-left.
    glm::vec4 GetViewportRect() const { return mViewport; }
    void SetViewportRect(const glm::vec4& rect) { mViewport = rect; }

    /// World to camera space (left-handed, +Z into the screen).
    Mat4 GetViewMatrix() const;
    /// Camera space to OpenGL clip space for a screen of that aspect (width / height).
    Mat4 GetProjectionMatrix(float aspect) const;
    /// Pixels (origin top-left, y down) and z = distance in front of the camera; a point
    /// behind the camera has negative z.
    Vec3 WorldToScreenPoint(const Vec3& world, int screenWidth, int screenHeight) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Renderer;

    float mFieldOfView = 60.0f;
    float mNear = 0.3f;
    float mFar = 1000.0f;
    int32_t mCullingMask = Layers::kAllLayers;
    std::array<float, Layers::kCount> mLayerCullDistances{};
    float mDepth = 0.0f;
    ClearMode mClearMode = ClearMode::Sky;
    Color mBackground = Color(0.19f, 0.3f, 0.47f);
    glm::vec4 mViewport{0.0f, 0.0f, 1.0f, 1.0f};
    Renderer* mRenderer = nullptr;
};

}  // namespace engine::render
