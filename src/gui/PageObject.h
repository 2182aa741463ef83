// The base of every object a page scene holds is the engine's SceneObject (visible flag,
// type code, name), so 2D scenes hold sprites and 3D scenes hold 3D objects through one
// interface. Scenes own their objects and find them by exact name. This header only
// names the type; code that uses its members includes engine3d/SceneObject.h (Scene.h
// and Sprite.h do), so page headers can name objects without pulling the engine in.
#pragma once

#include <cstddef>

class SceneObject;
using PageObject = SceneObject;

constexpr int kPageObjectSprite = 1;  // type code of a Sprite (3D types start at 2)
constexpr size_t kMaxObjectName = 64;
