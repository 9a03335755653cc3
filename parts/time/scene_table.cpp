/*
 * Fills the slots with plain pointers: caption and exit are borrowed from the caller, idle is a
 * member, and put leaves the rest in owned_, which keeps them alive.
 */
#include "parts/time/scene_table.h"

#include "parts/time/scene_dial.h"
#include "parts/time/scene_globe.h"
#include "parts/time/scene_noise.h"
#include "parts/time/scene_portrait.h"
#include "parts/time/scene_pulse.h"
#include "parts/time/scene_vu_bars.h"
#include "parts/time/scene_zoom.h"

namespace parts::time {

namespace {
constexpr int CAPTION_SLOTS = 15;  // slots 0-14: caption number = slot
}  // namespace

void IdleScene::enter(SceneContext& ctx, int) { ctx.idle(); }

SceneTable::SceneTable(Scene& caption, Scene& exit) {
  for (int slot = 0; slot < CAPTION_SLOTS; ++slot) slots_[size_t(slot)] = &caption;
  put(make_vu_scene(), {15});
  put(make_pulse_scene(), {16});
  // One object serves all four slots, so any state it keeps carries over between them.
  put(make_dial_scene(), {17, 27, 28, 29});
  put(make_globe_scene(), {18});
  put(make_portrait_scene(), {19, 20, 21, 22, 23});
  put(make_zoom_scene(), {24});
  put(make_noise_scene(), {25, 26});
  slots_[SLOT_IDLE] = &idle_;
  slots_[SLOT_EXIT] = &exit;
}

void SceneTable::put(std::unique_ptr<Scene> scene, std::initializer_list<int> slots) {
  // Taken before the move below empties scene; growth of owned_ moves only the unique_ptrs, so
  // these addresses hold.
  for (int slot : slots) slots_[size_t(slot)] = scene.get();
  owned_.push_back(std::move(scene));
}

}  // namespace parts::time
