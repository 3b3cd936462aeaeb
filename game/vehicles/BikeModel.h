#pragma once

#include "engine/core/Object.h"
#include "engine/render/Color.h"

namespace engine {
class Node;
}

namespace openmoto {

/// The kinds of machine the model can be drawn as; each has its own tank, seat, bars and
/// bodywork on the same frame and engine.
enum class BikeStyle {
    Standard,  ///< naked roadster: round tank, small cowl, flat bars
    Sport,     ///< full fairing, clip-on bars, raised tail
    Cruiser,   ///< long and low: teardrop tank, low seat, wide swept bars, chrome lamp
    Dirt,      ///< tall and slim: high fender, number plate, wide bars, long seat
    Police,    ///< touring fairing with a tall screen, panniers and a light bar
};

/// The measures and paint of a bike model made in code.
struct BikeModelSettings {
    /// The body panels, tank and front fender; a renderer colour override repaints them later.
    engine::Color Paint = engine::Color::FromHex(0xC8202A);

    /// Metres, the roster's default.
    float WheelRadius = 0.3f;
    /// Metres between the axles.
    float Wheelbase = 1.4f;
    BikeStyle Style = BikeStyle::Standard;
    /// Stripes, number plates and pannier lids.
    engine::Color Accent = engine::Color::FromHex(0xF2F2F2);
};

/// The nodes of a bike model that the riding code moves. The model's root faces +Z with +Y
/// up, its origin on the ground halfway between the two contact patches. Handles read null
/// once the model is destroyed.
struct BikeModel {
    engine::Ref<engine::Node> Root;
    /// Frame, tank, seat, engine and exhaust. Its origin is the rear axle at rest, so that
    /// turning it about its X axis tips the body back as in a wheelie.
    engine::Ref<engine::Node> MainBody;
    /// Child of MainBody at the steering head; its local Y is the steering axis, so the
    /// handlebar, fork, headlight and front fender steer when it turns about Y.
    engine::Ref<engine::Node> BikeSteer;
    /// At the wheel centres, moved by the suspension: the front one a child of BikeSteer (it
    /// steers and lifts with the fork), the rear one a child of the root.
    engine::Ref<engine::Node> AxleFront;
    engine::Ref<engine::Node> AxleBack;
    /// Children of their axles at the axles' origins; each spins about its local X.
    engine::Ref<engine::Node> WheelFront;
    engine::Ref<engine::Node> WheelBack;
    /// The two lamps of a police bike's light bar (children of MainBody); null on others.
    engine::Ref<engine::Node> SirenLampLeft;
    engine::Ref<engine::Node> SirenLampRight;
};

/// Builds a bike under `parent` (at its origin, facing its +Z).
BikeModel BuildBikeModel(engine::Node& parent, const BikeModelSettings& settings = {});

}  // namespace openmoto
