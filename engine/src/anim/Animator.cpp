/*
 * Turns named float and bool parameters into bone rotations and a root offset each frame, then
 * lets inverse kinematics pull limbs onto goals. Bind looks up the controller's bones by name
 * below the node and records their bind pose, which is the base for each later pose. Evaluate runs
 * the frame in a fixed order: smooth the parameters, blend the layers, write the pose, clear the
 * goal weights, ask the listeners for goals, solve them. The stages share member buffers indexed
 * like the controller's own lists (nodes, poses, bones), so a change of controller has to rebuild
 * them all.
 */
#include "engine/anim/Animator.h"

#include "engine/anim/IKListener.h"
#include "engine/anim/TwoBoneIK.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/log/Log.h"
#include "engine/math/Quaternion.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include <cmath>

namespace engine::anim {
namespace {

using Kind = AnimatorController::BlendNode::Kind;
using ParameterType = AnimatorController::ParameterType;

const Quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

/// Depth-first below `node`, not `node` itself.
Node* FindBelow(const Node& node, std::string_view name) {
    for (size_t i = 0; i < node.GetChildCount(); ++i) {
        Node* child = node.GetChild(i);
        // A child is tested before its own descendants and the first match wins, so with duplicate
        // names the one met earliest in child order is used.
        if (child->GetName() == name) {
            return child;
        }
        if (Node* found = FindBelow(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

size_t Index(IKGoal goal) {
    return static_cast<size_t>(goal);
}

}  // namespace

Animator::Animator(std::shared_ptr<const AnimatorController> controller) {
    SetController(std::move(controller));
}

// The copy takes over the controller and parameter values but not the bone handles, which refer to
// nodes below the other animator. Its smoothing state gets one zeroed slot per blend node, as in
// SetController.
Animator::Animator(const Animator& other)
    : Copyable<Animator>(other), mController(other.mController), mValues(other.mValues) {
    mNodeState.assign(mController->Nodes().size(), 0.0f);
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    // Put the bones back first, so that binding the new controller sees the bind pose.
    if (mBound) {
        for (const BoundBone& bound : mBones) {
            if (Node* bone = bound.Bone.Get()) {
                bone->SetLocalRotation(bound.BindRotation);
            }
        }
        if (Node* root = mRoot.Get()) {
            root->SetLocalPosition(mRootBindPosition);
        }
    }
    // A null controller becomes the empty one, so the other methods can use mController without a
    // null check.
    mController = controller ? std::move(controller) : AnimatorController::Empty();
    mValues.clear();
    // mValues runs parallel to Parameters(): the index FindParameter returns is used directly in
    // both.
    for (const AnimatorController::Parameter& parameter : mController->Parameters()) {
        mValues.push_back(parameter.Default);
    }
    mNodeState.assign(mController->Nodes().size(), 0.0f);
    // Makes the next smoothing step jump to the targets instead of easing from the zeros just
    // assigned.
    mSmoothingStarted = false;
    mBound = false;
    mBones.clear();
    mRoot = nullptr;
    mChains = {};
    mWarned.clear();
}

// The name alone is the key, whatever the message says: a second, different problem with the same
// name stays silent until SetController clears the list.
void Animator::WarnOnce(std::string_view name, std::string_view message) const {
    if (std::find(mWarned.begin(), mWarned.end(), name) != mWarned.end()) {
        return;
    }
    mWarned.emplace_back(name);
    log::Warning("animator on '{}': {}", GetNode().GetName(), message);
}

// Returns the parameter's index, or -1 after a warning when the name is unknown or has the other
// type. Setters then do nothing and getters return 0 or false.
int Animator::ParameterFor(std::string_view name, ParameterType type, const char* use) const {
    const int index = mController->FindParameter(name);
    if (index < 0) {
        WarnOnce(name, fmt::format("no parameter '{}' to {}; ignored", name, use));
        return -1;
    }
    if (mController->Parameters()[static_cast<size_t>(index)].Type != type) {
        WarnOnce(name, fmt::format("'{}' is a {} parameter; {} ignored", name,
                                   type == ParameterType::Float ? "bool" : "float", use));
        return -1;
    }
    return index;
}

void Animator::SetFloat(std::string_view name, float value) {
    const int index = ParameterFor(name, ParameterType::Float, "set as a float");
    // A NaN or infinite value is dropped and the last value stays. Once in the smoothed state, a
    // NaN would survive every later easing step, because that step adds to the old state.
    if (index >= 0 && std::isfinite(value)) {
        mValues[static_cast<size_t>(index)] = value;
    }
}

void Animator::SetBool(std::string_view name, bool value) {
    const int index = ParameterFor(name, ParameterType::Bool, "set as a bool");
    if (index >= 0) {
        // Bools share the float array as 1 or 0, which lets a switch node smooth between them like
        // any other number.
        mValues[static_cast<size_t>(index)] = value ? 1.0f : 0.0f;
    }
}

float Animator::GetFloat(std::string_view name) const {
    const int index = ParameterFor(name, ParameterType::Float, "read as a float");
    return index >= 0 ? mValues[static_cast<size_t>(index)] : 0.0f;
}

bool Animator::GetBool(std::string_view name) const {
    const int index = ParameterFor(name, ParameterType::Bool, "read as a bool");
    return index >= 0 && mValues[static_cast<size_t>(index)] > 0.5f;
}

void Animator::SetIKPosition(IKGoal goal, const Vec3& worldPosition) {
    mGoals[Index(goal)].Position = worldPosition;
}

void Animator::SetIKRotation(IKGoal goal, const Quat& worldRotation) {
    mGoals[Index(goal)].Rotation = math::Normalize(worldRotation);
}

void Animator::SetIKPositionWeight(IKGoal goal, float weight) {
    // std::clamp passes NaN through, so finiteness is tested first. Infinity also gives 0, not 1.
    mGoals[Index(goal)].PositionWeight =
        std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
}

void Animator::SetIKRotationWeight(IKGoal goal, float weight) {
    mGoals[Index(goal)].RotationWeight =
        std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
}

Vec3 Animator::GetIKPosition(IKGoal goal) const {
    return mGoals[Index(goal)].Position;
}

Quat Animator::GetIKRotation(IKGoal goal) const {
    return mGoals[Index(goal)].Rotation;
}

float Animator::GetIKPositionWeight(IKGoal goal) const {
    return mGoals[Index(goal)].PositionWeight;
}

float Animator::GetIKRotationWeight(IKGoal goal) const {
    return mGoals[Index(goal)].RotationWeight;
}

Node* Animator::FindBone(std::string_view name) {
    // Binds before handing a bone out; if the caller turned it first, that turn would be recorded
    // as the bind pose.
    if (!mBound) {
        Bind();
    }
    return FindBelow(GetNode(), name);
}

// Has to run while the bones stand in their bind pose, since it takes their current local
// transforms as the base. Missing bones, root or chains are warned about and skipped, and the rest
// still animates.
void Animator::Bind() {
    mBound = true;
    const Node& self = GetNode();
    mBones.clear();
    for (const std::string& name : mController->Bones()) {
        BoundBone bound;
        if (Node* bone = FindBelow(self, name)) {
            bound.Bone = bone;
            bound.BindRotation = bone->GetLocalRotation();
        } else {
            WarnOnce(name, fmt::format("no bone '{}' below it; its poses leave it out", name));
        }
        // A missing bone still gets an entry with an empty handle, so that mBones[b] keeps
        // matching rotation b of every pose.
        mBones.push_back(std::move(bound));
    }
    mRoot = nullptr;
    if (!mController->RootBone().empty()) {
        if (Node* root = FindBelow(self, mController->RootBone())) {
            mRoot = root;
            mRootBindPosition = root->GetLocalPosition();
        } else {
            WarnOnce(mController->RootBone(),
                     fmt::format("no root bone '{}' below it; offsets ignored",
                                 mController->RootBone()));
        }
    }
    for (size_t g = 0; g < kIKGoalCount; ++g) {
        mChains[g] = {};
        const auto& chain = mController->IKChains()[g];
        if (!chain) {
            continue;
        }
        Node* upper = FindBelow(self, chain->Upper);
        // Each joint is searched for below the previous one, so a chain is accepted only when the
        // three lie along one line of descent; other nodes may sit between them.
        Node* lower = upper != nullptr ? FindBelow(*upper, chain->Lower) : nullptr;
        Node* end = lower != nullptr ? FindBelow(*lower, chain->End) : nullptr;
        if (end == nullptr) {
            const std::string goal = IKGoalName(static_cast<IKGoal>(g));
            WarnOnce(goal, fmt::format("the {} chain {} > {} > {} is not a line of bones below "
                                       "it; that goal is ignored",
                                       goal, chain->Upper, chain->Lower, chain->End));
            continue;
        }
        mChains[g] = {upper, lower, end, chain->BendHint};
        // The solver turns these; each frame must start them from the pose again, even
        // when no pose names them, or a limb let go would stay where it was pinned.
        for (Node* bone : {upper, lower, end}) {
            const bool known =
                std::any_of(mBones.begin(), mBones.end(),
                            [bone](const BoundBone& b) { return b.Bone.Get() == bone; });
            if (!known) {
                // Appended after the controller's bones, so its index is past the end of
                // mRotations, which is how WritePose recognises it.
                mBones.push_back({bone, bone->GetLocalRotation()});
            }
        }
    }
    mPoseWeights.assign(mController->Poses().size(), 0.0f);
    mLayerRotations.assign(mController->Bones().size(), kIdentity);
    mRotations.assign(mController->Bones().size(), kIdentity);
}

// Moves each blend node's state toward its parameter. The state belongs to the node, not the
// parameter, so two nodes reading one parameter can follow it at different speeds.
void Animator::AdvanceSmoothing(float dt) {
    const auto& nodes = mController->Nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const AnimatorController::BlendNode& node = nodes[i];
        if (node.Type == Kind::Pose) {
            continue;
        }
        const float target = mValues[static_cast<size_t>(node.Parameter)];
        float& state = mNodeState[i];
        // The first step starts at the target, so a rider does not drift in from the bind pose.
        if (!mSmoothingStarted || node.Smoothing <= 0.0f) {
            state = target;
        } else if (node.Type == Kind::Blend1D) {
            // Exponential easing, independent of the frame rate: with dt equal to Smoothing, the
            // state covers about 63% of the remaining gap.
            state += (target - state) * (1.0f - std::exp(-dt / node.Smoothing));
        } else {
            // Switches move at a constant rate and take Smoothing seconds from 0 to 1. With dt
            // 0.02 and Smoothing 0.2 the step is 0.1, so a state of 0.95 lands exactly on 1 rather
            // than overshooting.
            const float step = dt / node.Smoothing;
            state = std::abs(target - state) <= step ? target
                                                     : state + std::copysign(step, target - state);
        }
    }
    mSmoothingStarted = true;
}

// Walks the blend tree from a node, splitting the weight among its children until it reaches
// poses. It reads the states AdvanceSmoothing left, so that has to run first.
void Animator::CollectWeights(int index, float weight) {
    // Written as a negation so that a NaN weight is cut off as well as zero and negative ones.
    if (!(weight > 0.0f)) {
        return;
    }
    const AnimatorController::BlendNode& node = mController->Nodes()[static_cast<size_t>(index)];
    const float state = mNodeState[static_cast<size_t>(index)];
    switch (node.Type) {
        case Kind::Pose:
            // Adds rather than assigns, because several branches may lead to the same pose.
            mPoseWeights[static_cast<size_t>(node.PoseIndex)] += weight;
            return;
        case Kind::Switch:
            // The first child is the "on" side: a state of 0.25 gives it a quarter of the weight
            // and the second child the rest.
            CollectWeights(node.Children[0], weight * state);
            CollectWeights(node.Children[1], weight * (1.0f - state));
            return;
        case Kind::Blend1D: {
            const std::vector<float>& at = node.Thresholds;
            if (state <= at.front()) {
                CollectWeights(node.Children.front(), weight);
                return;
            }
            if (state >= at.back()) {
                CollectWeights(node.Children.back(), weight);
                return;
            }
            // The two checks above leave a state strictly between the first and last thresholds,
            // so upper has a neighbour on both sides and the divisor is above zero. With
            // thresholds 0, 10, 20 and state 15, upper is 2 and t is 0.5, so children 1 and 2 get
            // half each.
            const size_t upper =
                static_cast<size_t>(std::upper_bound(at.begin(), at.end(), state) - at.begin());
            const float t = (state - at[upper - 1]) / (at[upper] - at[upper - 1]);
            CollectWeights(node.Children[upper - 1], weight * (1.0f - t));
            CollectWeights(node.Children[upper], weight * t);
            return;
        }
    }
}

// Leaves one layer's result in mLayerRotations and mLayerOffset, which the next call overwrites;
// Evaluate must fold them in before blending another layer.
void Animator::BlendLayer(const AnimatorController::Layer& layer) {
    std::fill(mPoseWeights.begin(), mPoseWeights.end(), 0.0f);
    CollectWeights(layer.Root, 1.0f);
    // The sums start from all zeros, not the identity, which would count as an extra pose.
    std::fill(mLayerRotations.begin(), mLayerRotations.end(), Quat(0.0f, 0.0f, 0.0f, 0.0f));
    mLayerOffset = Vec3(0.0f);
    const auto& poses = mController->Poses();
    for (size_t p = 0; p < poses.size(); ++p) {
        const float w = mPoseWeights[p];
        if (w <= 0.0f) {
            continue;
        }
        for (size_t b = 0; b < mLayerRotations.size(); ++b) {
            // Poses are turns away from the bind pose, so the identity's hemisphere is the
            // one to sum in.
            const Quat& q = poses[p].Rotations[b];
            // q and -q are the same turn but would cancel in a sum, so those with negative w are
            // flipped first.
            mLayerRotations[b] += q.w < 0.0f ? -w * q : w * q;
        }
        mLayerOffset += w * poses[p].RootOffset;
    }
    for (Quat& q : mLayerRotations) {
        // Weighted sums are not unit length. One near zero has no direction to normalise and
        // becomes the identity, leaving the bone at its bind rotation.
        q = glm::dot(q, q) > 1e-12f ? glm::normalize(q) : kIdentity;
    }
}

void Animator::WritePose() {
    for (size_t b = 0; b < mBones.size(); ++b) {
        if (Node* bone = mBones[b].Bone.Get()) {
            // Bones past the controller's own are IK chain bones no pose names.
            bone->SetLocalRotation(b < mRotations.size() ? mBones[b].BindRotation * mRotations[b]
                                                         : mBones[b].BindRotation);
        }
    }
    if (Node* root = mRoot.Get()) {
        root->SetLocalPosition(mRootBindPosition + mOffset);
    }
}

void Animator::AskListeners() {
    Node& self = GetNode();
    // By index: a listener that adds a component must not break the walk.
    for (size_t i = 0; i < self.GetComponentCount(); ++i) {
        Component* component = self.GetComponentAt(i);
        if (!component->IsEnabled()) {
            continue;
        }
        if (auto* listener = dynamic_cast<IKListener*>(component)) {
            listener->OnAnimatorIK(*this);
        }
    }
}

void Animator::SolveGoals() {
    for (size_t g = 0; g < kIKGoalCount; ++g) {
        const Goal& goal = mGoals[g];
        const BoundChain& chain = mChains[g];
        Node* upper = chain.Upper.Get();
        Node* lower = chain.Lower.Get();
        Node* end = chain.End.Get();
        if (upper == nullptr || lower == nullptr || end == nullptr) {
            continue;
        }
        if (goal.PositionWeight > 0.0f) {
            const Node* frame = upper->GetParent();
            Vec3 hint = glm::normalize(frame != nullptr ? frame->TransformDirection(chain.BendHint)
                                                        : chain.BendHint);
            // The pose's own bend counts as much as the hint, so a pose can turn a pinned
            // knee out into a corner while a straight limb still bends the hinted way.
            const Vec3 a = upper->GetPosition();
            const Vec3 line = end->GetPosition() - a;
            const Vec3 bend = lower->GetPosition() - a;
            if (glm::dot(line, line) > 1e-10f) {
                // The part of the bend at right angles to the line from the limb's root to its
                // end. With line (0, -2, 0) and bend (0.3, -1, 0) the factor is 0.5 and across is
                // (0.3, 0, 0).
                const Vec3 across = bend - line * (glm::dot(bend, line) / glm::dot(line, line));
                // A nearly straight limb gives no dependable direction, so the hint then decides
                // alone.
                if (glm::length(across) > 1e-3f) {
                    hint += glm::normalize(across);
                }
            }
            SolveTwoBoneIK(*upper, *lower, *end, goal.Position, hint, goal.PositionWeight);
        }
        if (goal.RotationWeight > 0.0f) {
            // Comes after the position solve, which turns the bones above and so changes the end's
            // world rotation that this blend starts from.
            end->SetRotation(math::Slerp(end->GetRotation(), goal.Rotation, goal.RotationWeight));
        }
    }
}

void Animator::Evaluate(float dt) {
    if (!mBound) {
        Bind();
    }
    const auto& layers = mController->Layers();
    if (!layers.empty()) {
        AdvanceSmoothing(std::max(dt, 0.0f));
        for (size_t i = 0; i < layers.size(); ++i) {
            BlendLayer(layers[i]);
            // The first layer is the base and is taken whole; its Weight is not read.
            if (i == 0) {
                mRotations = mLayerRotations;
                mOffset = mLayerOffset;
                continue;
            }
            const float w = layers[i].Weight;
            for (size_t b = 0; b < mRotations.size(); ++b) {
                // Later layers add their turn on top instead of replacing what is there: a 40
                // degree turn at weight 0.5 adds 20 degrees.
                mRotations[b] = mRotations[b] * math::Slerp(kIdentity, mLayerRotations[b], w);
            }
            mOffset += mLayerOffset * w;
        }
        WritePose();
    }
    // Weights last one frame, so a limb is released as soon as no listener asks for it. Weights
    // set before this point are lost; goal positions and rotations are kept.
    for (Goal& goal : mGoals) {
        goal.PositionWeight = 0.0f;
        goal.RotationWeight = 0.0f;
    }
    // Listeners run after the pose is written, so they can read the posed bones, and before any
    // goal is solved.
    AskListeners();
    SolveGoals();
}

void Animator::LateUpdate() {
    Evaluate(GetTime().GetDeltaTime());
}

}  // namespace engine::anim
