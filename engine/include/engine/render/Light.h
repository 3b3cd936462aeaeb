#pragma once

#include "engine/core/Component.h"
#include "engine/render/Color.h"

namespace engine::render {

class Renderer;

/// The sun: a directional light shining along its node's +Z, with one shadow map.
class Light : public Copyable<Light> {
public:
    Light() = default;
    Light(const Light& other);
    ~Light() override;

    Color GetColor() const { return mColor; }
    void SetColor(const Color& color) { mColor = color; }
    float GetIntensity() const { return mIntensity; }
    void SetIntensity(float intensity) { mIntensity = intensity; }
    bool GetShadows() const { return mShadows; }
    void SetShadows(bool on) { mShadows = on; }
    /// 0 = no darkening in shadow, 1 = only ambient light in shadow.
    float GetShadowStrength() const { return mShadowStrength; }
    void SetShadowStrength(float strength) { mShadowStrength = strength; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Renderer;

    Color mColor = Color(1.0f, 0.96f, 0.88f);
    float mIntensity = 1.0f;
    bool mShadows = true;
    float mShadowStrength = 0.8f;
    Renderer* mRenderer = nullptr;
};

}  // namespace engine::render
