// A contact sheet: one PNG with a grid of thumbnails of a run's frames, each labelled with its
// frame number and virtual time ("1234 17.61s").
//
// Which frames: those listed (--frames), or every Nth (--every N: frame numbers that are
// multiples of N), or by default an even spread over the whole run, found without knowing the
// run's length: every frame is taken at first, and whenever more than DEFAULT_MAX_THUMBNAILS are
// held, every other one is dropped and the spacing doubles. So a run of any length ends with
// between half and all of DEFAULT_MAX_THUMBNAILS thumbnails, at frame numbers that are
// multiples of a power of two.
//
// Layout: thumbnails of THUMB_WIDTH x THUMB_HEIGHT (4:3) in rows of at most MAX_COLUMNS, left to
// right, top to bottom in frame order; each cell has its label under the picture; PADDING pixels
// of background around and between cells.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/image.h"
#include "pc/frame.h"

namespace host {

class ContactSheet {
 public:
  static constexpr int THUMB_WIDTH = 160;
  static constexpr int THUMB_HEIGHT = 120;
  static constexpr int MAX_COLUMNS = 8;
  static constexpr int PADDING = 4;
  static constexpr int LABEL_HEIGHT = 9;  // one line of the label font and its spacing
  static constexpr size_t DEFAULT_MAX_THUMBNAILS = 48;
  static constexpr uint32_t BACKGROUND = 0x202020;
  static constexpr uint32_t LABEL_COLOUR = 0xE0E0E0;

  struct Layout {
    int columns = 0;
    int rows = 0;
    int width = 0;
    int height = 0;
    // Top-left corner of cell `index`'s thumbnail; its label starts under it.
    int thumb_x(size_t index) const;
    int thumb_y(size_t index) const;
  };
  static Layout layout(size_t count);

  // `every` and `frames` as the options give them (at most one of the two).
  ContactSheet(std::optional<uint64_t> every, std::set<uint64_t> frames);

  // Whether a frame with this number would be kept now (so callers skip scaling the others).
  bool wants(uint64_t frame_number) const;
  void add(const pc::Frame& frame);
  size_t count() const { return cells_.size(); }
  std::vector<uint64_t> frame_numbers() const;

  Image render() const;

  // The label drawn under a frame's thumbnail.
  static std::string label(uint64_t frame_number, pc::Picoseconds time);

 private:
  struct Cell {
    uint64_t number;
    pc::Picoseconds time;
    Image thumb;
  };
  std::optional<uint64_t> every_;
  std::set<uint64_t> listed_;
  uint64_t stride_ = 1;  // default spread: current spacing
  std::vector<Cell> cells_;
};

// Draws `text` (digits, '.', 's', ' ') in the label font with its top-left corner at (x, y).
void draw_label_text(Image& target, int x, int y, const std::string& text, uint32_t colour);

}  // namespace host
