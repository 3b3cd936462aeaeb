/*
 * Spawns, moves and ages the particles of one node. Update cuts the frame time into steps, and
 * Simulate moves the live particles, drops the expired ones and then spawns new ones out of a
 * fractional debt. The emitter keeps a pointer to the renderer it is registered with; OnDisable
 * and the destructor both test it, so whichever runs first unregisters and the other does nothing.
 */
#include "engine/render/ParticleEmitter.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>
#include <functional>
#include <string>

namespace engine::render {
ParticleEmitter::ParticleEmitter() : mRandom(1) {}

// Takes over the settings but not the live particles, playing state, spawn debt or renderer
// pointer, which start at their defaults. The copy must register for itself, and Awake replaces
// the fixed random seed.
ParticleEmitter::ParticleEmitter(const ParticleEmitter& other)
    : Copyable<ParticleEmitter>(other),
      startSpeed(other.startSpeed),
      startSize(other.startSize),
      endSize(other.endSize),
      lifetime(other.lifetime),
      gravityModifier(other.gravityModifier),
      spreadAngle(other.spreadAngle),
      drag(other.drag),
      maxParticles(other.maxParticles),
      playOnAwake(other.playOnAwake),
      seed(other.seed),
      mRandom(1),
      mStartColor(other.mStartColor),
      mRate(other.mRate),
      mEmissionEnabled(other.mEmissionEnabled) {}

ParticleEmitter::~ParticleEmitter() {
    if (mRenderer != nullptr) {
        mRenderer->Unregister(*this);
    }
}

void ParticleEmitter::SetRate(float perSecond) {
    mRate = std::max(perSecond, 0.0f);
}

void ParticleEmitter::Play(bool withChildren) {
    if (withChildren) {
        for (ParticleEmitter* e : GetNode().GetComponentsInChildren<ParticleEmitter>(true)) {
            e->mPlaying = true;
        }
    }
    mPlaying = true;
}

void ParticleEmitter::Stop(bool withChildren, bool clear) {
    std::vector<ParticleEmitter*> emitters{this};
    if (withChildren) {
        emitters = GetNode().GetComponentsInChildren<ParticleEmitter>(true);
    }
    for (ParticleEmitter* e : emitters) {
        e->mPlaying = false;
        // Drops the fraction still owed, so a later Play starts from zero. Without clear, the live
        // particles go on moving until they expire.
        e->mSpawnDebt = 0.0f;
        if (clear) {
            e->mParticles.clear();
        }
    }
}

float ParticleEmitter::SizeAt(float ageFraction) const {
    return startSize + (endSize - startSize) * std::clamp(ageFraction, 0.0f, 1.0f);
}

void ParticleEmitter::Emit(int count) {
    for (int i = 0; i < count; ++i) {
        SpawnOne();
    }
}

void ParticleEmitter::SpawnOne() {
    if (mParticles.size() >= maxParticles) {
        return;
    }
    const Node& node = GetNode();
    // A direction inside the cone around the node's up axis.
    const float cosMax = std::cos(glm::radians(std::clamp(spreadAngle, 0.0f, 180.0f)));
    // Equal slices of height on a sphere have equal area, so picking z linearly does not crowd
    // directions around the axis. A spread of 90 degrees gives cosMax 0, a half sphere.
    const float z = cosMax + (1.0f - cosMax) * mRandom.Value();
    const float phi = glm::two_pi<float>() * mRandom.Value();
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const Vec3 local(r * std::cos(phi), z, r * std::sin(phi));
    Particle p;
    p.position = node.GetPosition();
    p.velocity = node.TransformDirection(local) * startSpeed;
    p.color = mStartColor;
    // A lifetime of 2 becomes 1.6 for a random value of 0 and 2.4 for 1. The floor keeps it
    // positive for a zero setting.
    p.lifetime = std::max(lifetime * (0.8f + 0.4f * mRandom.Value()), 0.01f);
    mParticles.push_back(p);
}

void ParticleEmitter::Simulate(float dt) {
    if (dt <= 0.0f) {
        return;
    }
    const Vec3 gravity(0.0f, -9.81f * gravityModifier, 0.0f);
    // Clamped because a long step would otherwise reverse the motion: drag 5 over 0.3 s gives
    // -0.5.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    for (Particle& p : mParticles) {
        p.age += dt;
        p.velocity = (p.velocity + gravity * dt) * keep;
        p.position += p.velocity * dt;
    }
    std::erase_if(mParticles, [](const Particle& p) { return p.age >= p.lifetime; });
    if (mPlaying && mEmissionEnabled && mRate > 0.0f) {
        mSpawnDebt += mRate * dt;
        // Rate 30 over 0.05 s adds 1.5: one particle now, 0.5 carried over. Debt is paid even when
        // SpawnOne refuses at the cap, so no burst follows once room appears.
        while (mSpawnDebt >= 1.0f) {
            mSpawnDebt -= 1.0f;
            SpawnOne();
        }
    } else {
        mSpawnDebt = 0.0f;
    }
}

void ParticleEmitter::Awake() {
    // Seeded by name so that copies of one template do not puff in lockstep, while every
    // run of the game looks the same.
    mRandom.Seed(seed ^ std::hash<std::string>{}(GetNode().GetName()));
    if (playOnAwake) {
        mPlaying = true;
    }
}

void ParticleEmitter::OnEnable() {
    if (Renderer* renderer = GetScene().GetService<Renderer>()) {
        renderer->Register(*this);
    }
}

void ParticleEmitter::OnDisable() {
    if (mRenderer != nullptr) {
        mRenderer->Unregister(*this);
    }
}

void ParticleEmitter::Update() {
    float dt = GetTime().GetDeltaTime();
    const float maxStep = mRenderer != nullptr ? mRenderer->GetMaximumParticleDeltaTime() : 0.0f;
    if (maxStep <= 0.0f) {
        Simulate(dt);
        return;
    }
    // A frame of 0.1 s with a limit of 0.03 runs as three steps of 0.03 and one of about 0.01.
    while (dt > 0.0f) {
        const float step = std::min(dt, maxStep);
        Simulate(step);
        dt -= step;
    }
}

}  // namespace engine::render
