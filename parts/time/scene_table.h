// SCENE_TABLE: the 32 scene slots of the TIME part and the scene object behind each.
//
//   slot   scene                  parameter applied by the scene's entry
//   0-14   scene_caption          caption number = slot
//   15     scene_vu_bars
//   16     scene_pulse_sweep
//   17     scene_dial             hand_accel 1
//   18     scene_globe
//   19-22  scene_portrait_pan     window and palette by slot
//   23     scene_portrait_fade
//   24     scene_zoom
//   25     scene_noise
//   26     scene_noise_fadeout
//   27-29  scene_dial             hand_accel 5, 15, 40
//   30     scene_idle
//   31     timepart_exit          (the part's own exit path, given to the table)
//
// The table owns one object per scene for one run of the part (each made by the factory its
// header declares, scene.h); slot 30's scene_idle is the table's own.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "parts/time/scene.h"

namespace parts::time {

// scene_idle: dispatch_cue in an endless loop; draws nothing.
class IdleScene : public Scene {
 public:
  [[noreturn]] void enter(SceneContext& ctx, int slot) override;
};

class SceneTable {
 public:
  // `caption` serves slots 0-14 and `exit` slot 31; both are the part's and outlive the table.
  SceneTable(Scene& caption, Scene& exit);

  // The scene of `slot` (0 to 31).
  Scene& scene(int slot) const { return *slots_.at(size_t(slot)); }

 private:
  void put(std::unique_ptr<Scene> scene, std::initializer_list<int> slots);

  std::vector<std::unique_ptr<Scene>> owned_;
  IdleScene idle_;
  std::array<Scene*, SCENE_SLOTS> slots_{};
};

}  // namespace parts::time
