// Fuzzes what a damaged or hostile preference store can feed the game: the stored slot text
// through SaveDataManager::DecryptString, and serialised bytes through the record reader.
//
// The first input byte picks the slot (low two bits) and the stage (next two bits):
//   0: the rest is serialised bytes, read directly;
//   1: the rest is serialised bytes, turned into a stored text the way saving does, then
//      decrypted, so that the whole text pipeline runs on meaningful streams;
//   2, 3: the rest is a stored text, decrypted.
// Whatever decodes must survive a write and a second read unchanged.

#include "engine/log/Log.h"
#include "engine/platform/MemoryPreferenceStore.h"
#include "game/persistence/ByteBuffer.h"
#include "game/persistence/NrbfReader.h"
#include "game/persistence/NrbfWriter.h"
#include "game/persistence/SaveDataManager.h"
#include "game/persistence/SlotText.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace openmoto;

SaveRoot DefaultRoot(size_t slot) {
    switch (slot) {
        case 1:
            return SettingsStore(true, true, ControlMethods::Joystick);
        case 2:
            return AnalyticsStore();
        case 3:
            return std::vector<VehicleStore>();
        default:
            return std::vector<ModeStore>();
    }
}

std::vector<uint8_t> Serialized(const SaveRoot& root) {
    ByteBuffer buffer;
    if (nrbf::Serialize(root, buffer)) {
        std::abort();  // nothing the reader builds may fail to write
    }
    return {buffer.Written().begin(), buffer.Written().end()};
}

// Writing a decoded graph and reading it again must give the same bytes once more; floats
// are compared as bytes so that NaNs do not count as differences.
void CheckRewrite(const SaveRoot& root) {
    std::vector<uint8_t> first = Serialized(root);
    DecodeResult<SaveRoot> again = nrbf::Deserialize(first, root.index());
    if (!again || Serialized(again.Value()) != first) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::SetStderrLevel(engine::log::Level::Off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    static engine::platform::MemoryPreferenceStore store;
    static SaveDataManager save(store);

    size_t slot = data[0] & 3;
    int stage = (data[0] >> 2) & 3;
    std::span<const uint8_t> rest(data + 1, size - 1);

    if (stage == 0) {
        DecodeResult<SaveRoot> root = nrbf::Deserialize(rest, slot);
        if (root) {
            CheckRewrite(root.Value());
        }
        return 0;
    }

    std::string text;
    if (stage == 1) {
        std::string base64 = slot_text::Base64Encode(rest);
        std::u16string scrambled(base64.begin(), base64.end());
        slot_text::Scramble(scrambled, save.EncryptionKey, save.IterationLimit);
        text = slot_text::UrlEscape(scrambled);
    } else {
        text.assign(reinterpret_cast<const char*>(rest.data()), rest.size());
    }
    DecodeResult<SaveRoot> root = save.DecryptString(text, DefaultRoot(slot));
    if (root) {
        CheckRewrite(root.Value());
        DecodeResult<SaveRoot> stored =
            save.DecryptString(save.EncryptData(root.Value()), DefaultRoot(slot));
        if (!stored || stored.Value().index() != slot) {
            std::abort();
        }
    }
    return 0;
}
