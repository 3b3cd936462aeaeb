/*
 * Holds a camera's lens, culling and viewport settings and turns them, with its node's position
 * and rotation, into view and projection matrices. WorldToScreenPoint chains both to place a world
 * point on the screen. Enabling registers the camera with the scene's Renderer, and disabling or
 * destroying it unregisters it.
 */
#include "engine/render/Camera.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

namespace engine::render {

// mRenderer is deliberately left out: registration belongs to one camera, and a copy gets its own
// through OnEnable.
Camera::Camera(const Camera& other)
    : Copyable<Camera>(other),
      mFieldOfView(other.mFieldOfView),
      mNear(other.mNear),
      mFar(other.mFar),
      mCullingMask(other.mCullingMask),
      mLayerCullDistances(other.mLayerCullDistances),
      mDepth(other.mDepth),
      mClearMode(other.mClearMode),
      mBackground(other.mBackground),
      mViewport(other.mViewport) {}

Camera::~Camera() {
    if (mRenderer != nullptr) {
        mRenderer->Unregister(*this);
    }
}

void Camera::SetFieldOfView(float degrees) {
    mFieldOfView = std::clamp(degrees, 0.01f, 179.0f);
}

void Camera::SetNearClipPlane(float metres) {
    mNear = std::max(metres, 0.001f);
}

void Camera::SetFarClipPlane(float metres) {
    // With mNear at 0.3, asking for 0.1 stores 0.301.
    mFar = std::max(metres, mNear + 0.001f);
}

float Camera::GetLayerCullDistance(int layer) const {
    return layer >= 0 && layer < Layers::kCount ? mLayerCullDistances[static_cast<size_t>(layer)]
                                                : 0.0f;
}

void Camera::SetLayerCullDistance(int layer, float metres) {
    if (layer >= 0 && layer < Layers::kCount) {
        mLayerCullDistances[static_cast<size_t>(layer)] = std::max(metres, 0.0f);
    }
}

Mat4 Camera::GetViewMatrix() const {
    const Node& node = GetNode();
    // The conjugate inverts a rotation only for a unit quaternion. translate multiplies on the
    // right, so points are moved first and rotated second.
    const Mat4 rotation = glm::mat4_cast(glm::conjugate(node.GetRotation()));
    return glm::translate(rotation, -node.GetPosition());
}

Mat4 Camera::GetProjectionMatrix(float aspect) const {
    // The far plane is clamped again because SetNearClipPlane leaves mFar alone: near 10 with far
    // 5 projects with 10.001.
    return glm::perspectiveLH_NO(glm::radians(mFieldOfView), std::max(aspect, 1e-4f), mNear,
                                 std::max(mFar, mNear + 0.001f));
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world, int screenWidth, int screenHeight) const {
    const float w = static_cast<float>(screenWidth) * mViewport.z;
    const float h = static_cast<float>(screenHeight) * mViewport.w;
    const Vec3 viewPoint = Vec3(GetViewMatrix() * glm::vec4(world, 1.0f));
    const glm::vec4 clip =
        GetProjectionMatrix(h > 0.0f ? w / h : 1.0f) * glm::vec4(viewPoint, 1.0f);
    // Here w equals the view depth, so zero means the point lies in the camera's own plane and the
    // division is impossible.
    if (clip.w == 0.0f) {
        return Vec3(0.0f, 0.0f, viewPoint.z);
    }
    const Vec3 ndc = Vec3(clip) / clip.w;
    const float x = static_cast<float>(screenWidth) * mViewport.x + (ndc.x * 0.5f + 0.5f) * w;
    const float yUp = static_cast<float>(screenHeight) * mViewport.y + (ndc.y * 0.5f + 0.5f) * h;
    // Flips y to count from the top: on a 600 high screen with a full viewport, ndc.y 0.5 gives
    // yUp 450 and returns 150. z is the view depth, negative behind the camera.
    return Vec3(x, static_cast<float>(screenHeight) - yUp, viewPoint.z);
}

void Camera::OnEnable() {
    if (Renderer* renderer = GetScene().GetService<Renderer>()) {
        renderer->Register(*this);
    }
}

void Camera::OnDisable() {
    if (mRenderer != nullptr) {
        mRenderer->Unregister(*this);
    }
}

}  // namespace engine::render
