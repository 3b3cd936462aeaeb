#pragma once

#include "engine/anim/AnimatorController.h"
#include "engine/anim/IKGoal.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node;
}

namespace engine::anim {

/// Poses a skeleton of ordinary nodes below its own node from a controller and its
/// parameters, then pins limb ends by two-bone IK.
///
/// The animation stage closes the frame's LateUpdate pass (the class's execution order puts
/// it after every other component's LateUpdate): each enabled Animator follows its smoothed
/// parameters, writes the blended local rotations (and the root bone's offset), resets the
/// four goals' weights to 0, asks the enabled IKListener components on its node for goals
/// and solves them. A disabled Animator writes nothing, so physics may drive the bones.
///
/// A pinned limb's middle joint bends toward the chain's hint (see AnimatorController) plus
/// the way the blended pose bends it.
///
/// Bones are found by name below the Animator's node on the first evaluation, and their
/// local pose at that moment is the bind pose the controller's rotations build on.
class Animator : public Copyable<Animator> {
public:
    /// After every other LateUpdate, so poses and goals set there are this frame's.
    static constexpr int kExecutionOrder = 1'000'000;

    Animator() = default;
    explicit Animator(std::shared_ptr<const AnimatorController> controller);
    /// Keeps the controller and the parameter values; the copy binds its own bones.
    Animator(const Animator& other);

    /// Replaces the controller; parameters take its defaults and the bones are bound again
    /// on the next evaluation (from their pose at that time). Null means the empty one.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController& GetController() const { return *mController; }

    /// An unknown name, or one of the other type, logs a warning once and is ignored (a get
    /// returns 0 or false).
    void SetFloat(std::string_view name, float value);
    void SetBool(std::string_view name, bool value);
    float GetFloat(std::string_view name) const;
    bool GetBool(std::string_view name) const;

    /// Goals in world space, for this frame; weights 0..1 (clamped), reset to 0 before the
    /// listeners are asked.
    void SetIKPosition(IKGoal goal, const Vec3& worldPosition);
    void SetIKRotation(IKGoal goal, const Quat& worldRotation);
    void SetIKPositionWeight(IKGoal goal, float weight);
    void SetIKRotationWeight(IKGoal goal, float weight);
    Vec3 GetIKPosition(IKGoal goal) const;
    Quat GetIKRotation(IKGoal goal) const;
    float GetIKPositionWeight(IKGoal goal) const;
    float GetIKRotationWeight(IKGoal goal) const;

    /// The bone of that name below the Animator's node (binding first if needed), or null.
    Node* FindBone(std::string_view name);

    /// One animation step of `dt` seconds: what the frame runs after LateUpdate. Public for
    /// tests and benchmarks, which step it without a frame.
    void Evaluate(float dt);

    void LateUpdate() override;

private:
    struct Goal {
        Vec3 Position{0.0f};
        Quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
        float PositionWeight = 0.0f;
        float RotationWeight = 0.0f;
    };
    struct BoundBone {
        Ref<Node> Bone;
        Quat BindRotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    struct BoundChain {
        Ref<Node> Upper;
        Ref<Node> Lower;
        Ref<Node> End;
        Vec3 BendHint{0.0f, 0.0f, 1.0f};
    };

    void Bind();
    int ParameterFor(std::string_view name, AnimatorController::ParameterType type,
                     const char* use) const;
    void WarnOnce(std::string_view name, std::string_view message) const;
    void AdvanceSmoothing(float dt);
    void CollectWeights(int node, float weight);
    void BlendLayer(const AnimatorController::Layer& layer);
    void WritePose();
    void AskListeners();
    void SolveGoals();

    std::shared_ptr<const AnimatorController> mController = AnimatorController::Empty();
    std::vector<float> mValues;     // per parameter; bools as 0 or 1
    std::vector<float> mNodeState;  // per blend node: smoothed input or fade weight
    bool mSmoothingStarted = false;
    std::array<Goal, kIKGoalCount> mGoals;

    bool mBound = false;
    std::vector<BoundBone> mBones;  // per controller bone, then chain bones no pose names
    Ref<Node> mRoot;
    Vec3 mRootBindPosition{0.0f};
    std::array<BoundChain, kIKGoalCount> mChains;

    // Scratch of one evaluation, kept to spare the allocations.
    std::vector<float> mPoseWeights;    // per pose, for the layer being blended
    std::vector<Quat> mLayerRotations;  // per bone
    std::vector<Quat> mRotations;       // per bone, the result
    Vec3 mOffset{0.0f};
    Vec3 mLayerOffset{0.0f};

    mutable std::vector<std::string> mWarned;
};

}  // namespace engine::anim
