/*
 * Checks how AnimatorController reads its JSON, from a string and from a file path. One sound
 * document must load without a log entry and expose its contents. Damaged ones go through a
 * parameterised test in which each case pairs a text with a fragment of the error it must log, and
 * all must yield the empty controller. With builds most of those texts around a sound skeleton, so
 * that a single mistake is what gets reported.
 */
#include "engine/anim/AnimatorController.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <string>

namespace engine::anim {
namespace {

// Holds one sample of each feature the first test reads back: a float and a bool parameter, two
// poses, a single blended layer and one IK chain. The counts expected below follow from this text
// and change with it.
constexpr const char* kGood = R"({
  "root": "Hip",
  "parameters": { "speed": { "float": 0 }, "grounded": { "bool": true } },
  "poses": { "slow": { "bones": { "Chest": [0, 0, 0] } },
             "fast": { "bones": { "Chest": [40, 0, 0] }, "offset": [0, -0.1, 0] } },
  "layers": [ { "name": "base",
                "tree": { "blend": "speed", "children": [ { "at": 0, "tree": "slow" },
                                                          { "at": 100, "tree": "fast" } ] } } ],
  "ik": { "LeftFoot": { "upper": "Thigh", "lower": "Shin", "end": "Foot", "bend": [0, 0, 1] } }
})";

TEST(AnimatorController, ReadsPosesParametersLayersAndChains) {
    log::Capture capture;
    const auto controller = AnimatorController::FromJson(kGood, "good");
    // No entry of any level is allowed, so even a warning about sound data fails the test.
    EXPECT_TRUE(capture.Entries().empty());
    ASSERT_FALSE(controller->IsEmpty());
    EXPECT_EQ(controller->RootBone(), "Hip");
    EXPECT_EQ(controller->Parameters().size(), 2u);
    EXPECT_EQ(controller->FindParameter("grounded") >= 0, true);
    // -1 marks an unknown name, which is why the check above accepts any index from 0.
    EXPECT_EQ(controller->FindParameter("nope"), -1);
    EXPECT_EQ(controller->Poses().size(), 2u);
    EXPECT_EQ(controller->Layers().size(), 1u);
    // The chains are indexed by goal and each slot is optional: LeftFoot is filled by the text,
    // RightHand is not mentioned and must stay empty.
    ASSERT_TRUE(controller->IKChains()[static_cast<size_t>(IKGoal::LeftFoot)].has_value());
    EXPECT_FALSE(controller->IKChains()[static_cast<size_t>(IKGoal::RightHand)].has_value());
}

// `name` becomes part of the test's name, so it may hold only characters that are valid there and
// must be unique among the cases.
struct BadCase {
    std::string name;
    std::string json;
    std::string message;  // part of the logged line
};

class DamagedController : public ::testing::TestWithParam<BadCase> {};

TEST_P(DamagedController, IsLoggedAndGivesTheEmptyController) {
    const BadCase& c = GetParam();
    log::Capture capture;
    const auto controller = AnimatorController::FromJson(c.json, "rider.json");
    // The result is still dereferenced after a failure, so callers get an empty object rather than
    // null. Nothing read before the error may remain in it.
    EXPECT_TRUE(controller->IsEmpty());
    EXPECT_TRUE(controller->Bones().empty());
    EXPECT_TRUE(controller->Parameters().empty());
    EXPECT_TRUE(capture.Contains(log::Level::Error, "rider.json")) << c.name;
    // On a mismatch the first logged line is printed; the empty check keeps the failure message
    // itself from indexing an empty list.
    EXPECT_TRUE(capture.Contains(log::Level::Error, c.message))
        << c.name << ": " << (capture.Entries().empty() ? "" : capture.Entries()[0].message);
    // The log must also mention the bind pose, which tells the reader what the model will show
    // instead.
    EXPECT_TRUE(capture.Contains(log::Level::Error, "bind pose"));
}

// A base that the cases below change one thing of.
std::string With(const std::string& poses, const std::string& tree, const std::string& extra = "") {
    // The arguments are pasted in as raw JSON, so a pose name given as the tree needs its own
    // quotes. `extra` follows the closed layers array and must begin with a comma, as the "ik"
    // cases do.
    return R"({ "root": "Hip", "parameters": { "speed": { "float": 0 }, "on": { "bool": true } },
               "poses": )" +
           poses + R"(, "layers": [ { "tree": )" + tree + " } ]" + extra + "}";
}
// "b" has no bones and is still a valid pose, so a case that uses it does not fail for that
// reason.
const std::string kPoses = R"({ "a": { "bones": { "Chest": [10, 0, 0] } }, "b": {} })";

// Cases that concern the root or the list of layers write out the whole document, since With fixes
// both. ThresholdsOutOfOrder uses 5 twice, which shows that equal thresholds are refused as well
// as falling ones. Some fragments include the path to the faulty value, such as
// poses.a.bones.Chest, so those cases also pin where the error is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedController,
    ::testing::Values(
        BadCase{"NotJson", "{ \"poses\": ", "not valid JSON"},
        BadCase{"NotAnObject", "[1, 2]", "must be a JSON object"},
        BadCase{"NoPoses", R"({ "layers": [ { "tree": "a" } ] })", "'poses' is missing"},
        BadCase{"EmptyPoses", With("{}", "\"a\""), "at least one pose"},
        BadCase{"UnknownPose", With(kPoses, "\"c\""), "no pose is named 'c'"},
        BadCase{"UnknownParameter",
                With(kPoses, R"({ "blend": "sped", "children": [ { "at": 0, "tree": "a" } ] })"),
                "no parameter is named 'sped'"},
        BadCase{"BlendOnABool",
                With(kPoses, R"({ "blend": "on", "children": [ { "at": 0, "tree": "a" } ] })"),
                "must be a float parameter"},
        BadCase{"SwitchOnAFloat",
                With(kPoses, R"({ "switch": "speed", "true": "a", "false": "b" })"),
                "must be a bool parameter"},
        BadCase{"ThresholdsOutOfOrder",
                With(kPoses, R"({ "blend": "speed", "children": [ { "at": 5, "tree": "a" },
                                                                   { "at": 5, "tree": "b" } ] })"),
                "thresholds must ascend"},
        BadCase{"SwitchWithoutFalse", With(kPoses, R"({ "switch": "on", "true": "a" })"),
                "'false' is missing"},
        BadCase{"MisspeltKey", With(kPoses, R"({ "blend": "speed", "smothing": 1,
                                  "children": [ { "at": 0, "tree": "a" } ] })"),
                "unknown key 'smothing'"},
        BadCase{"TwoAngles", With(R"({ "a": { "bones": { "Chest": [10, 0] } } })", "\"a\""),
                "poses.a.bones.Chest: must be three numbers"},
        BadCase{"AngleAsText", With(R"({ "a": { "bones": { "Chest": [10, "x", 0] } } })", "\"a\""),
                "must be a number"},
        BadCase{"NegativeSmoothing", With(kPoses, R"({ "blend": "speed", "smoothing": -1,
                                  "children": [ { "at": 0, "tree": "a" } ] })"),
                "smoothing: must be a number from 0"},
        BadCase{"AdditiveFirstLayer",
                R"({ "poses": { "a": {} }, "layers": [ { "additive": true, "tree": "a" } ] })",
                "cannot be additive"},
        BadCase{"SecondLayerNotAdditive",
                R"({ "poses": { "a": {} }, "layers": [ { "tree": "a" }, { "tree": "a" } ] })",
                "later ones are additive"},
        BadCase{"LayerWeightAboveOne",
                R"({ "poses": { "a": {} }, "layers": [ { "tree": "a" },
                                                        { "additive": true, "weight": 2,
                                                          "tree": "a" } ] })",
                "weight: must be a number from 0"},
        BadCase{"OffsetWithoutRoot",
                R"({ "poses": { "a": { "offset": [0, 1, 0] } }, "layers": [ { "tree": "a" } ] })",
                "needs a root bone"},
        BadCase{"UnknownGoal",
                With(kPoses, "\"a\"",
                     R"(, "ik": { "LeftKnee": { "upper": "A", "lower": "B", "end": "C" } })"),
                "ik.LeftKnee: is not LeftFoot"},
        BadCase{"ChainWithoutEnd",
                With(kPoses, "\"a\"", R"(, "ik": { "LeftFoot": { "upper": "A", "lower": "B" } })"),
                "'end' is missing"},
        BadCase{"ZeroBendHint",
                With(kPoses, "\"a\"",
                     R"(, "ik": { "LeftFoot": { "upper": "A", "lower": "B", "end": "C",
                                                "bend": [0, 0, 0] } })"),
                "must not be zero"}),
    [](const ::testing::TestParamInfo<BadCase>& param) { return param.param.name; });

TEST(AnimatorController, ATreeNestedWithoutEndIsRefused) {
    std::string tree = "\"a\"";
    for (int i = 0; i < 100; ++i) {
        // Each pass wraps the tree so far in the true branch of another switch. Every level is
        // valid by itself, as "on" is a bool and both poses exist, so after 100 passes depth is
        // the only thing left to refuse.
        tree = R"({ "switch": "on", "true": )" + tree + R"(, "false": "b" })";
    }
    log::Capture capture;
    EXPECT_TRUE(AnimatorController::FromJson(With(kPoses, tree), "deep")->IsEmpty());
    EXPECT_TRUE(capture.Contains(log::Level::Error, "nested too deeply"));
}

TEST(AnimatorController, AMissingFileIsLoggedAndGivesTheEmptyController) {
    log::Capture capture;
    // A file that can't be opened ends like damaged text: a logged error with the path and an
    // empty controller, not null.
    EXPECT_TRUE(AnimatorController::Load("/nonexistent/rider.json")->IsEmpty());
    EXPECT_TRUE(capture.Contains(log::Level::Error, "/nonexistent/rider.json"));
}

}  // namespace
}  // namespace engine::anim
