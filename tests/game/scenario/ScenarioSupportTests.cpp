/*
 * These tests check the program-wide scenario registry rather than a private one. The first
 * compares the full list of dump sections with a fixed sequence; the rest load a game world and
 * write a save field the way a set command does, by compiling the field and value into an action
 * and then running it.
 */
#include "../core/GameWorld.h"

#include "game/persistence/SaveDataManager.h"
#include "game/scenario/ScenarioRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace openmoto {
namespace {

TEST(ScenarioSupport, EverySubsystemsDumpSectionComesInTheDumpsOrder) {
    std::vector<std::string> keys;
    for (const ScenarioRegistry::DumpSection& section : ScenarioRegistry::Global().DumpSections()) {
        keys.push_back(section.Key);
    }
    // The whole sequence is compared, so a section that is added, removed or reordered needs the
    // same change here.
    const std::vector<std::string> expected = {
        "screens", "level",  "popup",    "toast",   "game", "input", "save",   "stored", "missions",
        "sound",   "mixers", "platform", "vehicle", "map",  "rider", "camera", "roster"};
    EXPECT_EQ(keys, expected);
}

class ScenarioSetTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // save manager without checking it again.
        ASSERT_TRUE(world.LoadGame());
        world.Frames(2);
        ASSERT_NE(SaveDataManager::Instance, nullptr);
    }

    /// Compiles and runs `set <field> <value>`; the problem, or empty.
    std::string Set(const std::string& field, const std::string& value) {
        ScenarioAction action;
        std::string problem = ScenarioRegistry::Global().CompileSet(field, value, action);
        // The action is called only when compiling reported no problem; its own result then
        // becomes the answer.
        if (problem.empty()) {
            problem = action();
        }
        return problem;
    }

    test::GameWorld world;
};

TEST_F(ScenarioSetTest, WholeNumbersKeepEveryDigitOfTheirRange) {
    // The smallest value is written as a subtraction because 2147483648 does not fit a 32-bit int
    // literal. 16777217 would lose its last digit in a float.
    const int32_t kept[] = {16777217, 2000000000, 2147483647, -2147483647 - 1, 0};
    for (const int32_t value : kept) {
        ASSERT_EQ(Set("PlayerAnalytics.TotalPlays", std::to_string(value)), "") << value;
        EXPECT_EQ(SaveDataManager::Instance->PlayerAnalytics.TotalPlays, value);
    }
}

TEST_F(ScenarioSetTest, RefusesWholeNumbersOutsideTheirRangeOrWithAFraction) {
    // A known starting value, checked again at the end, shows that a refused value leaves the
    // field alone.
    SaveDataManager::Instance->PlayerAnalytics.TotalPlays = 7;
    struct Case {
        const char* value;
        const char* problem;
    };
    const Case cases[] = {
        {"2147483648", "'2147483648' is out of range"},
        {"-2147483649", "'-2147483649' is out of range"},
        {"99999999999999999999", "'99999999999999999999' is out of range"},
        {"1.5", "'1.5' is not a whole number"},
        {"many", "'many' is not a whole number"},
    };
    for (const Case& c : cases) {
        const std::string problem = Set("PlayerAnalytics.TotalPlays", c.value);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.value << " gave " << problem;
    }
    EXPECT_EQ(SaveDataManager::Instance->PlayerAnalytics.TotalPlays, 7);
}

}  // namespace
}  // namespace openmoto
