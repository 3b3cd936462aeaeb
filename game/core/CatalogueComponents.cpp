/*
 * The first component to wake publishes its own manager through the static pointer and fills it
 * from the content folder; later ones leave it alone. Start and destruction compare that pointer
 * with their own manager, so only the publisher acts.
 */
#include "game/core/CatalogueComponents.h"

#include "engine/core/Scene.h"
#include "game/core/GameContext.h"
#include "game/core/GameManager.h"
#include "game/missions/MissionCatalogue.h"
#include "game/missions/MissionSpawns.h"

namespace openmoto {

void MissionManagerComponent::Awake() {
    if (MissionManager::Instance != nullptr) {
        return;
    }
    MissionManager::Instance = &Manager;
    // Tests build game scenes without a context and fill the catalogue themselves.
    if (const GameContext* context = GetScene().GetService<GameContext>()) {
        MissionCatalogue catalogue =
            MissionCatalogue::Load(context->ContentFolder / MissionCatalogue::kFileName);
        // The spawns are built from the catalogue before its modes are moved out on the next line.
        MissionSpawns = BuildMissionSpawns(GetScene(), GetNode(), catalogue);
        Manager.Modes = std::move(catalogue.Modes);
    }
}

void MissionManagerComponent::Start() {
    if (MissionManager::Instance == &Manager && GameManager::Instance != nullptr) {
        GameManager::Instance->SpawnPositions.MissionSpawns = MissionSpawns;
    }
}

void MissionManagerComponent::OnDestroy() {
    if (MissionManager::Instance == &Manager) {
        MissionManager::Instance = nullptr;
    }
}

}  // namespace openmoto
