/*
 * Ties a light to the scene's Renderer service: it registers when enabled and unregisters when
 * disabled or destroyed.
 */
#include "engine/render/Light.h"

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

// Copies the light settings but not mRenderer, so the copy does not take over the original's
// registration.
Light::Light(const Light& other)
    : Copyable<Light>(other),
      mColor(other.mColor),
      mIntensity(other.mIntensity),
      mShadows(other.mShadows),
      mShadowStrength(other.mShadowStrength) {}

Light::~Light() {
    if (mRenderer != nullptr) {
        mRenderer->Unregister(*this);
    }
}

// Without a Renderer service in the scene, the light is simply not registered.
void Light::OnEnable() {
    if (Renderer* renderer = GetScene().GetService<Renderer>()) {
        renderer->Register(*this);
    }
}

void Light::OnDisable() {
    if (mRenderer != nullptr) {
        mRenderer->Unregister(*this);
    }
}

}  // namespace engine::render
