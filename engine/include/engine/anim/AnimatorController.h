#pragma once

#include "engine/anim/IKGoal.h"
#include "engine/math/Types.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::anim {

/// What an Animator plays: named poses of a skeleton and how parameters weigh them, loaded
/// from JSON and immutable afterwards (many Animators may share one).
///
/// A pose gives some bones a rotation relative to their bind pose, as Euler degrees applied
/// in the bone's own bind frame (local = bind local * Euler), and may move the root bone by
/// an offset in metres (added to its bind local position). Bones a pose leaves out keep their
/// bind rotation in it.
///
/// Layers are blend trees of three kinds of node: a pose; a 1-D blend over a float parameter
/// between children at ascending thresholds, the parameter followed with a smoothing time;
/// a switch between two children on a bool parameter, cross-faded over a fade time. The first
/// layer gives the pose; each later layer is additive: its result, scaled by the layer's
/// weight, turns the bones further from there.
///
/// The data also names, per limb goal, the chain the IK solves and the direction its middle
/// joint bends toward (in the frame of the chain's upper bone's parent, so a knee bends
/// forward of the pelvis whatever the pelvis does).
///
/// ```json
/// { "root": "Pelvis",
///   "parameters": { "speed": { "float": 0 }, "grounded": { "bool": true } },
///   "poses": { "idle": { "bones": { "Spine": [5, 0, 0] } },
///              "tuck": { "bones": { "Spine": [40, 0, 0] }, "offset": [0, -0.03, -0.05] } },
///   "layers": [ { "name": "base",
///                 "tree": { "blend": "speed", "smoothing": 0.3,
///                           "children": [ { "at": 0, "tree": "idle" },
///                                         { "at": 80, "tree": "tuck" } ] } },
///               { "name": "air", "additive": true, "weight": 1,
///                 "tree": { "switch": "grounded", "fade": 0.2,
///                           "true": "idle", "false": "tuck" } } ],
///   "ik": { "LeftFoot": { "upper": "UpperLegL", "lower": "LowerLegL", "end": "FootL",
///                         "bend": [0, 0, 1] } } }
/// ```
class AnimatorController {
public:
    enum class ParameterType { Float, Bool };

    struct Parameter {
        std::string Name;
        ParameterType Type = ParameterType::Float;
        /// A bool's default is 0 or 1.
        float Default = 0.0f;
    };

    struct Pose {
        std::string Name;
        /// One per entry of Bones(); identity where the pose leaves the bone alone.
        std::vector<Quat> Rotations;
        /// Metres added to the root bone's bind local position.
        Vec3 RootOffset{0.0f};
    };

    struct BlendNode {
        enum class Kind { Pose, Blend1D, Switch };
        Kind Type = Kind::Pose;
        /// Kind::Pose: index into Poses().
        int PoseIndex = -1;
        /// Blend1D and Switch: index into Parameters().
        int Parameter = -1;
        /// Blend1D: child node indices and their ascending thresholds. Switch: {true, false}.
        std::vector<int> Children;
        std::vector<float> Thresholds;
        /// Blend1D: seconds of the parameter's exponential smoothing (0: none). Switch:
        /// seconds of the cross-fade (0: a cut).
        float Smoothing = 0.0f;
    };

    struct Layer {
        std::string Name;
        bool Additive = false;
        /// 0..1; an additive layer's share of its result.
        float Weight = 1.0f;
        /// Index into Nodes().
        int Root = -1;
    };

    struct IKChain {
        std::string Upper;
        std::string Lower;
        std::string End;
        /// Where the middle joint bends, in the frame of the upper bone's parent.
        Vec3 BendHint{0.0f, 0.0f, 1.0f};
    };

    /// Parses the controller's JSON. Damaged data (not JSON, a missing or misspelt pose,
    /// parameter or key, a value of the wrong type or out of range) is logged naming
    /// `source` and gives an empty controller, which holds every bone in its bind pose.
    static std::shared_ptr<const AnimatorController> FromJson(std::string_view jsonText,
                                                              std::string_view source = "animator");
    /// Reads a controller file; a missing or unreadable file is logged and gives the empty
    /// controller.
    static std::shared_ptr<const AnimatorController> Load(const std::filesystem::path& file);
    /// No poses, no parameters, no IK: the bind pose.
    static std::shared_ptr<const AnimatorController> Empty();

    bool IsEmpty() const { return mLayers.empty(); }
    /// The bone that pose offsets move; empty when there is none.
    const std::string& RootBone() const { return mRootBone; }
    /// Every bone some pose turns, in a fixed order that the poses' Rotations follow.
    const std::vector<std::string>& Bones() const { return mBones; }
    const std::vector<Parameter>& Parameters() const { return mParameters; }
    const std::vector<Pose>& Poses() const { return mPoses; }
    const std::vector<BlendNode>& Nodes() const { return mNodes; }
    const std::vector<Layer>& Layers() const { return mLayers; }
    const std::array<std::optional<IKChain>, kIKGoalCount>& IKChains() const { return mChains; }

    /// Index into Parameters(), or -1.
    int FindParameter(std::string_view name) const;

private:
    friend class ControllerParser;

    std::string mRootBone;
    std::vector<std::string> mBones;
    std::vector<Parameter> mParameters;
    std::vector<Pose> mPoses;
    std::vector<BlendNode> mNodes;
    std::vector<Layer> mLayers;
    std::array<std::optional<IKChain>, kIKGoalCount> mChains;
};

}  // namespace engine::anim
