/*
 * Chains the steps between a record graph and the text of its slot. The Encrypt overloads all end
 * in EncryptRoot, and Decrypt undoes its steps in reverse order. Nothing is remembered between
 * calls and the text does not name its key or limit, so both directions must be given the same
 * ones. The first step that fails ends the chain, with an empty text from Encrypt or a reason from
 * Decrypt.
 */
#include "game/persistence/SlotCodec.h"

#include "engine/log/Log.h"
#include "game/persistence/ByteBuffer.h"
#include "game/persistence/NrbfReader.h"
#include "game/persistence/NrbfWriter.h"
#include "game/persistence/SlotText.h"

namespace openmoto::slot_codec {
namespace {

template <class Root>
std::string EncryptRoot(const Root& root, std::u16string_view key, int32_t iterationLimit) {
    ByteBuffer buffer;
    // Serialize returns its error, so a filled optional is the failure case.
    if (std::optional<std::string> error = nrbf::Serialize(root, buffer)) {
        engine::log::Error("Save data serialization failed! Reason: {}", *error);
        return {};
    }
    // The zero tail up to the buffer's capacity is encoded too; loading ignores it.
    std::string base64 = slot_text::Base64Encode(buffer.Whole());
    if (base64.empty()) {
        return {};
    }
    // Base64 is plain ASCII, so each character widens to one UTF-16 unit, the unit in which the
    // key is applied.
    std::u16string text(base64.begin(), base64.end());
    slot_text::Scramble(text, key, iterationLimit);
    return slot_text::UrlEscape(text);
}

}  // namespace

std::string Encrypt(const SaveRoot& root, std::u16string_view key, int32_t iterationLimit) {
    return std::visit([&](const auto& value) { return EncryptRoot(value, key, iterationLimit); },
                      root);
}

std::string Encrypt(const std::vector<ModeStore>& root, std::u16string_view key,
                    int32_t iterationLimit) {
    return EncryptRoot(root, key, iterationLimit);
}

std::string Encrypt(const SettingsStore& root, std::u16string_view key, int32_t iterationLimit) {
    return EncryptRoot(root, key, iterationLimit);
}

std::string Encrypt(const AnalyticsStore& root, std::u16string_view key, int32_t iterationLimit) {
    return EncryptRoot(root, key, iterationLimit);
}

std::string Encrypt(const std::vector<VehicleStore>& root, std::u16string_view key,
                    int32_t iterationLimit) {
    return EncryptRoot(root, key, iterationLimit);
}

DecodeResult<SaveRoot> Decrypt(std::string_view text, SaveRoot defaultRoot, std::u16string_view key,
                               int32_t iterationLimit) {
    auto fail = [](const std::string& reason) {
        engine::log::Error("Load data serialization failed! Reason: {}", reason);
        return DecodeResult<SaveRoot>::Failure(reason);
    };
    DecodeResult<std::u16string> unescaped = slot_text::UrlUnescape(text);
    if (!unescaped) {
        return fail(unescaped.Error());
    }
    // XOR undoes itself and the length is unchanged, so the same call visits the same positions
    // and restores the Base64 text.
    slot_text::Scramble(unescaped.Value(), key, iterationLimit);
    // Scrambling never changes the length, so only an empty stored text is empty here.
    if (unescaped.Value().empty()) {
        return defaultRoot;
    }
    DecodeResult<std::vector<uint8_t>> bytes = slot_text::Base64Decode(unescaped.Value());
    if (!bytes) {
        return fail(bytes.Error());
    }
    // The default's index names the kind of root to expect, even though its contents go unused
    // from here on.
    DecodeResult<SaveRoot> root = nrbf::Deserialize(bytes.Value(), defaultRoot.index());
    if (!root) {
        return fail(root.Error());
    }
    return root;
}

}  // namespace openmoto::slot_codec
