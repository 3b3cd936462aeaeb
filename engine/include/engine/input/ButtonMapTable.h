#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine::input {

class AxisTable;

/// The mapping columns: the keyboard while no controller is connected, then one per
/// controller family.
enum class ButtonMapColumn { Keyboard = 0, Xbox, Sony, Sony_DS3, Amazon, Default };
inline constexpr int kButtonMapColumnCount = 6;
/// "Keyboard", "Xbox", "Sony", "Sony_DS3", "Amazon", "Default".
std::string_view ButtonMapColumnName(ButtonMapColumn column);

/// How one column of a mapping is read: pressed keys (1 each) or axis values.
enum class ButtonInputType { Key = 0, Axis = 1 };

struct ButtonBinding {
    ButtonInputType type = ButtonInputType::Key;
    std::vector<std::string> keys;  ///< input names (InputNames.h); used for Key
    std::vector<std::string> axes;  ///< axis names of the AxisTable; used for Axis

    bool operator==(const ButtonBinding&) const = default;
};

/// One abstract controller button ("btn_bottom", "left_trigger") in every column.
struct ButtonMapEntry {
    std::string refName;
    std::array<ButtonBinding, kButtonMapColumnCount> columns;

    const ButtonBinding& Column(ButtonMapColumn column) const {
        return columns[static_cast<size_t>(column)];
    }
    bool operator==(const ButtonMapEntry&) const = default;
};

/// The controller button map the game's input manager reads.
///
/// File format (content/input/buttonmap.json):
///   { "buttons": [ { "refName": "btn_bottom",
///       "Keyboard": { "type": "Key", "keys": ["space"] },
///       "Xbox": { "type": "Key", "keys": ["gamepad a"] },
///       "Sony": ..., "Sony_DS3": ..., "Amazon": ..., "Default": ... } ] }
/// An "Axis" column lists "axes" instead of "keys".
class ButtonMapTable {
public:
    /// Parses `jsonText`. Text that is not such a document gives the built-in map; an entry
    /// with a missing or unreadable column, an unknown key name or (with `axes`) an axis the
    /// table lacks is replaced by the built-in entry of that name (or left out), and
    /// built-in entries the text lacks are added. Every repair is logged with `origin`.
    static ButtonMapTable FromJson(std::string_view jsonText, std::string_view origin,
                                   const AxisTable* axes = nullptr);
    /// Reads the file; a missing or unreadable one is logged and gives the built-in map.
    static ButtonMapTable Load(const std::filesystem::path& file, const AxisTable* axes = nullptr);
    /// The map the game ships with (content/input/buttonmap.json as built).
    static const ButtonMapTable& BuiltIn();

    /// In file order; reference names are unique.
    const std::vector<ButtonMapEntry>& GetEntries() const { return mEntries; }
    const ButtonMapEntry* Find(std::string_view refName) const;

private:
    std::vector<ButtonMapEntry> mEntries;
};

}  // namespace engine::input
