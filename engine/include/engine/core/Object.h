#pragma once

#include <memory>

namespace engine {

/// Shared liveness flag of one node or component. Refs hold it so that they can
/// tell a destroyed object from a live one without touching freed memory.
struct ObjectToken {
    bool alive = true;
};

/// Base of everything the scene owns and hands out references to.
class Object {
public:
    Object() : mToken(std::make_shared<ObjectToken>()) {}
    Object(const Object&) : mToken(std::make_shared<ObjectToken>()) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() { mToken->alive = false; }

    /// False once the object has been destroyed (at the end of the frame of a Destroy call).
    bool IsAlive() const { return mToken->alive; }

protected:
    void MarkDestroyed() { mToken->alive = false; }

private:
    template <class T>
    friend class Ref;
    std::shared_ptr<ObjectToken> mToken;
};

/// A reference to a node or component that reads as null once its target is destroyed.
/// Use it for anything kept longer than a frame (a mission's target vehicle, a traffic car).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : mObject(object), mToken(object ? object->mToken : nullptr) {}

    T* Get() const { return mToken && mToken->alive ? mObject : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }

private:
    T* mObject = nullptr;
    std::shared_ptr<const ObjectToken> mToken;
};

}  // namespace engine
