#pragma once

namespace openmoto {

struct GameUi;

/// The level flow's buttons that the screens do not carry yet: choosing the controls, pause
/// and resume, back to the menu, level select and the two free rides. Each is added only
/// where its screen has no button with that action, has no picture and takes no pointer:
/// scripts press it by its action until the screens bring their own.
void AddMissingLevelFlowButtons(const GameUi& ui);

}  // namespace openmoto
