#pragma once
// Inside the animation system: the enabled animators and animations, stepped once per
// frame after the updates and frame routines.
namespace engine {
class Component;
}

namespace engine::anim_loop {
void add(Component* c);
void remove(Component* c);
}  // namespace engine::anim_loop
