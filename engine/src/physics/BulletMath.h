#pragma once

#include "engine/math/Types.h"

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

// Conversions between the engine's GLM types and Bullet's. Both read the same numbers: the
// world is left-handed only in how the engine names its axes.
namespace engine::physics::detail {

inline btVector3 ToBt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}

inline Vec3 FromBt(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}

inline btQuaternion ToBt(const Quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}

inline Quat FromBt(const btQuaternion& q) {
    return MakeQuat(q.x(), q.y(), q.z(), q.w());
}

inline btTransform MakeTransform(const Vec3& position, const Quat& rotation) {
    return btTransform(ToBt(rotation), ToBt(position));
}

}  // namespace engine::physics::detail
