/*
 * Reads the list of vehicles from JSON, builds each one as a complete bike with its rider, and
 * connects the result to the in-game screens. RosterFile turns the text into entries and replaces
 * whatever it cannot use with defaults, so a bad file still gives at least one bike. BuildRoster
 * passes each entry to BuildRosterBike and collects the results in a VehicleManager, next to a
 * FuelManager with the file's limits. BuildRosterScreens comes after it, because it hands widgets
 * to those two managers, and the label queries look up the active bike each time they are called.
 */
#include "game/vehicles/Roster.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/Widget.h"
#include "game/core/GameContext.h"
#include "game/core/GameLayers.h"
#include "game/ui/ButtonHandler.h"
#include "game/ui/GameUi.h"
#include "game/ui/IngameLabelManager.h"
#include "game/ui/RefuelingButton.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/BikeSoundSetup.h"
#include "game/vehicles/BikeTuning.h"
#include "game/vehicles/FuelManager.h"
#include "game/vehicles/SirenHandler.h"
#include "game/vehicles/SurfaceGrip.h"
#include "game/vehicles/TestRide.h"
#include "game/vehicles/TestRider.h"
#include "game/vehicles/VehicleManager.h"
#include "game/vehicles/WaterCollisionHandler.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

namespace openmoto {
namespace {

/// Degrees the first-person view looks down from the rider's head.
constexpr float kRideViewPitch = 10.0f;

using engine::Color;
using engine::Node;
using engine::Vec3;
using nlohmann::json;

// The model stands on its tyres; the suspension needs room to settle into.
constexpr float kDropHeight = 0.1f;

struct StyleName {
    const char* name;
    BikeStyle style;
};
// The names are matched exactly, including case. A new style also has to be added to the message
// in EntryReader::Style.
constexpr StyleName kStyles[] = {{"standard", BikeStyle::Standard},
                                 {"sport", BikeStyle::Sport},
                                 {"cruiser", BikeStyle::Cruiser},
                                 {"dirt", BikeStyle::Dirt},
                                 {"police", BikeStyle::Police}};

/// Reads one field into `out` when it has the right type; logs anything else that is there.
class EntryReader {
public:
    // Keeps a reference to the JSON and a view of the source name, so both must outlive the
    // reader. `index` is used only in messages.
    EntryReader(const json& object, std::string_view source, size_t index)
        : mObject(object), mSource(source), mIndex(index) {}

    void Text(const char* key, std::string& out) const {
        if (const json* v = Find(key)) {
            if (v->is_string()) {
                out = v->get<std::string>();
            } else {
                Complain(key, "must be text");
            }
        }
    }
    // Both ends of the range are allowed. The type is tested first because get<double>() throws on
    // a value that is not a number. The comparison is made in double against a float bound: a
    // wheelbase of 2.2 passes, since 2.2f is slightly larger than 2.2.
    void Number(const char* key, float min, float max, float& out) const {
        if (const json* v = Find(key)) {
            if (v->is_number() && std::isfinite(v->get<double>()) && v->get<double>() >= min &&
                v->get<double>() <= max) {
                out = v->get<float>();
            } else {
                Complain(key, fmt::format("must be a number from {} to {}", min, max));
            }
        }
    }
    void Whole(const char* key, int& out) const {
        if (const json* v = Find(key)) {
            // A value written as 3.0 is refused, as the parser stores it as floating point. The
            // range is tested in 64 bits before narrowing, so 3000000000 is reported and not
            // wrapped into some other int.
            if (v->is_number_integer() && v->get<int64_t>() >= -1'000'000 &&
                v->get<int64_t>() <= 1'000'000) {
                out = v->get<int>();
            } else {
                Complain(key, "must be a whole number");
            }
        }
    }
    void Flag(const char* key, bool& out) const {
        if (const json* v = Find(key)) {
            if (v->is_boolean()) {
                out = v->get<bool>();
            } else {
                Complain(key, "must be true or false");
            }
        }
    }
    void Paint(const char* key, Color& out) const {
        const json* v = Find(key);
        if (v == nullptr) {
            return;
        }
        if (v->is_string()) {
            const std::string text = v->get<std::string>();
            // The length is tested first so that text[0] exists, and the digits before std::stoul,
            // which would otherwise throw or stop early on bad text. "#2F6FD6" becomes 0x2F6FD6,
            // while the short form "#FFF" is refused.
            if (text.size() == 7 && text[0] == '#' &&
                text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
                out =
                    Color::FromHex(static_cast<uint32_t>(std::stoul(text.substr(1), nullptr, 16)));
                return;
            }
        }
        Complain(key, "must be a colour \"#RRGGBB\"");
    }
    /// A file name alone: no folder, nothing above content/vehicles.
    void FileName(const char* key, std::string& out) const {
        if (const json* v = Find(key)) {
            // A value that is not text becomes an empty name and so ends in the same complaint.
            const std::string name = v->is_string() ? v->get<std::string>() : std::string();
            const std::filesystem::path path(name);
            // A path equals its own filename() only when it has no folder part: "a/b.json" gives
            // "b.json" and is refused. "." and ".." do equal their own filename(), so they need
            // tests of their own.
            if (!name.empty() && path.filename() == path && name != "." && name != "..") {
                out = name;
            } else {
                Complain(key, "must be the name of a file in content/vehicles");
            }
        }
    }
    void Style(const char* key, BikeStyle& out) const {
        if (const json* v = Find(key)) {
            if (v->is_string()) {
                for (const StyleName& style : kStyles) {
                    if (v->get<std::string>() == style.name) {
                        out = style.style;
                        return;
                    }
                }
            }
            // Reached by an unknown name and by a value that is not text alike; a match has
            // already returned.
            Complain(key, "must be standard, sport, cruiser, dirt or police");
        }
    }

private:
    // Null means that the key is absent, which the readers accept silently. A key holding a JSON
    // null is found, so it is reported as the wrong type. The pointer leads into the parsed
    // document and lives no longer than that.
    const json* Find(const char* key) const {
        const auto it = mObject.find(key);
        return it != mObject.end() ? &*it : nullptr;
    }
    // Callers leave `out` untouched when they come here, which is what makes the words about the
    // default true.
    void Complain(const char* key, std::string_view problem) const {
        engine::log::Error("{}: vehicle {}: {} {}; keeping its default", mSource, mIndex, key,
                           problem);
    }

    const json& mObject;
    std::string_view mSource;
    size_t mIndex;
};

// Starts from a default RosterEntry and overwrites only the fields that read well, so one bad
// field costs that field and not the vehicle.
RosterEntry ReadEntry(const json& object, std::string_view source, size_t index) {
    RosterEntry entry;
    const EntryReader read(object, source, index);
    VehicleData& v = entry.Data;
    read.Text("BikeName", v.BikeName);
    read.Text("TopSpeed", v.TopSpeed);
    read.Text("AccelerationRating", v.AccelerationRating);
    read.Text("SkinName", v.SkinName);
    read.Text("FunFact", v.FunFact);
    // The enum goes through an int holding its default, so a missing or bad key gives the default
    // back. The number is not checked against the known methods: one that names none is kept as it
    // is.
    int method = static_cast<int>(v.UnlockMethod);
    read.Whole("UnlockMethod", method);
    v.UnlockMethod = static_cast<VehicleUnlockMethod>(method);
    read.Number("MilageNeededToUse", -1e6f, 1e6f, v.MilageNeededToUse);
    read.Whole("MissionStarsNeededToUse", v.MissionStarsNeededToUse);
    read.Whole("MissionStarsModeNeededToUse", v.MissionStarsModeNeededToUse);
    read.Whole("MissionCompletedLevelID", v.MissionCompletedLevelID);
    read.Whole("MissionCompletedModeID", v.MissionCompletedModeID);
    int siren = static_cast<int>(v.ActiveSirenType);
    read.Whole("ActiveSirenType", siren);
    // Unlike the unlock method, a number outside 0 to 3 is replaced, here by None.
    v.ActiveSirenType =
        siren >= 0 && siren <= 3 ? static_cast<SirenTypes>(siren) : SirenTypes::None;
    read.FileName("tuning", entry.Tuning);
    read.Text("engineVoice", entry.EngineVoice);
    // Separate from ActiveSirenType: this flag decides whether the bike gets siren sounds, lamps
    // and a handler, while the type is what the labels are told.
    read.Flag("siren", entry.Siren);
    if (const auto model = object.find("model"); model != object.end()) {
        if (model->is_object()) {
            // Uses the same index, so problems inside the model are logged under the vehicle they
            // belong to.
            const EntryReader look(*model, source, index);
            look.Style("style", entry.Model.Style);
            look.Paint("paint", entry.Model.Paint);
            look.Paint("accent", entry.Model.Accent);
            look.Number("wheelbase", 1.0f, 2.2f, entry.Model.Wheelbase);
        } else {
            engine::log::Error("{}: vehicle {}: model must be an object; keeping the default look",
                               source, index);
        }
    }
    return entry;
}

}  // namespace

// Gives one entry with the remaining fields at their defaults. It stands in for a whole roster
// that cannot be used, and FromJson also takes its entry as the body of a locked placeholder.
RosterFile RosterFile::Fallback() {
    RosterFile file;
    RosterEntry commuter;
    commuter.Data.BikeName = "通勤车";
    commuter.Data.TopSpeed = "70 mph";
    commuter.Data.AccelerationRating = "中";
    commuter.Model.Paint = Color::FromHex(0x2F6FD6);
    file.Entries.push_back(commuter);
    return file;
}

RosterFile RosterFile::FromJson(std::string_view jsonText, std::string_view source) {
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
    // takes the fallback below.
    const json root = json::parse(jsonText, nullptr, false);
    const auto vehicles = root.is_object() ? root.find("vehicles") : root.end();
    // The order matters: the iterator is compared with end() before it is followed. An empty list
    // counts as no list, so the result has at least one entry on each path.
    if (root.is_discarded() || !root.is_object() || vehicles == root.end() ||
        !vehicles->is_array() || vehicles->empty()) {
        engine::log::Error("{} has no list of vehicles; riding the one built-in commuter bike",
                           source);
        return Fallback();
    }
    RosterFile file;
    const EntryReader top(root, source, 0);
    top.Number("MaxFuelFreeplay", 0.01f, 1e6f, file.MaxFuelFreeplay);
    top.Number("MaxFuelMissions", 0.01f, 1e6f, file.MaxFuelMissions);
    for (size_t i = 0; i < vehicles->size(); ++i) {
        const json& item = (*vehicles)[i];
        if (item.is_object()) {
            file.Entries.push_back(ReadEntry(item, source, i));
            continue;
        }
        engine::log::Error("{}: vehicle {} is not an object; it stays locked", source, i);
        // A placeholder is added instead of skipping the item, so positions in Entries match those
        // in the file. If item 1 of three is broken, item 2 still ends up at index 2.
        RosterEntry locked = Fallback().Entries.front();
        locked.Data.UnlockMethod = static_cast<VehicleUnlockMethod>(-1);
        file.Entries.push_back(locked);
    }
    return file;
}

RosterFile RosterFile::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        engine::log::Error("Could not read the roster {}; riding the one built-in commuter bike",
                           file.string());
        return Fallback();
    }
    std::ostringstream text;
    // An empty file leaves the text empty, which FromJson then treats like any other bad JSON.
    text << in.rdbuf();
    return FromJson(text.str(), file.string());
}

// Works on a copy of the entry's data and fills in the nodes and components as they are made; the
// caller stores the returned copy. Without a context the bike gets default tuning and no sound
// clips.
VehicleData BuildRosterBike(Node& parent, const RosterEntry& entry, const GameContext* context) {
    engine::Scene& scene = parent.GetScene();
    const BikeTuning tuning =
        context != nullptr ? BikeTuning::Load(context->ContentFolder / "vehicles" / entry.Tuning)
                           : BikeTuning{};
    VehicleData data = entry.Data;
    Node* container =
        scene.CreateNode(entry.Data.BikeName.empty() ? "Vehicle" : entry.Data.BikeName, &parent);
    data.Container = container;
    // Asleep while it is put together, also when built into a running scene; whoever shows
    // it wakes it with everything in place.
    container->SetActive(false);

    BikeModelSettings look = entry.Model;
    // The radius comes from the tuning and overrides the look's, so the drawn wheels have the size
    // that the physics uses.
    look.WheelRadius = tuning.Wheel.Radius;
    const BikeModel bike = BuildBikeModel(*container, look);
    Node* bikeRoot = bike.Root.Get();
    Node* mainBody = bike.MainBody.Get();
    bikeRoot->SetLocalPosition(Vec3(0.0f, kDropHeight, 0.0f));

    // A shell around frame, tank and seat: the part that scrapes and crashes.
    Node* shell = scene.CreateNode("Shell", mainBody);
    // The shell's centre lies half a wheelbase forward: 0.7 m for a wheelbase of 1.4 m and 1.0 m
    // for one of 2.0 m. Together with the box's length this keeps the shell in step with the
    // bike's size.
    shell->SetLocalPosition(Vec3(0.0f, 0.35f, 0.7f * look.Wheelbase / 1.4f));
    shell->AddComponent<engine::physics::BoxCollider>(Vec3(0.3f, 0.5f, look.Wheelbase));
    bikeRoot->SetLayer(GameLayers::kBike);
    shell->SetLayer(GameLayers::kBike);

    engine::physics::RigidbodySettings body;
    body.mass = tuning.Body.Mass;
    // Added before the water handler, which is given this very body on the next line.
    data.SelfRigidbody = bikeRoot->AddComponent<engine::physics::Rigidbody>(body);
    bikeRoot->AddComponent<WaterCollisionHandler>()->SelfRigidbody = data.SelfRigidbody.Get();

    auto* control = bikeRoot->AddComponent<BikeControl>();
    // The tuning is written first; the assignments below then fill in the parts that belong to
    // this one bike, such as its nodes and sounds.
    tuning.ApplyTo(control->BikeSettings, control->BikeWheels.Setting);
    const SoundClipProvider clips = context != nullptr ? context->SoundClips : SoundClipProvider{};
    control->BikeSounds = CreateBikeSounds(*bikeRoot, clips, entry.Siren, entry.EngineVoice);
    control->BikeWheels.Wheels = {bike.WheelFront.Get(), bike.WheelBack.Get(), bike.AxleFront.Get(),
                                  bike.AxleBack.Get()};
    control->BikeSettings.HitGroundData = TestGroundSurfaces(clips);
    control->BikeParticles.BrakeParticlePrefab = MakeWheelEffect(scene);
    control->BikeSettings.MainBody = mainBody;
    control->BikeSettings.BikeSteer = bike.BikeSteer.Get();
    data.BikeScript = control;

    // Without any grip entries in the tuning, the component is left off altogether.
    if (!tuning.SurfaceGrip.empty()) {
        auto* grip = bikeRoot->AddComponent<SurfaceGrip>();
        grip->Bike = control;
        grip->Grip = tuning.SurfaceGrip;
    }
    if (entry.Siren) {
        auto* siren = bikeRoot->AddComponent<SirenHandler>();
        siren->LeftLight = bike.SirenLampLeft.Get();
        siren->RightLight = bike.SirenLampRight.Get();
        data.Siren = siren;
    }

    // The rider is seated on the finished model, and both first-person transforms below depend on
    // its head.
    const TestRider rider = AddRider(bike);
    data.Camera3rdPersonTransform = bikeRoot;
    // The first-person view rides with the rider's head, so it sits at the eyes whatever the
    // bike's size and the rider's pose; it looks ahead down the road, the bars at the bottom.
    if (Node* head = rider.Model.Head.Get()) {
        Node* eyes = scene.CreateNode("FirstPersonView", head);
        eyes->SetLocalPosition(kRiderEyeOffset);
        // A positive turn about X tips the forward axis +Z toward the ground.
        eyes->SetLocalRotation(engine::math::Euler(kRideViewPitch, 0.0f, 0.0f));
        data.Camera1stPersonTransform_Bike = eyes;
    }
    data.Camera1stPersonTransform_Player = rider.Model.Head.Get();
    return data;
}

// Without a GameContext there is no content folder to read from, so the built-in roster is used.
// The vehicles are added in file order, so an index into VehicleManager::Vehicles is also the
// position in the file.
RosterManagers BuildRoster(Node& root) {
    engine::Scene& scene = root.GetScene();
    const auto* context = scene.GetService<GameContext>();
    const RosterFile file =
        context != nullptr ? RosterFile::Load(context->ContentFolder / "vehicles" / "roster.json")
                           : RosterFile::Fallback();
    Node* managerNode = scene.CreateNode("VehicleManager", &root);
    Node* vehicles = scene.CreateNode("PlayerVehicles", &root);
    auto* manager = managerNode->AddComponent<VehicleManager>();
    for (const RosterEntry& entry : file.Entries) {
        manager->Vehicles.push_back(BuildRosterBike(*vehicles, entry, context));
    }
    auto* fuel = scene.CreateNode("FuelManager", &root)->AddComponent<FuelManager>();
    fuel->MaxFuelFreeplay = file.MaxFuelFreeplay;
    fuel->MaxFuelMissions = file.MaxFuelMissions;
    return {manager, fuel};
}

namespace {

using engine::ui::Label;
using engine::ui::Sprite;
using Side = engine::ui::Widget::Side;

// The first four numbers are offsets in the order left, bottom, right, top, and the last four are
// the matching fractions of the target's size. The odometer plate uses fractions 0, 1, 0, 1 with
// offsets 24, -196, 344, -136, which makes it 320 wide and 60 high, hanging from the top-left
// corner. With the fractions left out, all edges are measured from the target's bottom-left
// corner.
void Anchor(engine::ui::Widget& widget, Node* target, float left, float bottom, float right,
            float top, float relLeft = 0.0f, float relBottom = 0.0f, float relRight = 0.0f,
            float relTop = 0.0f) {
    widget.SetAnchor(Side::Left, target, relLeft, left);
    widget.SetAnchor(Side::Right, target, relRight, right);
    widget.SetAnchor(Side::Bottom, target, relBottom, bottom);
    widget.SetAnchor(Side::Top, target, relTop, top);
}

Label* AddText(Node& parent, const char* name, const std::string& text, float size,
               const Color& colour, int depth) {
    Node* node = parent.GetScene().CreateNode(name, &parent);
    auto* label = node->AddComponent<Label>();
    label->SetFontSize(size);
    label->SetText(text);
    label->SetColor(colour);
    label->SetDepth(depth);
    // The text shrinks to fit the box that Anchor gives the label afterwards, so a long distance
    // does not spill over the plate.
    label->SetOverflow(Label::Overflow::ShrinkContent);
    return label;
}

Sprite* AddPanel(Node& parent, const char* name, const char* sprite, const Color& colour,
                 int depth) {
    Node* node = parent.GetScene().CreateNode(name, &parent);
    auto* panel = node->AddComponent<Sprite>(sprite, Sprite::Type::Sliced);
    panel->SetColor(colour);
    panel->SetDepth(depth);
    return panel;
}

const Color kPlate(0.07f, 0.09f, 0.14f, 0.78f);

/// Under the speed and siren plate in the top-left corner: the total distance and the fuel.
void BuildDistanceAndFuel(Node& ingame, VehicleManager& vehicles, FuelManager* fuel) {
    // Depths rise from back to front: the plate at 0, texts and track at 1, the fill at 2.
    Sprite* plate = AddPanel(ingame, "Odometer", "Panel", kPlate, 0);
    Anchor(*plate, &ingame, 24.0f, -196.0f, 344.0f, -136.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    Node* plateNode = &plate->GetNode();

    Label* caption = AddText(*plateNode, "Distance Caption", "[b]总里程:[/b]", 22.0f,
                             Color::FromHex(0x9FD8FF), 1);
    caption->SetAlignment(engine::ui::TextAlignment::Left);
    // The plate is split at half its height, distance above and fuel below. With a height of 60,
    // each caption gets 24 after its margin of 6 at the outer edge.
    Anchor(*caption, plateNode, 20.0f, 0.0f, 110.0f, -6.0f, 0.0f, 0.5f, 0.0f, 1.0f);
    Label* distance = AddText(*plateNode, "TotalDistance", "0.00 公里", 22.0f, Color::White(), 1);
    distance->SetAlignment(engine::ui::TextAlignment::Left);
    Anchor(*distance, plateNode, 110.0f, 0.0f, -16.0f, -6.0f, 0.0f, 0.5f, 1.0f, 1.0f);
    vehicles.IngameTotalDriveDistanceLabel = distance;

    Label* fuelCaption =
        AddText(*plateNode, "Fuel Caption", "[b]燃油:[/b]", 22.0f, Color::FromHex(0x9FD8FF), 1);
    fuelCaption->SetAlignment(engine::ui::TextAlignment::Left);
    Anchor(*fuelCaption, plateNode, 20.0f, 6.0f, 110.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f);
    // The bar: a dark track and the fill, whose right edge the fuel manager moves.
    Sprite* track = AddPanel(*plateNode, "Fuelbar", "Panel", Color(0.0f, 0.0f, 0.0f, 0.55f), 1);
    Anchor(*track, plateNode, 110.0f, 8.0f, -16.0f, -4.0f, 0.0f, 0.0f, 1.0f, 0.5f);
    Sprite* fill =
        AddPanel(track->GetNode(), "FuelbarForeground", "Panel", Color::FromHex(0xF2A51A), 2);
    // The right edge is tied to the track's right edge with the fuel manager's own offset, so the
    // bar begins full and keeps its 5 and 4 unit margins.
    Anchor(*fill, &track->GetNode(), 5.0f, 4.0f, FuelManager::kBarEndOffset, -4.0f, 0.0f, 0.0f,
           1.0f, 1.0f);
    // Without a fuel manager the bar is still drawn, but nothing is given hold of it.
    if (fuel != nullptr) {
        fuel->FuelbarForeground = fill;
    }
}

/// The out-of-fuel screen: the refuel button with its icon and meter, and a way to the
/// bike-select screen.
void BuildRefuelButtons(Node& screen) {
    engine::Scene& scene = screen.GetScene();
    Node* node = scene.CreateNode("Refuel", &screen);
    auto* back = node->AddComponent<Sprite>("Button", Sprite::Type::Sliced);
    back->SetColor(Color::FromHex(0x2B3242));
    back->SetDepth(2);
    back->SetRaycastTarget(true);
    // All fractions are one half, so the offsets count from the screen's centre: 400 wide and 100
    // high. The bike button below ends at -30, which leaves a gap of 20 between the two.
    Anchor(*back, &screen, -200.0f, -10.0f, 200.0f, 90.0f, 0.5f, 0.5f, 0.5f, 0.5f);
    node->AddComponent<ButtonHandler>(ButtonHandler::EventType::OnClick,
                                      ButtonHandler::ButtonType::DoRefuel);

    Node* iconNode = scene.CreateNode("Icon", node);
    auto* icon = iconNode->AddComponent<Sprite>(RefuelingButton::kWaitSprite);
    icon->SetDepth(3);
    Anchor(*icon, node, 20.0f, 18.0f, 84.0f, 82.0f);

    Label* label = AddText(*node, "Caption", "加油中", 40.0f, Color::White(), 3);
    label->SetAlignment(engine::ui::TextAlignment::Left);
    Anchor(*label, node, 100.0f, 24.0f, -16.0f, -8.0f, 0.0f, 0.0f, 1.0f, 1.0f);

    Sprite* track = AddPanel(*node, "MeterTrack", "Panel", Color(0.0f, 0.0f, 0.0f, 0.5f), 3);
    Anchor(*track, node, 16.0f, 8.0f, -16.0f, 20.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    Sprite* meter = AddPanel(track->GetNode(), "Meter", "White", Color::FromHex(0x6CF08A), 4);
    // Left and right edges are both tied to the track's left edge with no offset, so the meter
    // begins with no width.
    Anchor(*meter, &track->GetNode(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);

    // Added once the label, icon and meter exist, since it is handed all three.
    auto* refuel = node->AddComponent<RefuelingButton>();
    refuel->FuelingLabel = label;
    refuel->FuelingSprite = icon;
    refuel->RefuelMeter = meter;

    Node* bikes = scene.CreateNode("ChangeBike", &screen);
    auto* bikesBack = bikes->AddComponent<Sprite>("Button", Sprite::Type::Sliced);
    bikesBack->SetColor(Color::FromHex(0xF2A51A));
    bikesBack->SetDepth(2);
    bikesBack->SetRaycastTarget(true);
    Anchor(*bikesBack, &screen, -200.0f, -110.0f, 200.0f, -30.0f, 0.5f, 0.5f, 0.5f, 0.5f);
    bikes->AddComponent<ButtonHandler>(ButtonHandler::EventType::OnClick,
                                       ButtonHandler::ButtonType::RefuelBikeSelection);
    Label* bikesCaption = AddText(*bikes, "Caption", "[b]换一辆车[/b]", 32.0f, Color::White(), 3);
    bikesCaption->SetAlignment(engine::ui::TextAlignment::Center);
    Anchor(*bikesCaption, bikes, 16.0f, 8.0f, -16.0f, -8.0f, 0.0f, 0.0f, 1.0f, 1.0f);
}

}  // namespace

// Each target is optional and tested separately, so a missing screen leaves out only its own
// widgets. Call it once BuildRoster has made the managers.
void BuildRosterScreens(const GameUi& ui, const RosterManagers& roster) {
    using Screen = ScreenManager::ScreenType;
    Node* ingame = ui.Screens[static_cast<size_t>(Screen::Ingame)];
    Node* outOfFuel = ui.Screens[static_cast<size_t>(Screen::OutOfFuel)];
    if (ingame != nullptr && roster.Vehicles != nullptr) {
        BuildDistanceAndFuel(*ingame, *roster.Vehicles, roster.Fuel);
    }
    if (outOfFuel != nullptr) {
        BuildRefuelButtons(*outOfFuel);
    }
    if (IngameLabelManager* labels = ui.Labels) {
        // The query captures nothing and goes through VehicleManager::Instance on each call. It
        // therefore follows a change of bike and holds no pointer to one that is gone. Without an
        // active bike it gives no speed at all, which differs from a speed of 0.
        labels->ActiveVehicleSpeedQuery = []() -> std::optional<IngameLabelManager::VehicleSpeed> {
            const VehicleManager* manager = VehicleManager::Instance;
            const BikeControl* bike = manager != nullptr ? manager->GetActiveBike() : nullptr;
            if (bike == nullptr) {
                return std::nullopt;
            }
            return IngameLabelManager::VehicleSpeed{bike->Speed(),
                                                    IngameLabelManager::SpeedUnit::MilesPerHour};
        };
        // Looks the manager up in the same way; with no active vehicle the answer is 0.
        labels->ActiveSirenTypeQuery = [] {
            const VehicleManager* manager = VehicleManager::Instance;
            const VehicleData* active = manager != nullptr ? manager->GetActiveVehicle() : nullptr;
            return active != nullptr ? static_cast<int>(active->ActiveSirenType) : 0;
        };
    }
    if (ui.Root != nullptr) {
        if (auto* root = ui.Root->GetComponent<engine::ui::UiRoot>()) {
            // Runs last so that the widgets anchored above are included in the layout.
            root->UpdateAllAnchors();
        }
    }
}

}  // namespace openmoto
