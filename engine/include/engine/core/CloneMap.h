#pragma once

#include "engine/core/Component.h"

#include <unordered_map>

namespace engine {

class Node;

/// Originals to copies for one copied subtree. References that point inside the subtree
/// map to the copy; references to anything outside it stay as they are.
class CloneMap {
public:
    void Add(const Node* original, Node* copy) { mNodes[original] = copy; }
    void Add(const Component* original, Component* copy) { mComponents[original] = copy; }

    Node* Remap(Node* original) const {
        auto it = mNodes.find(original);
        return it == mNodes.end() ? original : it->second;
    }
    template <class T>
    requires std::is_base_of_v<Component, T> T* Remap(T* original) const {
        auto it = mComponents.find(original);
        return it == mComponents.end() ? original : static_cast<T*>(it->second);
    }

private:
    std::unordered_map<const Node*, Node*> mNodes;
    std::unordered_map<const Component*, Component*> mComponents;
};

}  // namespace engine
