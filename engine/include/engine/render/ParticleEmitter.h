#pragma once

#include "engine/core/Component.h"
#include "engine/math/Random.h"
#include "engine/math/Types.h"
#include "engine/render/Color.h"

#include <vector>

namespace engine::render {

class Renderer;

/// A simple particle system drawn as camera-facing soft discs. Particles leave the node's
/// position along its +Y within a cone and then move in world space. Simulated in Update on
/// game time (so a paused game freezes them), also in headless runs.
class ParticleEmitter : public Copyable<ParticleEmitter> {
public:
    struct Particle {
        Vec3 position{0.0f};
        Vec3 velocity{0.0f};
        Color color = Color::White();
        float age = 0.0f;       ///< seconds
        float lifetime = 1.0f;  ///< seconds
    };

    ParticleEmitter();
    /// The copy has the same settings and no particles.
    ParticleEmitter(const ParticleEmitter& other);
    ~ParticleEmitter() override;

    /// Starts emitting (and simulating); with children, every emitter below does the same.
    void Play(bool withChildren = true);
    /// Stops emitting; live particles fade out. `clear` removes them at once.
    void Stop(bool withChildren = true, bool clear = false);
    bool IsPlaying() const { return mPlaying; }
    /// Whether a playing emitter spawns particles (the emission module's switch).
    bool IsEmitting() const { return mEmissionEnabled; }
    void SetEmitting(bool enabled) { mEmissionEnabled = enabled; }
    /// Particles per second while playing and emitting.
    float GetRate() const { return mRate; }
    void SetRate(float perSecond);
    Color GetStartColor() const { return mStartColor; }
    void SetStartColor(const Color& color) { mStartColor = color; }
    /// Metres per second along the emission cone.
    float startSpeed = 2.0f;
    /// Metres across at birth and at death.
    float startSize = 0.4f;
    float endSize = 1.2f;
    /// Seconds.
    float lifetime = 1.5f;
    /// Multiplies the world's gravity (9.81 m/s² down); negative rises like smoke.
    float gravityModifier = 0.0f;
    /// Half-angle of the emission cone, degrees.
    float spreadAngle = 25.0f;
    /// Velocity lost per second, as a fraction.
    float drag = 0.5f;
    size_t maxParticles = 500;
    /// Starts playing when the node becomes active.
    bool playOnAwake = true;
    /// Mixed with the node's name when the emitter wakes.
    uint64_t seed = 1;

    /// Spawns `count` particles now (playing or not).
    void Emit(int count);
    void Clear() { mParticles.clear(); }
    const std::vector<Particle>& GetParticles() const { return mParticles; }
    /// Size of a particle of that age fraction (0..1).
    float SizeAt(float ageFraction) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    /// Advances the simulation by `dt` seconds (Update calls it with the frame time, split
    /// into steps no longer than the renderer's maximum particle step).
    void Simulate(float dt);

private:
    void SpawnOne();

    std::vector<Particle> mParticles;
    Random mRandom;
    Color mStartColor = Color(1.0f, 1.0f, 1.0f, 0.6f);
    float mRate = 20.0f;
    float mSpawnDebt = 0.0f;
    bool mPlaying = false;
    bool mEmissionEnabled = true;
    Renderer* mRenderer = nullptr;
    size_t mIndex = 0;
    friend class Renderer;
};

}  // namespace engine::render
