/*
 * Registers a scene that is built wholly in code: first a foggy street, then an interface laid
 * over it. Registration stores only a builder; when the scene is loaded, the builder hangs its
 * nodes under the root it is given and finishes without pausing. From then on the fuel gauge moves
 * itself on each update, and the button answers pointer events. Both hold engine::Ref handles to
 * the parts they change and test the part before using it.
 */
#include "DemoScene.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLibrary.h"
#include "engine/log/Log.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkidStrip.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Tween.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/Widget.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace openmoto::demo {
namespace {

using engine::Color;
using engine::Node;
using engine::Scene;
using engine::Vec2;
using engine::Vec3;
using namespace engine::render;
using namespace engine::ui;

/// Turns its node about the vertical axis.
class Spin : public engine::Copyable<Spin> {
public:
    explicit Spin(float degreesPerSecond = 30.0f) : mSpeed(degreesPerSecond) {}
    void Update() override {
        GetNode().Rotate(Vec3(0.0f, mSpeed * GetTime().GetDeltaTime(), 0.0f));
    }

private:
    float mSpeed;
};

/// The demo button: grows while pressed, counts clicks on its label.
class PressAnimator : public engine::Copyable<PressAnimator>, public PointerHandler {
public:
    PressAnimator(TweenScale* tween, Label* label) : mTween(tween), mLabel(label) {}
    bool OnPress(bool pressed) override {
        if (TweenScale* t = mTween.Get()) {
            t->Play(pressed);
        }
        return true;
    }
    bool OnClick() override {
        ++mClicks;
        if (Label* l = mLabel.Get()) {
            l->SetText("[b]开始![/b] [FFFF00]" + std::to_string(mClicks) + "[-]");
        }
        return true;
    }

private:
    engine::Ref<TweenScale> mTween;
    engine::Ref<Label> mLabel;
    int mClicks = 0;
};

/// Drains and refills the fuel bar: its right edge sits at the fuel fraction of the
/// container, 5 units in from it.
class FuelGauge : public engine::Copyable<FuelGauge> {
public:
    FuelGauge(Widget* bar, Node* container) : mBar(bar), mContainer(container) {}
    void Update() override {
        mTime += GetTime().GetDeltaTime();
        // The cosine swings the fraction between 0.05 and 0.65, one round trip in about 7.9
        // seconds (2 pi / 0.8). On the 320-unit panel the right edge moves between 0.05 * 320 - 5
        // = 11 and 0.65 * 320 - 5 = 203; the left edge stays at 5, so the bar never shrinks to
        // nothing.
        const float fraction = 0.35f + 0.3f * std::cos(mTime * 0.8f);
        if (Widget* bar = mBar.Get()) {
            bar->SetAnchor(Widget::Side::Right, mContainer.Get(), fraction, -5.0f);
            bar->UpdateAnchors();
        }
    }

private:
    engine::Ref<Widget> mBar;
    engine::Ref<Node> mContainer;
    float mTime = 0.0f;
};

// `position` is the middle of the box's underside, not its centre: the node is lifted by half the
// height, so a box 6 high placed at y = 0 has its centre at y = 3. The renderer is returned so
// that callers can turn off shadows or reach the node.
MeshRenderer* AddBox(Scene& scene, Node* parent, const char* name, const Vec3& position,
                     const Vec3& size, const Color& color) {
    Node* node = scene.CreateNode(name, parent);
    node->SetLocalPosition(position + Vec3(0.0f, size.y * 0.5f, 0.0f));
    return node->AddComponent<MeshRenderer>(MeshBuilder::Box(size), Material::Create(color));
}

// Makes the whole bike one mesh that carries its own colours. The builder keeps the last colour
// until another is set, so the order of calls matters: the front wheel takes the dark colour of
// the rear one, and the handlebar the grey of the fork. Each transform starts from the identity,
// so parts are placed from the bike's origin.
std::shared_ptr<Mesh> BuildBike() {
    MeshBuilder b;
    const Color frame = Color::FromHex(0xD8262E);
    const Color dark = Color::FromHex(0x222326);
    // The wheels' centres are as high as their radius, 0.34, so the tyres touch y = 0 and the bike
    // can be placed at ground level.
    b.SetColor(dark).SetTransform(glm::translate(engine::Mat4(1.0f), Vec3(0, 0.34f, -0.7f)));
    b.AddWheel(0.34f, 0.16f);
    b.SetTransform(glm::translate(engine::Mat4(1.0f), Vec3(0, 0.34f, 0.72f)))
        .AddWheel(0.34f, 0.14f);
    b.SetColor(frame).SetTransform(glm::translate(engine::Mat4(1.0f), Vec3(0, 0.72f, 0.0f)));
    b.AddBox(Vec3(0.32f, 0.34f, 1.0f));
    b.SetColor(dark).SetTransform(glm::translate(engine::Mat4(1.0f), Vec3(0, 0.95f, -0.28f)));
    b.AddBox(Vec3(0.3f, 0.1f, 0.6f));
    // The rotation is applied before the translation, so the fork leans about its own middle by
    // 0.45 radians, about 26 degrees. Its upper end comes out near y = 1.05, z = 0.73, just under
    // the handlebar.
    b.SetColor(Color::FromHex(0x9A9CA3))
        .SetTransform(glm::rotate(glm::translate(engine::Mat4(1.0f), Vec3(0, 0.78f, 0.6f)), 0.45f,
                                  Vec3(1, 0, 0)));
    b.AddBox(Vec3(0.08f, 0.6f, 0.08f));
    b.SetTransform(glm::translate(engine::Mat4(1.0f), Vec3(0, 1.08f, 0.72f)))
        .AddBox(Vec3(0.7f, 0.05f, 0.05f));
    return b.Build();
}

void BuildWorld(Scene& scene, Node& root) {
    if (Renderer* renderer = scene.GetService<Renderer>()) {
        RenderSettings& s = renderer->GetSettings();
        s.fog = true;
        s.fogStart = 25.0f;
        s.fogEnd = 230.0f;
        s.fogColor = Color(0.72f, 0.78f, 0.86f);
        s.shadowDistance = 70.0f;
    }
    Node* cameraNode = scene.CreateNode("Main Camera", &root);
    cameraNode->SetTag("MainCamera");
    cameraNode->SetLocalPosition(Vec3(-4.2f, 2.4f, -3.2f));
    cameraNode->LookAt(Vec3(1.0f, 0.8f, 6.0f));
    Camera* camera = cameraNode->AddComponent<Camera>();
    camera->SetFieldOfView(55.0f);
    camera->SetFarClipPlane(600.0f);

    Node* sun = scene.CreateNode("Sun", &root);
    sun->SetLocalEulerAngles(Vec3(38.0f, -25.0f, 0.0f));
    sun->AddComponent<Light>()->SetShadowStrength(0.75f);

    Node* ground = scene.CreateNode("Ground", &root);
    ground->AddComponent<MeshRenderer>(
        MeshBuilder()
            .SetColor(Color::FromHex(0x6E8F4E))
            .AddTerrainGrid(600.0f, 600.0f, 60, 60,
                            [](float x, float z) {
                                // Flat up to 45 units from the road's middle, then rising with the
                                // square of the distance. At x = 145, d is 100 and the height is
                                // 0.0012 * 10000 = 12, times a wave along z between 0 and 2. The
                                // road, buildings and crates stand on the flat part, so they can
                                // use y = 0.
                                const float d = std::max(0.0f, std::abs(x) - 45.0f);
                                return 0.012f * d * d * 0.1f * (1.0f + std::sin(z * 0.02f));
                            })
            .Build(),
        Material::Create());

    // A straight road with a kerb, and a row of buildings on both sides fading into the fog.
    std::vector<Vec3> line;
    // 91 points, 5 units apart, from z = -150 to z = 300. They lie 0.02 above the ground so that
    // the two surfaces do not flicker through each other.
    for (int i = -30; i <= 60; ++i) {
        line.emplace_back(0.0f, 0.02f, static_cast<float>(i) * 5.0f);
    }
    Node* road = scene.CreateNode("Road", &root);
    road->AddComponent<MeshRenderer>(MeshBuilder().AddStrip(line, 9.0f).Build(),
                                     Material::Create(Color::FromHex(0x3B3D42)))
        ->SetCastShadows(false);
    // One mark for every third road point, so every 15 units. The boxes stand on y = 0 and are
    // 0.03 high, which leaves their tops 0.01 above the road.
    for (int i = -30; i <= 60; i += 3) {
        AddBox(scene, &root, "Lane mark", Vec3(0.0f, 0.0f, static_cast<float>(i) * 5.0f),
               Vec3(0.15f, 0.03f, 2.5f), Color::FromHex(0xE8E4D0))
            ->SetCastShadows(false);
    }
    const Color facades[] = {Color::FromHex(0xC9B79C), Color::FromHex(0x9FB4C7),
                             Color::FromHex(0xD9D4CC), Color::FromHex(0xB5837A),
                             Color::FromHex(0x8D9C8F)};
    for (int i = 0; i < 24; ++i) {
        for (float side : {-1.0f, 1.0f}) {
            // The remainders vary the skyline but give the same one on each run, with heights from
            // 6 to 23.6. For i = 1 the left building gets 7 % 9 = 7, so 21.4, and the right one 10
            // % 9 = 1, so 8.2.
            const float h = 6.0f + static_cast<float>((i * 7 + (side > 0 ? 3 : 0)) % 9) * 2.2f;
            const float w = 6.0f + static_cast<float>((i * 5) % 4);
            AddBox(scene, &root, "Building",
                   Vec3(side * (10.5f + w * 0.5f), 0.0f, static_cast<float>(i) * 11.0f - 10.0f),
                   Vec3(w, h, 8.5f), facades[(i + (side > 0 ? 2 : 0)) % 5]);
        }
    }
    for (int i = 0; i < 10; ++i) {
        Node* crate = &AddBox(scene, &root, "Crate",
                              Vec3(-6.0f + static_cast<float>(i % 3) * 1.3f, 0.0f,
                                   4.0f + static_cast<float>(i / 3) * 1.3f),
                              Vec3(1.0f), Color::FromHex(0xC08A3E))
                           ->GetNode();
        crate->SetLocalEulerAngles(Vec3(0.0f, static_cast<float>(i) * 17.0f, 0.0f));
    }
    Node* pillar = scene.CreateNode("Beacon", &root);
    pillar->SetLocalPosition(Vec3(-1.5f, 1.2f, 9.0f));
    pillar->AddComponent<MeshRenderer>(MeshBuilder::Cylinder(0.35f, 2.4f, 24),
                                       Material::Create(Color::FromHex(0xF2B632)));
    // The beacon's top is at 1.2 + 1.2 = 2.4, and the ball's underside at 3.0 - 0.6 = 2.4, so it
    // rests there.
    Node* ball = scene.CreateNode("Ball", &root);
    ball->SetLocalPosition(Vec3(-1.5f, 3.0f, 9.0f));
    ball->AddComponent<MeshRenderer>(MeshBuilder::Sphere(0.6f),
                                     Material::Create(Color::FromHex(0x3C8DDE)));

    Node* bike = scene.CreateNode("Bike", &root);
    bike->SetLocalPosition(Vec3(0.8f, 0.0f, 2.0f));
    bike->SetLocalEulerAngles(Vec3(0.0f, 62.0f, 0.0f));
    bike->AddComponent<MeshRenderer>(BuildBike(), Material::Create());

    // Smoke from the exhaust; a child emitter throws sparks, started together by Play.
    Node* exhaust = scene.CreateNode("Exhaust", bike);
    exhaust->SetLocalPosition(Vec3(0.18f, 0.45f, -0.95f));
    exhaust->SetLocalEulerAngles(Vec3(-60.0f, 0.0f, 0.0f));
    ParticleEmitter* smoke = exhaust->AddComponent<ParticleEmitter>();
    smoke->SetStartColor(Color(0.55f, 0.56f, 0.6f, 0.4f));
    smoke->SetRate(16.0f);
    smoke->startSpeed = 1.6f;
    smoke->gravityModifier = -0.05f;
    smoke->lifetime = 2.2f;
    smoke->startSize = 0.25f;
    smoke->endSize = 1.2f;
    Node* sparks = scene.CreateNode("Sparks", exhaust);
    ParticleEmitter* spark = sparks->AddComponent<ParticleEmitter>();
    spark->SetStartColor(Color(1.0f, 0.62f, 0.15f, 0.9f));
    spark->SetRate(40.0f);
    spark->startSpeed = 3.5f;
    spark->gravityModifier = 0.6f;
    spark->lifetime = 0.6f;
    spark->startSize = 0.09f;
    spark->endSize = 0.04f;
    // Played only now, when the sparks emitter exists and is set up, so that the call can reach it
    // too.
    smoke->Play(true);

    // The bike's skid mark: an S-curve behind it, fading in and out.
    Node* marks = scene.CreateNode("Skidmarks", &root);
    SkidStrip* strip = marks->AddComponent<SkidStrip>();
    int last = -1;
    // Each call returns the mark's index, which the next call takes as the one to join on to; the
    // first passes -1, having none before it. The strip runs from z = -12 up to the bike's z = 2,
    // and the intensity is 0 at both ends and 0.9 at i = 30.
    for (int i = 0; i <= 60; ++i) {
        const float t = static_cast<float>(i) / 60.0f;
        const Vec3 p(0.8f + 1.6f * std::sin(t * 6.0f), 0.02f, 2.0f - 14.0f * (1.0f - t));
        const float intensity = std::sin(t * 3.14159f) * 0.9f;
        last = strip->AddSkidMark(p, Vec3(0, 1, 0), intensity, last, 0.3f);
    }
    strip->RebuildMesh();
}

Label* AddLabel(Scene& scene, Node* parent, const char* name, const std::string& text, float size) {
    Node* node = scene.CreateNode(name, parent);
    Label* label = node->AddComponent<Label>();
    label->SetFontSize(size);
    label->SetText(text);
    return label;
}

void BuildInterface(Scene& scene, Node& root) {
    Node* uiNode = scene.CreateNode("UI Root", &root);
    uiNode->AddComponent<UiRoot>();

    // A marked-up Chinese message on a rounded panel, top left.
    Node* brief = scene.CreateNode("Brief", uiNode);
    Sprite* briefBack = brief->AddComponent<Sprite>("Panel", Sprite::Type::Sliced);
    briefBack->SetColor(Color(0.05f, 0.07f, 0.12f, 0.72f));
    briefBack->SetPivot(Vec2(0.0f, 1.0f));
    briefBack->SetSize(560.0f, 170.0f);
    // An anchor puts one side at a fraction of the target's size plus an offset. Left at 24 and
    // right at 584, both from the left edge, give a width of 560; top and bottom, 24 and 194 below
    // the upper edge, give a height of 170. These agree with SetSize, and must be changed with it.
    briefBack->SetAnchor(Widget::Side::Left, uiNode, 0.0f, 24.0f);
    briefBack->SetAnchor(Widget::Side::Top, uiNode, 1.0f, -24.0f);
    briefBack->SetAnchor(Widget::Side::Right, uiNode, 0.0f, 584.0f);
    briefBack->SetAnchor(Widget::Side::Bottom, uiNode, 1.0f, -194.0f);
    Label* message =
        AddLabel(scene, brief, "Message",
                 "[b][FF3B30]你跟丢了嫌疑人![-][/b]\n不要离得太远 [FFFF00][b]目标车辆[/b][-]! "
                 "骑车的距离: [FFFF00]12.34 英里[-]\n[b]速度:[/b] [7CFC00]88[-] 公里每小时  "
                 "[sup]Try earn more stars![/sup]",
                 26.0f);
    message->SetOverflow(Label::Overflow::ResizeHeight);
    message->SetPivot(Vec2(0.0f, 1.0f));
    message->SetWidth(520.0f);
    message->GetNode().SetLocalPosition(Vec3(20.0f, -18.0f, 0.0f));
    message->SetEffect(Label::Effect::Shadow);
    message->SetDepth(1);

    // The fuel bar, top right: the foreground's right edge follows the fuel left.
    Node* fuel = scene.CreateNode("Fuel", uiNode);
    Sprite* fuelBack = fuel->AddComponent<Sprite>("Panel", Sprite::Type::Sliced);
    fuelBack->SetColor(Color(0.05f, 0.07f, 0.12f, 0.72f));
    fuelBack->SetSize(320.0f, 44.0f);
    fuelBack->SetAnchor(Widget::Side::Right, uiNode, 1.0f, -24.0f);
    fuelBack->SetAnchor(Widget::Side::Left, uiNode, 1.0f, -344.0f);
    fuelBack->SetAnchor(Widget::Side::Top, uiNode, 1.0f, -24.0f);
    fuelBack->SetAnchor(Widget::Side::Bottom, uiNode, 1.0f, -68.0f);
    Node* fuelBar = scene.CreateNode("Fuel Bar", fuel);
    Sprite* bar = fuelBar->AddComponent<Sprite>("Panel", Sprite::Type::Sliced);
    bar->SetColor(Color::FromHex(0x3CCB5A));
    bar->SetDepth(1);
    bar->SetAnchor(Widget::Side::Left, fuel, 0.0f, 5.0f);
    // Only a starting value: FuelGauge sets this anchor again on each update.
    bar->SetAnchor(Widget::Side::Right, fuel, 0.6f, -5.0f);
    bar->SetAnchor(Widget::Side::Bottom, fuel, 0.0f, 5.0f);
    bar->SetAnchor(Widget::Side::Top, fuel, 1.0f, -5.0f);
    fuel->AddComponent<FuelGauge>(bar, fuel);
    Node* pump = scene.CreateNode("Pump", fuel);
    Sprite* pumpIcon = pump->AddComponent<Sprite>("Gas Station");
    pumpIcon->SetSize(34.0f, 34.0f);
    pumpIcon->SetDepth(2);
    pump->SetLocalPosition(Vec3(-180.0f, 0.0f, 0.0f));

    // The start button, bottom right: grows while held.
    Node* button = scene.CreateNode("Start Button", uiNode);
    Sprite* buttonSprite = button->AddComponent<Sprite>("Button", Sprite::Type::Sliced);
    buttonSprite->SetColor(Color::FromHex(0xFFB020));
    buttonSprite->SetSize(220.0f, 84.0f);
    buttonSprite->SetRaycastTarget(true);
    buttonSprite->SetAnchor(Widget::Side::Right, uiNode, 1.0f, -40.0f);
    buttonSprite->SetAnchor(Widget::Side::Left, uiNode, 1.0f, -260.0f);
    buttonSprite->SetAnchor(Widget::Side::Bottom, uiNode, 0.0f, 40.0f);
    buttonSprite->SetAnchor(Widget::Side::Top, uiNode, 0.0f, 124.0f);
    Label* buttonLabel = AddLabel(scene, button, "Caption", "[b]开始![/b]", 34.0f);
    buttonLabel->SetColor(Color::FromHex(0x2B1A00));
    buttonLabel->SetDepth(1);
    TweenScale* grow = button->AddComponent<TweenScale>();
    grow->from = Vec3(1.0f);
    grow->to = Vec3(1.12f);
    grow->duration = 0.12f;
    // Starts switched off so that the button does not swell by itself when the scene appears;
    // PressAnimator sets it going through Play.
    grow->SetEnabled(false);
    button->AddComponent<PressAnimator>(grow, buttonLabel);

    // Pages that scroll sideways and snap, with dots and a ring on the current page.
    Node* pagesArea = scene.CreateNode("Pages Area", uiNode);
    Widget* area = pagesArea->AddComponent<Widget>();
    area->SetAnchor(Widget::Side::Left, uiNode, 0.5f, -280.0f);
    area->SetAnchor(Widget::Side::Right, uiNode, 0.5f, 280.0f);
    area->SetAnchor(Widget::Side::Bottom, uiNode, 0.0f, 46.0f);
    area->SetAnchor(Widget::Side::Top, uiNode, 0.0f, 176.0f);
    // The anchors are worked out now because the clip region below reads the area's width and
    // height, which come to 560 by 130.
    area->UpdateAnchors();
    Node* scroll = scene.CreateNode("Scroll", pagesArea);
    Panel* scrollPanel = scroll->AddComponent<Panel>();
    scrollPanel->SetClipRegion(glm::vec4(0.0f, 0.0f, area->GetWidth(), area->GetHeight()));
    scrollPanel->SetDepth(1);
    scroll->AddComponent<ScrollView>();
    Node* container = scene.CreateNode("Pages", scroll);
    CenterOnChild* centring = container->AddComponent<CenterOnChild>();
    Node* dots = scene.CreateNode("Dots", uiNode);
    dots->SetLocalPosition(Vec3(0.0f, -360.0f + 24.0f, 0.0f));
    const char* titles[] = {"第 1 页: 收集", "第 2 页: 跟随", "第 3 页: 追逐", "第 4 页: 护送"};
    const Color tints[] = {Color::FromHex(0x2F80ED), Color::FromHex(0x27AE60),
                           Color::FromHex(0xEB5757), Color::FromHex(0x9B51E0)};
    Node* previous = nullptr;
    std::vector<Node*> dotNodes;
    for (int p = 0; p < 4; ++p) {
        Node* page = scene.CreateNode("Page " + std::to_string(p + 1), container);
        Sprite* back = page->AddComponent<Sprite>("Panel", Sprite::Type::Sliced);
        back->SetColor(tints[p].WithAlpha(0.85f));
        back->SetRaycastTarget(true);
        // The first page fills the area. Each later one is anchored from 1.0 to 2.0 of the width
        // of the page before it, which puts it one full page to the right: page 2 spans 560 to
        // 1120 from the left edge of page 1. Each page's anchors are updated before the next page
        // measures from it.
        if (previous == nullptr) {
            back->SetAnchors(pagesArea, 0.0f, 0.0f, 1.0f, 1.0f);
        } else {
            back->SetAnchors(previous, 1.0f, 0.0f, 2.0f, 1.0f);
        }
        back->UpdateAnchors();
        Label* title =
            AddLabel(scene, page, "Title",
                     std::string("[b]") + titles[p] + "[/b]\n[FFEE00]★ ★ ☆[-]  共 6 个任务", 30.0f);
        title->SetAlignment(TextAlignment::Center);
        title->SetDepth(1);
        previous = page;

        Node* dot = scene.CreateNode("Dot " + std::to_string(p + 1), dots);
        Sprite* dotSprite = dot->AddComponent<Sprite>("Dot");
        dotSprite->SetSize(14.0f, 14.0f);
        dot->SetLocalPosition(Vec3(static_cast<float>(p) * 25.0f - 37.5f, 0.0f, 0.0f));
        dotNodes.push_back(dot);
    }
    Node* ringNode = scene.CreateNode("Ring", dots);
    Sprite* ring = ringNode->AddComponent<Sprite>("Ring");
    ring->SetColor(Color::FromHex(0xFFEE00));
    ring->SetDepth(1);
    const engine::Ref<Sprite> ringRef(ring);
    // Finds the dot through the page's name, so the names given in the loop above must keep
    // counting from 1 in step with the dots. The list is captured by copy because the callback
    // outlives this function.
    centring->onCenter.push_back([ringRef, dotNodes](Node* page) {
        for (size_t i = 0; i < dotNodes.size(); ++i) {
            if (page->GetName() == "Page " + std::to_string(i + 1) && ringRef) {
                // The ring reaches 0.571 of a dot beyond it on each side: 14 * 2.142 makes it
                // about 30 units wide.
                ringRef->SetAnchors(dotNodes[i], -0.571f, -0.571f, 1.571f, 1.571f);
                ringRef->UpdateAnchors();
            }
        }
    });
    // A spring this strong makes the first centring land at once instead of sliding as the scene
    // opens; a normal strength is then set for later moves. Child 1 is the second page, as
    // children count from 0. The callback is already in place, so the ring can follow this move
    // too.
    centring->springStrength = 3.4e38f;
    centring->CenterOn(container->GetChild(1));
    centring->springStrength = 8.0f;

    // A star that glows on and off.
    Node* star = scene.CreateNode("Star", uiNode);
    Sprite* starSprite = star->AddComponent<Sprite>("Star");
    starSprite->SetSize(56.0f, 56.0f);
    star->SetLocalPosition(Vec3(0.0f, 300.0f, 0.0f));
    TweenColor* glow = star->AddComponent<TweenColor>();
    glow->from = Color(0.35f, 0.35f, 0.35f, 0.9f);
    glow->to = Color::FromHex(0xFFD200);
    glow->duration = 0.8f;
    // Runs forth and back, 0.8 seconds each way, so one full glow takes 1.6 seconds.
    glow->style = Tween::Style::PingPong;
}

}  // namespace

// The lambda runs when the scene is loaded, not here. It has nothing to wait for; the co_return is
// what makes it a coroutine, as its Routine return type expects.
void RegisterDemoScene(engine::SceneLibrary& library) {
    library.Register("Demo", [](engine::SceneBuild& build) -> engine::Routine {
        Scene& scene = build.GetScene();
        BuildWorld(scene, build.Root());
        BuildInterface(scene, build.Root());
        engine::log::Info("Demo scene ready");
        co_return;
    });
}

}  // namespace openmoto::demo
