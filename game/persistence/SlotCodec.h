#pragma once

#include "game/persistence/DecodeResult.h"
#include "game/persistence/SaveRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A slot's record graph and its stored text, both ways: serialise into a buffer, Base64 of
// the whole buffer, scramble, URL escape; and back. Failures are logged here, with the
// messages players' logs are searched for.

namespace openmoto::slot_codec {

/// The stored text of a record graph, or empty (logged) when it cannot be serialised.
std::string Encrypt(const SaveRoot& root, std::u16string_view key, int32_t iterationLimit);
std::string Encrypt(const std::vector<ModeStore>& root, std::u16string_view key,
                    int32_t iterationLimit);
std::string Encrypt(const SettingsStore& root, std::u16string_view key, int32_t iterationLimit);
std::string Encrypt(const AnalyticsStore& root, std::u16string_view key, int32_t iterationLimit);
std::string Encrypt(const std::vector<VehicleStore>& root, std::u16string_view key,
                    int32_t iterationLimit);

/// The record graph of a stored text, of the kind of `defaultRoot`, which an empty text
/// gives. A text that cannot be decoded is logged and gives a failure.
DecodeResult<SaveRoot> Decrypt(std::string_view text, SaveRoot defaultRoot, std::u16string_view key,
                               int32_t iterationLimit);

}  // namespace openmoto::slot_codec
