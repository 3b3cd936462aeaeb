/*
 * Turns a JSON description of poses, blend trees, layers and IK chains into a controller handed
 * out as a shared pointer to const. Load reads a file and passes its text to FromJson, which has
 * ControllerParser fill a new controller in place. Names become indices during the parse, so
 * parameters and poses must be read before the trees that refer to them. The first bad value
 * throws a DataError holding its path; FromJson logs it, drops the half-filled controller and
 * returns the shared empty one, so a data error still yields a non-null pointer.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/log/Log.h"
#include "engine/math/Quaternion.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>

namespace engine::anim {

namespace {

using nlohmann::json;

/// A blend tree deeper than this is a mistake (or a loop written out by a tool).
constexpr int kMaxTreeDepth = 32;
/// Degrees; a pose turning a bone further than this is a typing error, not a pose.
constexpr double kMaxPoseDegrees = 720.0;
/// Metres a pose may move the root bone.
constexpr double kMaxRootOffset = 10.0;
/// Seconds of smoothing or fade.
constexpr double kMaxSmoothing = 60.0;

/// What was wrong with the data; caught where the parse started.
struct DataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// `where` is the path to the bad value, such as "layers[0].tree.blend", built up by the callers as
// they descend. Being noreturn lets FindPose end on this call without a return value.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw DataError(where + ": " + what);
}

/// Refuses keys outside `allowed`, so a misspelt one is not silently ignored ("comment" is
/// always allowed, for notes in the file).
void CheckKeys(const json& object, const std::string& where,
               std::initializer_list<const char*> allowed) {
    for (const auto& [key, value] : object.items()) {
        const bool known =
            key == "comment" || std::any_of(allowed.begin(), allowed.end(),
                                            [&key](const char* name) { return key == name; });
        if (!known) {
            Fail(where, "unknown key '" + key + "'");
        }
    }
}

// Returns a reference into the parsed document, so it is valid while that document lives. A key
// holding null counts as present and is left for the reader of the value to refuse.
const json& Require(const json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) {
        Fail(where, std::string("'") + key + "' is missing");
    }
    return *it;
}

float ReadNumber(const json& value, const std::string& where, double min, double max) {
    if (!value.is_number()) {
        Fail(where, "must be a number");
    }
    const double number = value.get<double>();
    // The bounds are inclusive. The finite test is needed because NaN would pass both comparisons,
    // and the range is checked as a double before narrowing to float.
    if (!std::isfinite(number) || number < min || number > max) {
        Fail(where, fmt::format("must be a number from {} to {}", min, max));
    }
    return static_cast<float>(number);
}

Vec3 ReadVector(const json& value, const std::string& where, double limit) {
    if (!value.is_array() || value.size() != 3) {
        Fail(where, "must be three numbers [x, y, z]");
    }
    // The limit applies to each component by itself, not to the vector's length, and an error
    // names the component, as in "poses.Idle.offset[1]".
    return Vec3(ReadNumber(value[0], where + "[0]", -limit, limit),
                ReadNumber(value[1], where + "[1]", -limit, limit),
                ReadNumber(value[2], where + "[2]", -limit, limit));
}

const std::string& ReadString(const json& value, const std::string& where) {
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
        Fail(where, "must be a non-empty string");
    }
    // Refers to the string inside the document; copy it if it has to outlive the parse.
    return value.get_ref<const std::string&>();
}

}  // namespace

/// Builds a controller from parsed JSON; throws DataError on the first problem.
class ControllerParser {
public:
    // Keeps a reference and appends to the controller's lists, so use one parser per fresh
    // controller; a second Parse would add to the first.
    explicit ControllerParser(AnimatorController& out) : mOut(out) {}

    void Parse(const json& root) {
        if (!root.is_object()) {
            Fail("controller", "must be a JSON object");
        }
        CheckKeys(root, "controller", {"root", "parameters", "poses", "layers", "ik"});
        if (const auto it = root.find("root"); it != root.end()) {
            mOut.mRootBone = ReadString(*it, "root");
        }
        if (const auto it = root.find("parameters"); it != root.end()) {
            ParseParameters(*it);
        }
        // The order matters from here: a pose offset needs the root bone read above, and the
        // layers look up both parameters and poses by name. Poses and layers are required, the
        // other sections optional.
        ParsePoses(Require(root, "poses", "controller"));
        ParseLayers(Require(root, "layers", "controller"));
        if (const auto it = root.find("ik"); it != root.end()) {
            ParseIK(*it);
        }
    }

private:
    void ParseParameters(const json& parameters) {
        if (!parameters.is_object()) {
            Fail("parameters", "must be an object of names");
        }
        // The JSON library's default object iterates in key order, so parameter indices follow the
        // sorted names and not the order in the file.
        for (const auto& [name, declaration] : parameters.items()) {
            const std::string where = "parameters." + name;
            if (name == "comment") {
                continue;
            }
            // Exactly one key is allowed, so unlike objects checked by CheckKeys, a declaration
            // with a "comment" beside its default is refused.
            if (!declaration.is_object() || declaration.size() != 1) {
                Fail(where, "must be {\"float\": default} or {\"bool\": default}");
            }
            AnimatorController::Parameter parameter;
            parameter.Name = name;
            if (const auto f = declaration.find("float"); f != declaration.end()) {
                parameter.Type = AnimatorController::ParameterType::Float;
                parameter.Default = ReadNumber(*f, where + ".float", -1e9, 1e9);
            } else if (const auto b = declaration.find("bool");
                       b != declaration.end() && b->is_boolean()) {
                parameter.Type = AnimatorController::ParameterType::Bool;
                // Both types share one float default: true is stored as 1 and false as 0, with
                // Type telling them apart.
                parameter.Default = b->get<bool>() ? 1.0f : 0.0f;
            } else {
                // Also reached by a "bool" whose value is not true or false, such as {"bool": 1}.
                Fail(where, "must be {\"float\": default} or {\"bool\": default}");
            }
            mOut.mParameters.push_back(std::move(parameter));
        }
    }

    void ParsePoses(const json& poses) {
        if (!poses.is_object()) {
            Fail("poses", "must be an object of named poses");
        }
        // Bones first, so every pose's rotations line up with one list.
        for (const auto& [name, pose] : poses.items()) {
            if (name == "comment") {
                continue;
            }
            const std::string where = "poses." + name;
            if (!pose.is_object()) {
                Fail(where, "must be an object");
            }
            CheckKeys(pose, where, {"bones", "offset"});
            if (const auto bones = pose.find("bones"); bones != pose.end()) {
                if (!bones->is_object()) {
                    Fail(where + ".bones", "must be an object of bone names");
                }
                for (const auto& [bone, angles] : bones->items()) {
                    // A bone used by several poses gets one entry, at its first appearance; its
                    // position here is its index in every pose's Rotations.
                    if (std::find(mOut.mBones.begin(), mOut.mBones.end(), bone) ==
                        mOut.mBones.end()) {
                        mOut.mBones.push_back(bone);
                    }
                }
            }
        }
        for (const auto& [name, pose] : poses.items()) {
            if (name == "comment") {
                continue;
            }
            const std::string where = "poses." + name;
            AnimatorController::Pose out;
            out.Name = name;
            // One rotation per known bone, starting at identity (w first), so a bone the pose
            // leaves out is not turned. With pose A naming Hip and Spine and pose B naming Arm,
            // the list is Hip, Spine, Arm and B holds identity, identity, then its Arm rotation.
            out.Rotations.assign(mOut.mBones.size(), Quat(1.0f, 0.0f, 0.0f, 0.0f));
            if (const auto bones = pose.find("bones"); bones != pose.end()) {
                for (const auto& [bone, angles] : bones->items()) {
                    // The search cannot miss, since the first pass collected every bone of every
                    // pose. That pass also checked the pose's type and keys, which is why they are
                    // not checked again here.
                    const auto index = std::find(mOut.mBones.begin(), mOut.mBones.end(), bone) -
                                       mOut.mBones.begin();
                    out.Rotations[static_cast<size_t>(index)] =
                        math::Euler(ReadVector(angles, where + ".bones." + bone, kMaxPoseDegrees));
                }
            }
            if (const auto offset = pose.find("offset"); offset != pose.end()) {
                // ReadString refuses an empty "root", so an empty name here means the file gave
                // none and the offset would have no bone to move.
                if (mOut.mRootBone.empty()) {
                    Fail(where + ".offset", "needs a root bone (\"root\")");
                }
                out.RootOffset = ReadVector(*offset, where + ".offset", kMaxRootOffset);
            }
            mOut.mPoses.push_back(std::move(out));
        }
        // Tested on the result and not on the JSON, so an object holding just a "comment" is
        // refused too.
        if (mOut.mPoses.empty()) {
            Fail("poses", "must name at least one pose");
        }
    }

    int FindPose(const std::string& name, const std::string& where) const {
        for (size_t i = 0; i < mOut.mPoses.size(); ++i) {
            if (mOut.mPoses[i].Name == name) {
                return static_cast<int>(i);
            }
        }
        Fail(where, "no pose is named '" + name + "'");
    }

    int FindParameter(const json& value, AnimatorController::ParameterType type,
                      const std::string& where) const {
        const std::string& name = ReadString(value, where);
        const int index = mOut.FindParameter(name);
        if (index < 0) {
            Fail(where, "no parameter is named '" + name + "'");
        }
        // A blend asks for a float and a switch for a bool; checking here means a stored parameter
        // index has the type its node expects.
        if (mOut.mParameters[static_cast<size_t>(index)].Type != type) {
            Fail(where, "'" + name + "' must be a " +
                            (type == AnimatorController::ParameterType::Float ? "float" : "bool") +
                            " parameter");
        }
        return index;
    }

    /// Appends the node (children after it) and returns its index.
    int ParseTree(const json& tree, const std::string& where, int depth) {
        // The layer's root is depth 0, so depth 32 is still accepted and 33 refused. This bounds
        // the recursion.
        if (depth > kMaxTreeDepth) {
            Fail(where, "the blend tree is nested too deeply");
        }
        using Kind = AnimatorController::BlendNode::Kind;
        // The slot is taken before the children are parsed, so a parent's index is lower than its
        // children's. A switch over two poses, parsed first, takes 0 with its children at 1 and 2.
        // The node is built in a local because the recursive calls grow mNodes, which could leave
        // a reference into it dangling.
        const int index = static_cast<int>(mOut.mNodes.size());
        mOut.mNodes.emplace_back();
        AnimatorController::BlendNode node;
        if (tree.is_string()) {
            node.PoseIndex = FindPose(tree.get<std::string>(), where);
        } else if (!tree.is_object()) {
            Fail(where, "must be a pose name or an object");
        } else if (const auto pose = tree.find("pose"); pose != tree.end()) {
            // The kinds are tried in the order pose, blend, switch, and the first key found
            // decides. A tree with both "pose" and "blend" lands here and fails with 'blend' as an
            // unknown key.
            CheckKeys(tree, where, {"pose"});
            node.PoseIndex = FindPose(ReadString(*pose, where + ".pose"), where + ".pose");
        } else if (const auto blend = tree.find("blend"); blend != tree.end()) {
            CheckKeys(tree, where, {"blend", "smoothing", "children"});
            node.Type = Kind::Blend1D;
            node.Parameter =
                FindParameter(*blend, AnimatorController::ParameterType::Float, where + ".blend");
            if (const auto s = tree.find("smoothing"); s != tree.end()) {
                node.Smoothing = ReadNumber(*s, where + ".smoothing", 0.0, kMaxSmoothing);
            }
            const json& children = Require(tree, "children", where);
            if (!children.is_array() || children.empty()) {
                Fail(where + ".children", "must be a non-empty array");
            }
            for (size_t i = 0; i < children.size(); ++i) {
                const std::string at = where + ".children[" + std::to_string(i) + "]";
                const json& child = children[i];
                if (!child.is_object()) {
                    Fail(at, "must be {\"at\": threshold, \"tree\": ...}");
                }
                CheckKeys(child, at, {"at", "tree"});
                const float threshold = ReadNumber(Require(child, "at", at), at + ".at", -1e9, 1e9);
                // Strictly ascending, so neighbouring thresholds differ: 0, 1.5, 1.5 fails at the
                // third. The comparison is made after narrowing to float, so 1 and 1.00000001
                // count as equal and are refused.
                if (!node.Thresholds.empty() && threshold <= node.Thresholds.back()) {
                    Fail(at + ".at", "thresholds must ascend");
                }
                node.Thresholds.push_back(threshold);
                // Pushed together with its threshold, so Children[i] belongs to Thresholds[i].
                node.Children.push_back(
                    ParseTree(Require(child, "tree", at), at + ".tree", depth + 1));
            }
        } else if (const auto sw = tree.find("switch"); sw != tree.end()) {
            CheckKeys(tree, where, {"switch", "fade", "true", "false"});
            node.Type = Kind::Switch;
            node.Parameter =
                FindParameter(*sw, AnimatorController::ParameterType::Bool, where + ".switch");
            if (const auto f = tree.find("fade"); f != tree.end()) {
                // A switch keeps its fade in the same field a blend uses for smoothing.
                node.Smoothing = ReadNumber(*f, where + ".fade", 0.0, kMaxSmoothing);
            }
            // The order is fixed: child 0 is the true branch and child 1 the false one. Both are
            // required.
            node.Children.push_back(
                ParseTree(Require(tree, "true", where), where + ".true", depth + 1));
            node.Children.push_back(
                ParseTree(Require(tree, "false", where), where + ".false", depth + 1));
        } else {
            Fail(where, "must hold \"pose\", \"blend\" or \"switch\"");
        }
        // Fills the slot taken at the start, once the children's indices are known.
        mOut.mNodes[static_cast<size_t>(index)] = std::move(node);
        return index;
    }

    void ParseLayers(const json& layers) {
        if (!layers.is_array() || layers.empty()) {
            Fail("layers", "must be a non-empty array");
        }
        for (size_t i = 0; i < layers.size(); ++i) {
            const std::string where = "layers[" + std::to_string(i) + "]";
            const json& layer = layers[i];
            if (!layer.is_object()) {
                Fail(where, "must be an object");
            }
            CheckKeys(layer, where, {"name", "additive", "weight", "tree"});
            AnimatorController::Layer out;
            if (const auto name = layer.find("name"); name != layer.end()) {
                out.Name = ReadString(*name, where + ".name");
            }
            if (const auto additive = layer.find("additive"); additive != layer.end()) {
                if (!additive->is_boolean()) {
                    Fail(where + ".additive", "must be true or false");
                }
                out.Additive = additive->get<bool>();
            }
            if (i == 0 && out.Additive) {
                Fail(where, "the first layer gives the pose and cannot be additive");
            }
            if (i > 0 && !out.Additive) {
                Fail(where, "only the first layer may be a full pose; later ones are additive");
            }
            if (const auto weight = layer.find("weight"); weight != layer.end()) {
                out.Weight = ReadNumber(*weight, where + ".weight", 0.0, 1.0);
            }
            // Layers share one node array, so Root is an index into it: if the first layer's tree
            // has three nodes, the second layer's Root is 3.
            out.Root = ParseTree(Require(layer, "tree", where), where + ".tree", 0);
            mOut.mLayers.push_back(std::move(out));
        }
    }

    void ParseIK(const json& ik) {
        if (!ik.is_object()) {
            Fail("ik", "must be an object of goals");
        }
        for (const auto& [name, chain] : ik.items()) {
            if (name == "comment") {
                continue;
            }
            const std::string where = "ik." + name;
            int goal = -1;
            for (size_t g = 0; g < kIKGoalCount; ++g) {
                // The key must match the goal's name exactly, including case, and the goal's
                // numeric value then picks the slot in mChains.
                if (name == IKGoalName(static_cast<IKGoal>(g))) {
                    goal = static_cast<int>(g);
                }
            }
            if (goal < 0) {
                Fail(where, "is not LeftFoot, RightFoot, LeftHand or RightHand");
            }
            if (!chain.is_object()) {
                Fail(where, "must be an object");
            }
            CheckKeys(chain, where, {"upper", "lower", "end", "bend"});
            AnimatorController::IKChain out;
            out.Upper = ReadString(Require(chain, "upper", where), where + ".upper");
            out.Lower = ReadString(Require(chain, "lower", where), where + ".lower");
            out.End = ReadString(Require(chain, "end", where), where + ".end");
            if (const auto bend = chain.find("bend"); bend != chain.end()) {
                out.BendHint = ReadVector(*bend, where + ".bend", 1e3);
                // A zero vector has no direction, so it could not say which way the joint bends.
                // Leaving "bend" out keeps the default instead.
                if (out.BendHint == Vec3(0.0f)) {
                    Fail(where + ".bend", "must not be zero");
                }
            }
            mOut.mChains[static_cast<size_t>(goal)] = std::move(out);
        }
    }

    AnimatorController& mOut;
};

std::shared_ptr<const AnimatorController> AnimatorController::FromJson(std::string_view jsonText,
                                                                       std::string_view source) {
    // The false argument makes the library return a discarded value for bad syntax instead of
    // throwing.
    const json root = json::parse(jsonText, nullptr, false);
    if (root.is_discarded()) {
        log::Error("{}: not valid JSON; every bone keeps its bind pose", source);
        return Empty();
    }
    auto controller = std::make_shared<AnimatorController>();
    try {
        ControllerParser(*controller).Parse(root);
    } catch (const DataError& error) {
        // The controller may be partly filled by now; it is abandoned whole, so one bad value
        // costs the entire file and not just its own section.
        log::Error("{}: {}; every bone keeps its bind pose", source, error.what());
        return Empty();
    }
    return controller;
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(
    const std::filesystem::path& file) {
    // Binary mode passes the bytes on unchanged. An empty file gives empty text, which FromJson
    // reports as invalid JSON.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        log::Error("{}: cannot be read; every bone keeps its bind pose", file.string());
        return Empty();
    }
    std::ostringstream text;
    text << in.rdbuf();
    return FromJson(text.str(), file.string());
}

std::shared_ptr<const AnimatorController> AnimatorController::Empty() {
    // Created on the first call and shared by all later ones; initialisation of a local static is
    // thread-safe.
    static const std::shared_ptr<const AnimatorController> empty =
        std::make_shared<AnimatorController>();
    return empty;
}

// Exact, case-sensitive match; returns the index into mParameters, or -1 when no parameter has the
// name. The parser relies on the -1 to report unknown names.
int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < mParameters.size(); ++i) {
        if (mParameters[i].Name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace engine::anim
