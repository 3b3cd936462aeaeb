#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <memory>

namespace engine {
class AsyncOperation;
class Node;
}  // namespace engine

namespace openmoto {

/// The front scene's work: shows the agreement and play-time notice for kSeconds of real
/// time, then loads the game scene and removes itself once that has joined.
class StartNotice : public engine::Copyable<StartNotice> {
public:
    static constexpr float kSeconds = 3.0f;
    static constexpr const char* kTitle = "用户协议与健康游戏提示";
    static constexpr const char* kBody =
        "欢迎来到 OpenMoto！进入游戏即表示您同意本游戏的用户协议：游戏进度只保存在本机，"
        "不收集、不上传任何个人信息。\n\n"
        "健康游戏提示：合理安排游戏时间，每游玩一小时请起身休息片刻；"
        "未成年人请在家长陪同下游戏，每日游戏时间不宜过长。\n"
        "游戏中的驾驶行为请勿在现实中模仿，骑行请遵守交通规则、佩戴头盔。";

    /// Name of the scene loaded behind the notice.
    static constexpr const char* kNextScene = "Game";

    void Start() override;

private:
    engine::Routine Run();

    std::shared_ptr<engine::AsyncOperation> mLoad;
};

/// Builds the notice screen (a root of its own) under `parent`.
engine::Node* BuildStartNotice(engine::Node& parent);

}  // namespace openmoto
