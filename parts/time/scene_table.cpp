#include "parts/time/scene_table.h"

// Each scene's header declares its factory; a scene whose files are not written yet is simply
// absent, and its slots run scene_idle.
#if __has_include("parts/time/scene_vu_bars.h")
#include "parts/time/scene_vu_bars.h"
#define TIME_HAS_VU_SCENE 1
#elif __has_include("parts/time/scene_vu.h")
#include "parts/time/scene_vu.h"
#define TIME_HAS_VU_SCENE 1
#endif
#if __has_include("parts/time/scene_pulse.h")
#include "parts/time/scene_pulse.h"
#define TIME_HAS_PULSE_SCENE 1
#endif
#if __has_include("parts/time/scene_dial.h")
#include "parts/time/scene_dial.h"
#define TIME_HAS_DIAL_SCENE 1
#endif
#if __has_include("parts/time/scene_globe.h")
#include "parts/time/scene_globe.h"
#define TIME_HAS_GLOBE_SCENE 1
#endif
#if __has_include("parts/time/scene_portrait.h")
#include "parts/time/scene_portrait.h"
#define TIME_HAS_PORTRAIT_SCENE 1
#endif
#if __has_include("parts/time/scene_zoom.h")
#include "parts/time/scene_zoom.h"
#define TIME_HAS_ZOOM_SCENE 1
#endif
#if __has_include("parts/time/scene_noise.h")
#include "parts/time/scene_noise.h"
#define TIME_HAS_NOISE_SCENE 1
#endif

namespace parts::time {

namespace {
constexpr int CAPTION_SLOTS = 15;  // slots 0-14: caption number = slot
}  // namespace

void IdleScene::enter(SceneContext& ctx, int) { ctx.idle(); }

SceneTable::SceneTable(Scene& caption, Scene& exit) {
  slots_.fill(&idle_);
  for (int slot = 0; slot < CAPTION_SLOTS; ++slot) {
    slots_[size_t(slot)] = &caption;
    own_[size_t(slot)] = true;
  }
#ifdef TIME_HAS_VU_SCENE
  put(make_vu_scene(), {15});
#endif
#ifdef TIME_HAS_PULSE_SCENE
  put(make_pulse_scene(), {16});
#endif
#ifdef TIME_HAS_DIAL_SCENE
  put(make_dial_scene(), {17, 27, 28, 29});
#endif
#ifdef TIME_HAS_GLOBE_SCENE
  put(make_globe_scene(), {18});
#endif
#ifdef TIME_HAS_PORTRAIT_SCENE
  put(make_portrait_scene(), {19, 20, 21, 22, 23});
#endif
#ifdef TIME_HAS_ZOOM_SCENE
  put(make_zoom_scene(), {24});
#endif
#ifdef TIME_HAS_NOISE_SCENE
  put(make_noise_scene(), {25, 26});
#endif
  own_[SLOT_IDLE] = true;
  slots_[SLOT_EXIT] = &exit;
  own_[SLOT_EXIT] = true;
}

void SceneTable::put(std::unique_ptr<Scene> scene, std::initializer_list<int> slots) {
  for (int slot : slots) {
    slots_[size_t(slot)] = scene.get();
    own_[size_t(slot)] = true;
  }
  owned_.push_back(std::move(scene));
}

}  // namespace parts::time
