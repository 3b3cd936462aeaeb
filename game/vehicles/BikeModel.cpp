#include "game/vehicles/BikeModel.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicles/ModelShapes.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <memory>
#include <vector>

namespace openmoto {
namespace {

using engine::Color;
using engine::Mat4;
using engine::Node;
using engine::Vec2;
using engine::Vec3;
using engine::render::Material;
using engine::render::Mesh;
using engine::render::MeshBuilder;
using engine::render::MeshRenderer;
using shapes::ProfilePoint;

/// Degrees the steering axis leans back from upright.
constexpr float kRakeDegrees = 24.0f;
/// Metres above the ground of the steering head at the default wheel size.
constexpr float kHeadHeight = 0.96f;

const Color kFrameColor = Color::FromHex(0x232427);
const Color kEngineColor = Color::FromHex(0x4C4F54);
const Color kEngineDark = Color::FromHex(0x2C2E31);
const Color kFinColor = Color::FromHex(0x74787E);
const Color kMetal = Color::FromHex(0xB3B7BD);
const Color kChrome = Color::FromHex(0xD2D5DA);
const Color kSeatColor = Color::FromHex(0x1B1B1D);
const Color kRubber = Color::FromHex(0x18181A);
const Color kTyreWall = Color::FromHex(0x29292C);
const Color kRimColor = Color::FromHex(0xA9ADB3);
const Color kDiscColor = Color::FromHex(0x8E9196);
const Color kSpringColor = Color::FromHex(0xD9A21B);
const Color kAmber = Color::FromHex(0xF0A020);

Mat4 Place(const Vec3& centre, const Vec3& eulerDegrees = Vec3(0.0f)) {
    return glm::translate(Mat4(1.0f), centre) * glm::mat4_cast(engine::math::Euler(eulerDegrees));
}

/// Parts authored in the bike's own space (origin on the ground between the wheels) and
/// stored in the space of the node that will carry them.
class Sketch {
public:
    explicit Sketch(const Mat4& bikeToLocal) : mToLocal(bikeToLocal) {}

    void Box(const Vec3& centre, const Vec3& size, const Color& color,
             const Vec3& eulerDegrees = Vec3(0.0f)) {
        mBuilder.SetColor(color).SetTransform(mToLocal * Place(centre, eulerDegrees));
        mBuilder.AddBox(size);
    }
    void Ellipsoid(const Vec3& centre, const Vec3& radii, const Color& color,
                   const Vec3& eulerDegrees = Vec3(0.0f)) {
        mBuilder.SetColor(color).SetTransform(mToLocal * Place(centre, eulerDegrees) *
                                              glm::scale(Mat4(1.0f), radii));
        mBuilder.AddSphere(1.0f, 10, 18);
    }
    void Tube(const Vec3& a, const Vec3& b, float radius, const Color& color, int segments = 10) {
        mBuilder.SetColor(color);
        shapes::AddTube(mBuilder, mToLocal, a, b, radius, segments);
    }
    /// A chain of tubes through the points, with a ball at each bend so joints look welded.
    void Pipe(std::initializer_list<Vec3> points, float radius, const Color& color) {
        const std::vector<Vec3> p(points);
        for (size_t i = 0; i + 1 < p.size(); ++i) {
            Tube(p[i], p[i + 1], radius, color);
            if (i > 0) {
                Ellipsoid(p[i], Vec3(radius), color);
            }
        }
    }
    void Lathe(const Mat4& bikePlace, std::span<const ProfilePoint> profile, int segments,
               float fromDegrees = 0.0f, float toDegrees = 360.0f) {
        shapes::AddLathe(mBuilder, mToLocal * bikePlace, profile, segments, fromDegrees, toDegrees);
    }

    std::shared_ptr<Mesh> Build() const { return mBuilder.Build(); }

private:
    MeshBuilder mBuilder;
    Mat4 mToLocal;
};

void AddRenderer(Node& carrier, const char* name, std::shared_ptr<Mesh> mesh,
                 std::shared_ptr<Material> material) {
    Node* node = carrier.GetScene().CreateNode(name, &carrier);
    node->AddComponent<MeshRenderer>(std::move(mesh), std::move(material));
}

std::shared_ptr<Material> Unlit(const Color& color) {
    auto material = Material::Create(color);
    material->unlit = true;
    return material;
}

/// A tyre with a rounded crown, a cast rim with five spokes, the hub and the brake disc:
/// one mesh in the wheel's own space, axle along X.
std::shared_ptr<Mesh> BuildWheelMesh(float radius, float halfWidth, bool front) {
    MeshBuilder b;
    const float crown = 0.04f;  // the rounded tread's depth
    const float rim = radius - 0.07f;
    const float crownCentre = radius - crown;

    std::vector<ProfilePoint> tyre;
    tyre.push_back({-halfWidth * 0.85f, rim, glm::normalize(Vec2(-1.0f, 0.2f)), kTyreWall});
    tyre.push_back({-halfWidth, crownCentre, glm::normalize(Vec2(-1.0f, 0.1f)), kTyreWall});
    constexpr int kCrownSteps = 8;
    for (int i = 0; i <= kCrownSteps; ++i) {
        const float phi =
            glm::radians(-90.0f + 180.0f * static_cast<float>(i) / static_cast<float>(kCrownSteps));
        const Vec2 normal = glm::normalize(Vec2(std::sin(phi) * crown, std::cos(phi) * halfWidth));
        const bool tread = std::abs(phi) < glm::radians(60.0f);
        tyre.push_back({halfWidth * std::sin(phi), crownCentre + crown * std::cos(phi), normal,
                        tread ? kRubber : kTyreWall});
    }
    tyre.push_back({halfWidth * 0.85f, rim, glm::normalize(Vec2(1.0f, 0.2f)), kTyreWall});
    shapes::AddLathe(b, Mat4(1.0f), tyre, 36);

    // The rim: a polished lip on each face and the darker well between them.
    const float lip = halfWidth * 0.8f;
    const float well = rim - 0.022f;
    const ProfilePoint rimProfile[] = {
        {-lip, rim + 0.004f, {-1.0f, 0.0f}, kRimColor},
        {-lip, well, {-1.0f, 0.0f}, kRimColor},
        {-lip, well, {0.0f, -1.0f}, kEngineColor},
        {lip, well, {0.0f, -1.0f}, kEngineColor},
        {lip, well, {1.0f, 0.0f}, kRimColor},
        {lip, rim + 0.004f, {1.0f, 0.0f}, kRimColor},
    };
    shapes::AddLathe(b, Mat4(1.0f), rimProfile, 36);

    // Five spokes, each leaning a little so the wheel reads as turning.
    constexpr int kSpokes = 5;
    const float hub = 0.05f;
    for (int i = 0; i < kSpokes; ++i) {
        const float angle = glm::two_pi<float>() * static_cast<float>(i) / kSpokes;
        const Mat4 spoke = glm::rotate(Mat4(1.0f), angle, Vec3(1, 0, 0)) *
                           glm::translate(Mat4(1.0f), Vec3(0.0f, (hub + well) * 0.5f, 0.0f)) *
                           glm::rotate(Mat4(1.0f), 0.18f, Vec3(1, 0, 0));
        b.SetColor(kRimColor).SetTransform(spoke);
        b.AddBox(Vec3(0.024f, well - hub + 0.01f, 0.034f));
    }

    b.SetColor(kEngineColor);
    shapes::AddTube(b, Mat4(1.0f), Vec3(-halfWidth * 0.9f, 0, 0), Vec3(halfWidth * 0.9f, 0, 0), hub,
                    14);
    b.SetColor(kMetal);
    shapes::AddTube(b, Mat4(1.0f), Vec3(-halfWidth - 0.012f, 0, 0), Vec3(halfWidth + 0.012f, 0, 0),
                    0.018f, 8);
    if (front) {
        b.SetColor(kDiscColor);
        for (float side : {-1.0f, 1.0f}) {
            shapes::AddTube(b, Mat4(1.0f), Vec3(side * (halfWidth + 0.004f), 0, 0),
                            Vec3(side * (halfWidth - 0.002f), 0, 0), radius * 0.5f, 28);
        }
    } else {
        // Disc on the right, sprocket on the chain side.
        b.SetColor(kDiscColor);
        shapes::AddTube(b, Mat4(1.0f), Vec3(halfWidth - 0.002f, 0, 0),
                        Vec3(halfWidth + 0.004f, 0, 0), radius * 0.38f, 24);
        b.SetColor(kEngineDark);
        shapes::AddTube(b, Mat4(1.0f), Vec3(-halfWidth - 0.006f, 0, 0),
                        Vec3(-halfWidth + 0.002f, 0, 0), radius * 0.36f, 24);
    }
    return b.Build();
}

}  // namespace

BikeModel BuildBikeModel(Node& parent, const BikeModelSettings& settings) {
    engine::Scene& scene = parent.GetScene();
    const float r = settings.WheelRadius;
    const float halfBase = settings.Wheelbase * 0.5f;
    // The body is drawn for a 0.3 m wheel and a 1.4 m wheelbase; other sizes stretch its
    // length and lift it by the difference in radius.
    const float stretch = settings.Wheelbase / 1.4f;
    const float lift = r - 0.3f;
    auto P = [&](float x, float y, float z) { return Vec3(x, y + lift, z * stretch); };

    const Vec3 rearAxle(0.0f, r, -halfBase);
    const Vec3 frontAxle(0.0f, r, halfBase);
    const float rake = glm::radians(kRakeDegrees);
    const Vec3 steerAxis(0.0f, std::cos(rake), -std::sin(rake));  // points up the fork
    const float forkLength = (kHeadHeight + lift - r) / steerAxis.y;
    const Vec3 head = frontAxle + steerAxis * forkLength;
    auto onFork = [&](float x, float along) {
        return frontAxle + steerAxis * along + Vec3(x, 0, 0);
    };

    const BikeStyle style = settings.Style;
    // Sport and police bikes carry a screen on their frame-mounted fairing.
    bool fairingScreen = false;
    struct Bars {
        float riser;  // metres up from the clamp
        float reach;  // metres out to each side
        float rise;   // metres up from the riser to the grip
        float sweep;  // metres back (negative) to the grip
    };
    Bars bars{0.06f, 0.30f, 0.0f, -0.09f};
    switch (style) {
        case BikeStyle::Sport:
            bars = {-0.06f, 0.24f, -0.04f, -0.02f};  // clip-ons under the top clamp
            break;
        case BikeStyle::Cruiser:
            bars = {0.16f, 0.36f, 0.08f, -0.26f};
            break;
        case BikeStyle::Dirt:
            bars = {0.10f, 0.38f, 0.02f, -0.04f};
            break;
        case BikeStyle::Police:
            bars = {0.09f, 0.32f, 0.02f, -0.14f};
            break;
        case BikeStyle::Standard:
            break;
    }

    BikeModel model;
    Node* root = scene.CreateNode("Bike", &parent);
    model.Root = root;

    Node* body = scene.CreateNode("MainBody", root);
    body->SetLocalPosition(rearAxle);
    model.MainBody = body;

    Node* steer = scene.CreateNode("BikeSteer", body);
    steer->SetLocalPosition(head - rearAxle);
    steer->SetLocalEulerAngles(Vec3(-kRakeDegrees, 0.0f, 0.0f));
    model.BikeSteer = steer;

    const Mat4 bikeToBody = glm::translate(Mat4(1.0f), -rearAxle);
    const Mat4 bikeToSteer = glm::inverse(glm::translate(Mat4(1.0f), head) *
                                          glm::rotate(Mat4(1.0f), -rake, Vec3(1.0f, 0.0f, 0.0f)));

    // Frame, engine, exhaust and seat: the parts that keep their own colours.
    Sketch frame(bikeToBody);
    frame.Tube(head + steerAxis * 0.09f, head - steerAxis * 0.15f, 0.038f, kFrameColor, 14);
    for (float side : {-1.0f, 1.0f}) {
        const float x = side;
        frame.Pipe(
            {P(0.05f * x, 0.95f, 0.40f), P(0.10f * x, 0.85f, -0.18f), P(0.10f * x, 0.36f, -0.21f)},
            0.022f, kFrameColor);
        frame.Pipe({P(0.04f * x, 0.88f, 0.43f), P(0.09f * x, 0.32f, 0.29f),
                    P(0.09f * x, 0.25f, 0.02f), P(0.10f * x, 0.36f, -0.21f)},
                   0.02f, kFrameColor);
        frame.Tube(P(0.10f * x, 0.85f, -0.18f), P(0.075f * x, 0.83f, -0.80f), 0.016f, kFrameColor);
        frame.Tube(P(0.10f * x, 0.55f, -0.21f), P(0.075f * x, 0.81f, -0.66f), 0.014f, kFrameColor);
        // Swingarm from its pivot to the rear axle, a flat-sided arm.
        const Vec3 pivot = P(0.10f * x, 0.39f, -0.21f);
        const Vec3 axleEnd = rearAxle + Vec3(0.095f * x, 0.0f, 0.0f);
        const Vec3 arm = axleEnd - pivot;
        frame.Box((pivot + axleEnd) * 0.5f, Vec3(0.035f, 0.07f, glm::length(arm) + 0.04f),
                  kEngineColor, Vec3(glm::degrees(std::atan2(arm.y, -arm.z)), 0.0f, 0.0f));
        // Footpegs.
        frame.Tube(P(0.11f * x, 0.35f, -0.24f), P(0.23f * x, 0.35f, -0.26f), 0.016f, kEngineDark);
    }
    frame.Tube(P(-0.1f, 0.39f, -0.45f), P(0.1f, 0.39f, -0.45f), 0.022f, kMetal);

    // Engine: crankcase, side covers, finned cylinder leaning forward, radiator.
    frame.Box(P(0.0f, 0.40f, 0.03f), Vec3(0.26f, 0.25f, 0.44f), kEngineColor);
    frame.Box(P(0.0f, 0.30f, 0.02f), Vec3(0.22f, 0.08f, 0.36f), kEngineDark);
    for (float side : {-1.0f, 1.0f}) {
        frame.Tube(P(0.12f * side, 0.41f, -0.06f), P(0.165f * side, 0.41f, -0.06f), 0.1f, kMetal,
                   20);
        frame.Tube(P(0.12f * side, 0.38f, 0.15f), P(0.155f * side, 0.38f, 0.15f), 0.07f, kMetal,
                   16);
    }
    frame.Box(P(0.0f, 0.62f, 0.16f), Vec3(0.2f, 0.24f, 0.19f), kEngineDark, Vec3(20.0f, 0, 0));
    for (int i = 0; i < 4; ++i) {
        const float t = static_cast<float>(i);
        frame.Box(P(0.0f, 0.55f + t * 0.045f, 0.135f + t * 0.016f), Vec3(0.27f, 0.016f, 0.24f),
                  kFinColor, Vec3(20.0f, 0, 0));
    }
    frame.Box(P(0.0f, 0.76f, 0.2f), Vec3(0.16f, 0.06f, 0.14f), kEngineColor, Vec3(20.0f, 0, 0));
    frame.Box(P(0.0f, 0.60f, 0.36f), Vec3(0.30f, 0.24f, 0.035f), kEngineDark, Vec3(-12.0f, 0, 0));

    // Chain on the left, from the gearbox sprocket to the rear one.
    frame.Tube(P(-0.125f, 0.45f, 0.0f), rearAxle + Vec3(-0.125f, 0.105f, 0.0f), 0.011f, kEngineDark,
               6);
    frame.Tube(P(-0.125f, 0.37f, 0.0f), rearAxle + Vec3(-0.125f, -0.105f, 0.0f), 0.011f,
               kEngineDark, 6);
    frame.Tube(P(-0.125f, 0.41f, 0.0f), P(-0.14f, 0.41f, 0.0f), 0.05f, kEngineDark, 12);

    // Rear shock with its spring.
    frame.Tube(P(0.0f, 0.44f, -0.40f), P(0.0f, 0.82f, -0.24f), 0.036f, kSpringColor, 12);
    frame.Tube(P(0.0f, 0.40f, -0.42f), P(0.0f, 0.86f, -0.22f), 0.014f, kChrome, 8);

    // Exhaust on the right: headers under the engine up to a silencer beside the tail.
    frame.Pipe({P(0.04f, 0.62f, 0.27f), P(0.07f, 0.44f, 0.38f), P(0.10f, 0.22f, 0.24f),
                P(0.13f, 0.21f, -0.10f), P(0.17f, 0.40f, -0.38f)},
               0.024f, kDiscColor);
    frame.Tube(P(0.175f, 0.41f, -0.36f), P(0.20f, 0.56f, -0.82f), 0.068f, kChrome, 18);
    frame.Tube(P(0.20f, 0.56f, -0.82f), P(0.203f, 0.565f, -0.84f), 0.05f, kEngineDark, 14);

    // Seat, pillion and the plate hanger.
    switch (style) {
        case BikeStyle::Cruiser:
            // A deep, low saddle with a small pillion pad and a sissy bar behind it.
            frame.Ellipsoid(P(0.0f, 0.80f, -0.30f), Vec3(0.17f, 0.06f, 0.26f), kSeatColor);
            frame.Ellipsoid(P(0.0f, 0.86f, -0.62f), Vec3(0.10f, 0.045f, 0.11f), kSeatColor);
            frame.Pipe({P(-0.1f, 0.82f, -0.76f), P(-0.08f, 1.12f, -0.80f), P(0.08f, 1.12f, -0.80f),
                        P(0.1f, 0.82f, -0.76f)},
                       0.014f, kChrome);
            break;
        case BikeStyle::Dirt:
            // One long flat seat from the tank to the tail.
            frame.Ellipsoid(P(0.0f, 0.99f, -0.30f), Vec3(0.10f, 0.05f, 0.46f), kSeatColor);
            break;
        case BikeStyle::Sport:
            frame.Ellipsoid(P(0.0f, 0.93f, -0.26f), Vec3(0.135f, 0.05f, 0.22f), kSeatColor,
                            Vec3(-5.0f, 0, 0));
            break;
        case BikeStyle::Standard:
        case BikeStyle::Police:
            frame.Ellipsoid(P(0.0f, 0.90f, -0.32f), Vec3(0.145f, 0.055f, 0.30f), kSeatColor,
                            Vec3(-3.0f, 0, 0));
            frame.Ellipsoid(P(0.0f, 0.93f, -0.62f), Vec3(0.11f, 0.05f, 0.13f), kSeatColor);
            break;
    }
    frame.Tube(P(0.0f, 0.80f, -0.86f), P(0.0f, 0.60f, -0.98f), 0.018f, kEngineDark);
    frame.Box(P(0.0f, 0.58f, -0.99f), Vec3(0.17f, 0.1f, 0.008f), Color::FromHex(0xB9B59F),
              Vec3(-12.0f, 0, 0));
    for (float side : {-1.0f, 1.0f}) {
        frame.Tube(P(0.05f * side, 0.80f, -0.86f), P(0.14f * side, 0.80f, -0.89f), 0.01f,
                   kEngineDark, 6);
        frame.Box(P(0.15f * side, 0.80f, -0.89f), Vec3(0.04f, 0.025f, 0.035f), kAmber);
    }
    frame.Ellipsoid(P(0.0f, 1.09f, 0.19f), Vec3(0.035f, 0.012f, 0.035f), kMetal);
    AddRenderer(*body, "Frame", frame.Build(), Material::Create());

    // Paintwork: tank, side panels and tail, one renderer so the roster can repaint it.
    Sketch paint(bikeToBody);
    Sketch accent(bikeToBody);
    switch (style) {
        case BikeStyle::Standard:
            paint.Ellipsoid(P(0.0f, 0.96f, 0.15f), Vec3(0.175f, 0.13f, 0.27f), Color::White(),
                            Vec3(-7.0f, 0, 0));
            paint.Ellipsoid(P(0.0f, 0.86f, 0.22f), Vec3(0.16f, 0.08f, 0.18f), Color::White(),
                            Vec3(-7.0f, 0, 0));
            paint.Ellipsoid(P(0.0f, 0.75f, -0.34f), Vec3(0.125f, 0.09f, 0.2f), Color::White());
            paint.Ellipsoid(P(0.0f, 0.86f, -0.70f), Vec3(0.12f, 0.07f, 0.25f), Color::White(),
                            Vec3(9.0f, 0, 0));
            accent.Box(P(0.0f, 1.085f, 0.15f), Vec3(0.06f, 0.012f, 0.42f), Color::White(),
                       Vec3(-7.0f, 0, 0));
            break;
        case BikeStyle::Sport: {
            // A sharp tank, a tail that rises to a point, and a fairing from the nose down
            // the sides to the belly pan.
            paint.Ellipsoid(P(0.0f, 0.98f, 0.16f), Vec3(0.17f, 0.12f, 0.25f), Color::White(),
                            Vec3(-12.0f, 0, 0));
            paint.Ellipsoid(P(0.0f, 0.94f, -0.62f), Vec3(0.11f, 0.085f, 0.32f), Color::White(),
                            Vec3(14.0f, 0, 0));
            const Vec3 nose = P(0.0f, 0.93f, 0.0f) + Vec3(0.0f, 0.0f, head.z + 0.08f);
            paint.Ellipsoid(nose, Vec3(0.2f, 0.2f, 0.24f), Color::White(), Vec3(-20.0f, 0, 0));
            for (float side : {-1.0f, 1.0f}) {
                paint.Box(P(0.17f * side, 0.62f, 0.34f), Vec3(0.03f, 0.36f, 0.5f), Color::White(),
                          Vec3(-24.0f, 0.0f, 6.0f * side));
                accent.Box(P(0.188f * side, 0.66f, 0.34f), Vec3(0.012f, 0.08f, 0.52f),
                           Color::White(), Vec3(-24.0f, 0.0f, 6.0f * side));
            }
            paint.Box(P(0.0f, 0.27f, 0.12f), Vec3(0.3f, 0.07f, 0.5f), Color::White(),
                      Vec3(-6.0f, 0, 0));
            fairingScreen = true;
            break;
        }
        case BikeStyle::Cruiser: {
            // A long teardrop tank and a deep rear fender hugging the wheel.
            paint.Ellipsoid(P(0.0f, 0.93f, 0.14f), Vec3(0.2f, 0.12f, 0.38f), Color::White(),
                            Vec3(-4.0f, 0, 0));
            const ProfilePoint fender[] = {
                {-0.1f, r + 0.03f, {-0.6f, 0.8f}, Color::White()},
                {-0.08f, r + 0.06f, {-0.15f, 1.0f}, Color::White()},
                {0.08f, r + 0.06f, {0.15f, 1.0f}, Color::White()},
                {0.1f, r + 0.03f, {0.6f, 0.8f}, Color::White()},
            };
            paint.Lathe(glm::translate(Mat4(1.0f), rearAxle), fender, 18, -115.0f, 35.0f);
            accent.Box(P(0.0f, 1.055f, 0.14f), Vec3(0.04f, 0.01f, 0.5f), Color::White(),
                       Vec3(-4.0f, 0, 0));
            break;
        }
        case BikeStyle::Dirt:
            // Slim tank and shrouds, number boards on the sides, a high thin tail.
            paint.Ellipsoid(P(0.0f, 0.97f, 0.20f), Vec3(0.13f, 0.10f, 0.2f), Color::White(),
                            Vec3(-10.0f, 0, 0));
            for (float side : {-1.0f, 1.0f}) {
                paint.Box(P(0.15f * side, 0.90f, 0.30f), Vec3(0.02f, 0.18f, 0.26f), Color::White(),
                          Vec3(-18.0f, 8.0f * side, 0.0f));
                accent.Box(P(0.125f * side, 0.78f, -0.45f), Vec3(0.015f, 0.16f, 0.24f),
                           Color::White(), Vec3(-6.0f, 0, 0));
            }
            paint.Ellipsoid(P(0.0f, 0.95f, -0.80f), Vec3(0.08f, 0.04f, 0.3f), Color::White(),
                            Vec3(16.0f, 0, 0));
            break;
        case BikeStyle::Police: {
            paint.Ellipsoid(P(0.0f, 0.96f, 0.15f), Vec3(0.18f, 0.13f, 0.27f), Color::White(),
                            Vec3(-7.0f, 0, 0));
            paint.Ellipsoid(P(0.0f, 0.75f, -0.34f), Vec3(0.125f, 0.09f, 0.2f), Color::White());
            // A touring fairing on the frame, panniers and a top case.
            const Vec3 nose = P(0.0f, 0.98f, 0.0f) + Vec3(0.0f, 0.0f, head.z + 0.06f);
            paint.Ellipsoid(nose, Vec3(0.27f, 0.24f, 0.2f), Color::White(), Vec3(-15.0f, 0, 0));
            for (float side : {-1.0f, 1.0f}) {
                paint.Box(P(0.25f * side, 0.68f, -0.66f), Vec3(0.16f, 0.34f, 0.42f),
                          Color::White());
                accent.Box(P(0.335f * side, 0.70f, -0.66f), Vec3(0.012f, 0.08f, 0.40f),
                           Color::White());
            }
            paint.Box(P(0.0f, 1.06f, -0.86f), Vec3(0.36f, 0.24f, 0.3f), Color::White());
            accent.Box(P(0.0f, 0.86f, 0.15f) + Vec3(0.0f, 0.0f, 0.0f), Vec3(0.37f, 0.04f, 0.2f),
                       Color::White(), Vec3(-7.0f, 0, 0));
            fairingScreen = true;
            break;
        }
    }
    AddRenderer(*body, "Paintwork", paint.Build(), Material::Create(settings.Paint));
    AddRenderer(*body, "Accent", accent.Build(), Material::Create(settings.Accent));
    if (style == BikeStyle::Police) {
        // The light bar on a mast above the top case: red on the left, blue on the right.
        Sketch mast(bikeToBody);
        mast.Tube(P(0.0f, 1.18f, -0.88f), P(0.0f, 1.42f, -0.90f), 0.014f, kEngineDark);
        mast.Box(P(0.0f, 1.43f, -0.90f), Vec3(0.36f, 0.03f, 0.05f), kEngineDark);
        AddRenderer(*body, "LightBar", mast.Build(), Material::Create());
        auto lamp = [&](const char* name, float side, const Color& colour) {
            Sketch glass(bikeToBody);
            glass.Box(P(0.11f * side, 1.48f, -0.90f), Vec3(0.13f, 0.07f, 0.07f), Color::White());
            Node* node = scene.CreateNode(name, body);
            node->AddComponent<MeshRenderer>(glass.Build(), Unlit(colour));
            return node;
        };
        model.SirenLampLeft = lamp("SirenLampLeft", -1.0f, Color::FromHex(0xFF1E1E));
        model.SirenLampRight = lamp("SirenLampRight", 1.0f, Color::FromHex(0x2A5BFF));
    }

    Sketch tail(bikeToBody);
    tail.Box(P(0.0f, 0.885f, -0.93f), Vec3(0.12f, 0.045f, 0.03f), Color::White(), Vec3(9.0f, 0, 0));
    AddRenderer(*body, "TailLight", tail.Build(), Unlit(Color::FromHex(0xFF2018)));

    // The steering parts: clamps, fork legs, handlebar, headlight and the front fender.
    Sketch fork(bikeToSteer);
    const Vec3 rakeEuler(-kRakeDegrees, 0.0f, 0.0f);
    fork.Box(head + steerAxis * 0.07f, Vec3(0.25f, 0.035f, 0.09f), kMetal, rakeEuler);
    fork.Box(head - steerAxis * 0.13f, Vec3(0.25f, 0.04f, 0.08f), kMetal, rakeEuler);
    for (float side : {-1.0f, 1.0f}) {
        const float x = 0.088f * side;
        fork.Tube(onFork(x, forkLength + 0.09f), onFork(x, 0.36f), 0.024f, kChrome, 12);
        fork.Tube(onFork(x, 0.40f), onFork(x, -0.03f), 0.035f, kEngineDark, 12);
        // Risers, then the swept handlebar and its grips.
        const Vec3 clamp = head + steerAxis * 0.09f + Vec3(0.04f * side, 0, 0);
        const Vec3 riserTop = clamp + Vec3(0.0f, bars.riser, 0.0f);
        const Vec3 barEnd = riserTop + Vec3(bars.reach * side, bars.rise, bars.sweep);
        fork.Tube(clamp, riserTop, 0.016f, kEngineDark, 8);
        fork.Tube(riserTop, barEnd, 0.013f, kEngineDark, 8);
        fork.Tube(barEnd - Vec3(0.1f * side, 0.0f, -0.02f), barEnd + Vec3(0.02f * side, 0, 0),
                  0.021f, kRubber, 10);
        fork.Tube(barEnd - Vec3(0.07f * side, 0.0f, -0.01f), barEnd + Vec3(-0.0f, -0.02f, 0.1f),
                  0.007f, kMetal, 6);
        // Mirrors.
        const Vec3 stalk = clamp + Vec3(0.17f * side, 0.05f, -0.03f);
        fork.Tube(stalk, stalk + Vec3(0.07f * side, 0.18f, 0.02f), 0.007f, kEngineDark, 6);
        fork.Ellipsoid(stalk + Vec3(0.08f * side, 0.2f, 0.02f), Vec3(0.055f, 0.035f, 0.012f),
                       kEngineDark);
    }
    // A brake caliper behind each leg.
    for (float side : {-1.0f, 1.0f}) {
        fork.Box(frontAxle + Vec3(0.085f * side, 0.09f, -0.09f), Vec3(0.045f, 0.08f, 0.07f),
                 kEngineDark);
    }
    const Vec3 lamp = P(0.0f, 0.87f, 0.0f) + Vec3(0.0f, 0.0f, head.z + 0.10f);
    fork.Tube(lamp - Vec3(0.0f, 0.0f, 0.06f), lamp + Vec3(0.0f, 0.0f, 0.06f), 0.098f, kEngineDark,
              20);
    fork.Tube(head + steerAxis * 0.13f + Vec3(0, 0, 0.02f),
              head + steerAxis * 0.13f + Vec3(0, 0.02f, 0.05f), 0.05f, kEngineDark, 14);
    AddRenderer(*steer, "Fork", fork.Build(), Material::Create());

    Sketch fairing(bikeToSteer);
    const ProfilePoint fender[] = {
        {-0.072f, r + 0.03f, {-0.6f, 0.8f}, Color::White()},
        {-0.05f, r + 0.045f, {-0.15f, 1.0f}, Color::White()},
        {0.05f, r + 0.045f, {0.15f, 1.0f}, Color::White()},
        {0.072f, r + 0.03f, {0.6f, 0.8f}, Color::White()},
    };
    if (style == BikeStyle::Dirt) {
        // The fender rides high under the lower clamp, well clear of a muddy tyre, and a
        // number plate stands in front of the lamp.
        const Vec3 under = head - steerAxis * 0.2f + Vec3(0.0f, -0.02f, 0.08f);
        fairing.Box(under, Vec3(0.13f, 0.02f, 0.55f), Color::White(), Vec3(-6.0f, 0, 0));
        fairing.Box(lamp + Vec3(0.0f, 0.02f, 0.1f), Vec3(0.24f, 0.22f, 0.02f), settings.Accent,
                    Vec3(-20.0f, 0, 0));
    } else {
        const float sweepFrom = style == BikeStyle::Cruiser ? -75.0f : -55.0f;
        fairing.Lathe(glm::translate(Mat4(1.0f), frontAxle), fender, 14, sweepFrom, 75.0f);
    }
    if (style == BikeStyle::Standard) {
        // A small cowl around the lamp with a tinted screen above it.
        fairing.Ellipsoid(lamp + Vec3(0.0f, 0.03f, -0.01f), Vec3(0.14f, 0.13f, 0.085f),
                          Color::White());
        fairing.Box(lamp + Vec3(0.0f, 0.15f, -0.02f), Vec3(0.2f, 0.13f, 0.012f),
                    Color::FromHex(0x30343A), Vec3(-28.0f, 0, 0));
    }
    AddRenderer(*steer, "Fairing", fairing.Build(), Material::Create(settings.Paint));
    if (fairingScreen) {
        // A frame-mounted fairing carries its screen on the body, where it does not steer.
        Sketch screen(bikeToBody);
        const bool tall = style == BikeStyle::Police;
        const Vec3 base = P(0.0f, tall ? 1.18f : 1.10f, 0.0f) + Vec3(0.0f, 0.0f, head.z - 0.02f);
        screen.Box(base, Vec3(tall ? 0.42f : 0.26f, tall ? 0.34f : 0.16f, 0.014f),
                   Color::FromHex(0x2A3038), Vec3(tall ? -22.0f : -40.0f, 0, 0));
        AddRenderer(*body, "Screen", screen.Build(), Material::Create());
    }

    Sketch lens(bikeToSteer);
    lens.Tube(lamp + Vec3(0.0f, 0.0f, 0.06f), lamp + Vec3(0.0f, 0.0f, 0.085f), 0.082f,
              Color::White(), 20);
    AddRenderer(*steer, "Headlight", lens.Build(), Unlit(Color::FromHex(0xFFF4D6)));

    // Wheels on their axles.
    auto wheel = [&](const char* axleName, const char* wheelName, const Vec3& at, float halfWidth,
                     bool front, engine::Ref<Node>& axleRef, engine::Ref<Node>& wheelRef) {
        // The front axle hangs on the fork, so the front wheel steers with the handlebar and
        // rises with the body in a wheelie; its suspension then slides along the fork.
        Node* axle = scene.CreateNode(axleName, front ? steer : root);
        axle->SetPosition(root->TransformPoint(at));
        Node* spinning = scene.CreateNode(wheelName, axle);
        spinning->AddComponent<MeshRenderer>(BuildWheelMesh(r, halfWidth, front),
                                             Material::Create());
        axleRef = axle;
        wheelRef = spinning;
    };
    wheel("AxleFront", "WheelFront", frontAxle, 0.055f, true, model.AxleFront, model.WheelFront);
    wheel("AxleBack", "WheelBack", rearAxle, 0.075f, false, model.AxleBack, model.WheelBack);
    return model;
}

}  // namespace openmoto
