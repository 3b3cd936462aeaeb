/*
 * Exercises the message popup, both by calling its click methods directly and by sending pointer
 * events through the toolkit. The popup has one window and one pair of stored callbacks, yes and
 * no, and the single-button form shares the yes slot. Showing a message overwrites texts and
 * buttons at once, and a click runs the matching callback and then closes the popup and clears
 * both slots. Most tests record the callbacks that ran in a journal and compare its order.
 */
#include "GameUiFixture.h"

#include "engine/ui/Label.h"
#include "game/ui/ButtonHandler.h"

#include <string>
#include <vector>

namespace openmoto::testing {
namespace {

using Journal = std::vector<std::string>;

class PopupTest : public GameUiTest {
protected:
    // Makes a callback that writes its label to the journal. The label is captured by copy because
    // the callback outlives this call, while the journal is reached through the fixture.
    MessagePopupManager::CallbackFunction Note(const std::string& what) {
        return [this, what] { journal.push_back(what); };
    }
    bool Shown(const engine::Ref<engine::Node>& node) const { return node->IsActiveSelf(); }

    Journal journal;
};

TEST_F(PopupTest, EachFormShowsItsButtonsAndCaptions) {
    struct Case {
        const char* name;
        std::function<void(MessagePopupManager&)> show;
        bool question;
        const char* first;   // ok or yes caption
        const char* second;  // no caption
    };
    // The form follows from the arguments' number and types, not from whether a callback is null:
    // a null no callback still gives a question with two buttons, and a null callback with one
    // caption still gives a notice.
    const std::vector<Case> cases = {
        {"title and body", [](auto& p) { p.ShowMessage("T", "B"); }, false, "确定", ""},
        {"with a callback", [](auto& p) { p.ShowMessage("T", "B", [] {}); }, false, "确定", ""},
        {"own caption", [](auto& p) { p.ShowMessage("T", "B", nullptr, "好的"); }, false, "好的",
         ""},
        {"question",
         [](auto& p) {
             p.ShowMessage(
                 "T", "B", [] {}, [] {});
         },
         true, "是的", "不"},
        {"question without no",
         [](auto& p) {
             p.ShowMessage(
                 "T", "B", [] {}, nullptr);
         },
         true, "是的", "不"},
        {"own captions", [](auto& p) { p.ShowMessage("T", "B", nullptr, nullptr, "Go", "Stay"); },
         true, "Go", "Stay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show(*popups);
        EXPECT_TRUE(popups->IsShown());
        EXPECT_EQ(popups->TitleLabel->GetText(), "T");
        EXPECT_EQ(popups->BodyLabel->GetText(), "B");
        EXPECT_EQ(Shown(popups->OkContainer), !c.question);
        EXPECT_EQ(Shown(popups->YesContainer), c.question);
        EXPECT_EQ(Shown(popups->NoContainer), c.question);
        if (c.question) {
            EXPECT_EQ(popups->YesLabel->GetText(), c.first);
            EXPECT_EQ(popups->NoLabel->GetText(), c.second);
        } else {
            EXPECT_EQ(popups->OkLabel->GetText(), c.first);
        }
        // Clearing the callbacks also hides the popup, so the next case starts from a closed one.
        popups->CleanupStoredFunctions();
        EXPECT_FALSE(popups->IsShown());
    }
}

TEST_F(PopupTest, EveryPopupBeeps) {
    // Silenced first, so that a beep heard afterwards can only come from this popup.
    sounds->StopSound(SoundManager::SoundList::NotificationBeep);
    popups->ShowMessage("T", "B");
    EXPECT_TRUE(Playing(SoundManager::SoundList::NotificationBeep));
}

TEST_F(PopupTest, TheSecondOfTwoPopupsInOneFrameReplacesTheFirst) {
    popups->ShowMessage("First", "1", Note("yes 1"), Note("no 1"));
    popups->ShowMessage("Second", "2", Note("yes 2"), Note("no 2"));
    Step();
    EXPECT_EQ(popups->TitleLabel->GetText(), "Second");
    EXPECT_EQ(popups->BodyLabel->GetText(), "2");
    // Only the second message's callback may run; the first one's pair was overwritten without
    // being called.
    popups->OnNoClick();
    EXPECT_EQ(journal, (Journal{"no 2"}));
    EXPECT_FALSE(popups->IsShown());
}

TEST_F(PopupTest, AConfirmAfterAQuestionKeepsTheOldNoCallbackUntilClosed) {
    popups->ShowMessage("Question", "?", Note("yes 1"), Note("no 1"));
    // A notice stores its callback in the yes slot and hides the no button, but leaves the no slot
    // as the question set it.
    popups->ShowMessage("Notice", "!", Note("ok 2"));
    EXPECT_FALSE(Shown(popups->NoContainer));
    ASSERT_TRUE(static_cast<bool>(popups->StoredNoFunction));
    // Called directly and not through OnNoClick, so the popup stays open and its slots stay filled
    // for the next step.
    popups->StoredNoFunction();
    EXPECT_EQ(journal, (Journal{"no 1"}));

    // The ok button's callback runs through the yes path, and closing then empties both slots, the
    // left-over one included.
    popups->OnYesClick();
    EXPECT_EQ(journal, (Journal{"no 1", "ok 2"}));
    EXPECT_FALSE(static_cast<bool>(popups->StoredYesFunction));
    EXPECT_FALSE(static_cast<bool>(popups->StoredNoFunction));
    EXPECT_FALSE(popups->IsShown());
}

TEST_F(PopupTest, AButtonWithoutACallbackOnlyCloses) {
    popups->ShowMessage("T", "B");
    popups->OnYesClick();
    EXPECT_FALSE(popups->IsShown());
    // A null callback is a valid argument: the no button closes the popup without calling
    // anything, and the yes callback must not run in its place.
    popups->ShowMessage("T", "B", Note("yes"), nullptr);
    popups->OnNoClick();
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(popups->IsShown());
}

TEST_F(PopupTest, APopupOpenedByACallbackIsHiddenAtOnce) {
    popups->ShowMessage("T", "B",
                        [this] { popups->ShowMessage("Inner", "opened by the callback"); });
    // The callback runs before the popup closes, so the closing that follows also takes away the
    // inner message. To show a follow-up message, a callback cannot simply open it here.
    popups->OnYesClick();
    EXPECT_FALSE(popups->IsShown());
    EXPECT_FALSE(static_cast<bool>(popups->StoredYesFunction));
}

TEST_F(PopupTest, ItsButtonsAnswerClicksAndNothingBelowItDoes) {
    Arrive(ScreenType::Menu);
    engine::Node* options = Screen(ScreenType::Menu)->Find("Options");
    ASSERT_NE(options, nullptr);

    popups->ShowMessage("T", "B", Note("yes"), Note("no"));
    Step();
    Click(*options);
    // Opening Options from the menu takes five frames, four for the request and one to close the
    // menu. The click's own two frames and these six are enough for a leaked click to show.
    Steps(6);
    EXPECT_FALSE(screens->IsScreenActive(ScreenType::Options)) << "the click went through";
    EXPECT_TRUE(popups->IsShown());

    Click(*popups->NoContainer.Get());
    // The journal is checked right after the click, whose press and release each run one frame.
    EXPECT_EQ(journal, (Journal{"no"}));
    EXPECT_FALSE(popups->IsShown());
    EXPECT_TRUE(Playing(SoundManager::SoundList::CancelSelect));

    popups->ShowMessage("T", "B", Note("ok"));
    Step();
    // The ok button has its own container but reaches the same yes slot, here with the confirm
    // sound.
    Click(*popups->OkContainer.Get());
    EXPECT_EQ(journal, (Journal{"no", "ok"}));
    EXPECT_TRUE(Playing(SoundManager::SoundList::ConfirmSelect));

    // Closed, it lets the menu's buttons work again.
    Click(*options);
    EXPECT_NE(FramesUntilTopmost(ScreenType::Options), -1);
}

TEST_F(PopupTest, ThePopupAndTheToastKeepTheirLayoutFromTheStart) {
    // Built on an active tree, so the anchors must have been applied by the builder itself.
    const auto* toast = ui.Toast->Find("Plate")->GetComponent<engine::ui::Widget>();
    EXPECT_FLOAT_EQ(toast->GetWidth(), 580.0f);
    EXPECT_FLOAT_EQ(toast->GetHeight(), 100.0f);
    popups->ShowMessage("T", "B");
    const auto* window = ui.Popup->Find("Window")->GetComponent<engine::ui::Widget>();
    EXPECT_FLOAT_EQ(window->GetWidth(), 780.0f);
    EXPECT_FLOAT_EQ(window->GetHeight(), 400.0f);
    // The veil covers the whole screen, corners included.
    const engine::ui::Widget* corner = toolkit.HitTest(engine::Vec2(2.0f, 718.0f));
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->GetNode().GetName(), "Veil");
}

}  // namespace
}  // namespace openmoto::testing
