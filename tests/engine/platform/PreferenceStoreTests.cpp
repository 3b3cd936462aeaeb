// Behaviour every preference store shares, run against each implementation.

#include "TempDir.h"

#include "engine/log/Log.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "engine/platform/SqlitePreferenceStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace engine::platform {
namespace {

using ::testing::IsEmpty;

struct MemoryStoreFactory {
    std::unique_ptr<PreferenceStore> Make() { return std::make_unique<MemoryPreferenceStore>(); }
};

// The temp folder lives in the factory, and the fixture holds the factory, so the database file
// has a folder for as long as the test runs.
struct SqliteStoreFactory {
    test::TempDir temp;
    std::unique_ptr<PreferenceStore> Make() {
        return SqlitePreferenceStore::Open(temp.Path() / "prefs.db");
    }
};

// GoogleTest builds a new fixture for each test, so each one starts with its own factory and an
// empty store. A further implementation joins the suite by supplying a factory with a Make method
// and an entry in Factories.
template <class Factory>
class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        mStore = mFactory.Make();
        // A fatal failure in SetUp makes GoogleTest skip the test body, which is why the tests
        // dereference mStore without checking it.
        ASSERT_NE(mStore, nullptr);
    }

    // Declared before mStore so that it is destroyed after it: the SQLite store closes its
    // database before the temp folder is removed.
    Factory mFactory;
    std::unique_ptr<PreferenceStore> mStore;
};

using Factories = ::testing::Types<MemoryStoreFactory, SqliteStoreFactory>;
TYPED_TEST_SUITE(PreferenceStoreTest, Factories);

TYPED_TEST(PreferenceStoreTest, MissingKeyGivesDefault) {
    // The base class depends on the template parameter, so the member is found only through
    // this->.
    PreferenceStore& store = *this->mStore;
    EXPECT_FALSE(store.HasKey("absent"));
    EXPECT_EQ(store.GetString("absent"), "");
    EXPECT_EQ(store.GetInt("absent"), 0);
    EXPECT_EQ(store.GetFloat("absent"), 0.0f);
    EXPECT_EQ(store.GetString("absent", "fallback"), "fallback");
    EXPECT_EQ(store.GetInt("absent", -7), -7);
    EXPECT_EQ(store.GetFloat("absent", 2.5f), 2.5f);
}

TYPED_TEST(PreferenceStoreTest, TryGetTellsAFoundValueFromAnAbsentOne) {
    PreferenceStore& store = *this->mStore;
    ASSERT_TRUE(store.SetString("text", ""));
    ASSERT_TRUE(store.SetInt("number", 0));
    ASSERT_TRUE(store.SetFloat("ratio", 0.25f));

    // A stored empty text or zero is found, unlike a missing key or a value of another type.
    PreferenceRead<std::string> text = store.TryGetString("text");
    EXPECT_TRUE(text.IsFound());
    EXPECT_EQ(text.Value(), "");
    EXPECT_TRUE(text.Error().empty());
    EXPECT_TRUE(store.TryGetInt("number").IsFound());
    EXPECT_EQ(store.TryGetFloat("ratio").Value(), 0.25f);
    EXPECT_TRUE(store.TryGetString("missing").IsAbsent());
    // A value of another type counts as absent, not as a failed read, and no conversion is tried:
    // the int 0 under "number" is not offered as text or as a float.
    EXPECT_TRUE(store.TryGetString("number").IsAbsent());
    EXPECT_TRUE(store.TryGetInt("text").IsAbsent());
    EXPECT_TRUE(store.TryGetFloat("number").IsAbsent());
}

TYPED_TEST(PreferenceStoreTest, IntsRoundTrip) {
    PreferenceStore& store = *this->mStore;
    for (int32_t value :
         {0, 1, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        ASSERT_TRUE(store.SetInt("int", value));
        // The default 12345 is not among the tested values, so a read that falls back to it cannot
        // pass by accident, as a default of 0 could for the first value.
        EXPECT_EQ(store.GetInt("int", 12345), value);
    }
}

TYPED_TEST(PreferenceStoreTest, FloatsRoundTripBitExact) {
    PreferenceStore& store = *this->mStore;
    const float values[] = {0.0f,
                            -0.0f,
                            0.1f,
                            -123456.789f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            std::bit_cast<float>(0xffc00001u)};
    for (float value : values) {
        SCOPED_TRACE(std::bit_cast<uint32_t>(value));
        ASSERT_TRUE(store.SetFloat("float", value));
        // Bits are compared because == would fail for NaN, which never equals itself, and would
        // let -0.0f come back as 0.0f. As bits those two differ: 0x80000000 and 0.
        EXPECT_EQ(std::bit_cast<uint32_t>(store.GetFloat("float", 42.0f)),
                  std::bit_cast<uint32_t>(value));
    }
}

TYPED_TEST(PreferenceStoreTest, StringsRoundTrip) {
    PreferenceStore& store = *this->mStore;
    // The explicit length 10 keeps the text after the embedded nul (3 + 1 + 6 characters); without
    // it the string would end after "nul". The last value is 102400 characters long.
    const std::string values[] = {"",
                                  "plain",
                                  "中文 текст ✓ 🏍",
                                  std::string("nul\0inside", 10),
                                  "'quoted' \"double\" %_ \\",
                                  std::string(100 * 1024, 'x')};
    for (const std::string& value : values) {
        SCOPED_TRACE(value.substr(0, 20));
        ASSERT_TRUE(store.SetString("string", value));
        EXPECT_EQ(store.GetString("string", "default"), value);
    }
}

TYPED_TEST(PreferenceStoreTest, KeysAreExactAndNeverSql) {
    PreferenceStore& store = *this->mStore;
    const std::string keys[] = {"",
                                " ",
                                "Key",
                                "key",
                                "key ",
                                "a%",
                                "a_",
                                "ab",
                                "it's",
                                "\"quoted\"",
                                "'; DROP TABLE preferences; --",
                                "SavedData_Modes",
                                "存档",
                                std::string(4096, 'k')};
    // All keys are written before any is read, so two keys treated as one show up as a wrong
    // number. If case were ignored, "Key" (index 2) would read back 3, the value stored under
    // "key".
    for (size_t i = 0; i < std::size(keys); ++i) {
        ASSERT_TRUE(store.SetInt(keys[i], static_cast<int32_t>(i)));
    }
    for (size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(keys[i].substr(0, 40));
        EXPECT_TRUE(store.HasKey(keys[i]));
        EXPECT_EQ(store.GetInt(keys[i], -1), static_cast<int32_t>(i));
    }
    // Neither was stored: "a" is just the start of several keys, and "KEY" differs from two of
    // them only in case.
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("KEY"));
}

TYPED_TEST(PreferenceStoreTest, NewTypeReplacesValueAndWrongTypeGivesDefaultSilently) {
    PreferenceStore& store = *this->mStore;
    // Created after SetUp has opened the store, so it holds nothing from opening, and the final
    // check covers just the calls below.
    log::Capture capture;

    ASSERT_TRUE(store.SetInt("slot", 5));
    EXPECT_EQ(store.GetString("slot", "none"), "none");
    EXPECT_EQ(store.GetFloat("slot", 1.5f), 1.5f);

    ASSERT_TRUE(store.SetString("slot", "text"));
    EXPECT_EQ(store.GetInt("slot", -1), -1);
    EXPECT_EQ(store.GetString("slot"), "text");

    ASSERT_TRUE(store.SetFloat("slot", 0.25f));
    EXPECT_EQ(store.GetString("slot", "none"), "none");
    EXPECT_EQ(store.GetInt("slot", -1), -1);
    EXPECT_EQ(store.GetFloat("slot"), 0.25f);
    EXPECT_TRUE(store.HasKey("slot"));

    EXPECT_THAT(capture.Entries(), IsEmpty());
}

TYPED_TEST(PreferenceStoreTest, DeleteKeyRemovesOnlyThatKey) {
    PreferenceStore& store = *this->mStore;
    ASSERT_TRUE(store.SetInt("keep", 1));
    ASSERT_TRUE(store.SetString("drop", "x"));

    EXPECT_TRUE(store.DeleteKey("drop"));
    EXPECT_FALSE(store.HasKey("drop"));
    EXPECT_EQ(store.GetString("drop", "gone"), "gone");
    EXPECT_EQ(store.GetInt("keep"), 1);
    // Success means the key is not there afterwards, not that something was removed.
    EXPECT_TRUE(store.DeleteKey("never-there"));
}

TYPED_TEST(PreferenceStoreTest, DeleteAllEmptiesAndStoreStaysUsable) {
    PreferenceStore& store = *this->mStore;
    ASSERT_TRUE(store.SetInt("a", 1));
    ASSERT_TRUE(store.SetFloat("b", 2.0f));
    ASSERT_TRUE(store.SetString("c", "3"));

    EXPECT_TRUE(store.DeleteAll());
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_FALSE(store.HasKey("c"));

    // Writing again under a deleted key shows that DeleteAll removes the values but leaves the
    // store ready for use without reopening.
    ASSERT_TRUE(store.SetInt("a", 4));
    EXPECT_EQ(store.GetInt("a"), 4);
    EXPECT_TRUE(store.Flush());
}

}  // namespace
}  // namespace engine::platform
