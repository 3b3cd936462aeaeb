/*
 * Clicks the graphics button on the options screen and checks that the renderer, the preference
 * store and the caption all move to the same tier. It then applies the stored tier to a renderer
 * that was set to another one, as a new game would.
 */
#include "GameUiFixture.h"

#include "engine/render/Renderer.h"
#include "game/core/GameConfig.h"
#include "game/core/GameContext.h"
#include "game/platform/OpenUrl.h"
#include "game/ui/GraphicsTierButton.h"

namespace openmoto::testing {
namespace {

using engine::render::GraphicsTier;

class GraphicsTierButtonTest : public GameUiTest {
protected:
    // The members below are already built when this body runs, and the destructor's body runs
    // before they are destroyed, so the scene never holds a pointer to a dead context.
    GraphicsTierButtonTest() { scene.SetService<GameContext>(&context); }
    ~GraphicsTierButtonTest() override { scene.SetService<GameContext>(nullptr); }

    std::string Caption() const {
        return Screen(ScreenType::Options)
            ->Find("Graphics/Caption")
            ->GetComponent<engine::ui::Label>()
            ->GetText();
    }

    engine::render::Renderer renderer{scene};
    UrlOpener links{UrlOpener::Mode::Record};
    GameContext context{store, "", GameConfig{}, links};
};

TEST_F(GraphicsTierButtonTest, EachClickTakesTheNextTierAndRemembersIt) {
    Arrive(ScreenType::Options);
    EXPECT_EQ(Caption(), GraphicsTierButton::CaptionFor(GraphicsTier::High));
    engine::Node& button = *Screen(ScreenType::Options)->Find("Graphics");
    Click(button);
    EXPECT_EQ(renderer.GetGraphicsTier(), GraphicsTier::Low);  // from the top it wraps round
    EXPECT_EQ(engine::render::LoadGraphicsTier(store), GraphicsTier::Low);
    EXPECT_EQ(Caption(), GraphicsTierButton::CaptionFor(GraphicsTier::Low));
    // Low is followed by Medium, so two clicks from High leave Medium both in use and in the
    // store.
    Click(button);
    EXPECT_EQ(renderer.GetGraphicsTier(), GraphicsTier::Medium);

    // The next game starts on the remembered tier.
    renderer.SetGraphicsTier(GraphicsTier::High);
    ApplyRememberedGraphicsTier(scene);
    EXPECT_EQ(renderer.GetGraphicsTier(), GraphicsTier::Medium);
}

}  // namespace
}  // namespace openmoto::testing
