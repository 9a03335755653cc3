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
// Size: at most MAX_THUMBNAILS thumbnails (about 40 MB of them; the sheet itself is drawn row
// by row into its file). Each frame taken is scaled to its thumbnail at once; the frames are
// not held. A --frames list or an --every N over a --seconds run that could take more
// is refused before the run (`thumbnails_needed`); an --every N run of a length not known
// beforehand that reaches the limit keeps going with every 2Nth frame (the others dropped, the
// spacing doubled, as often as needed) and says so (`spacing_widened`).
//
// Layout: thumbnails of THUMB_WIDTH x THUMB_HEIGHT (4:3) in rows of at most MAX_COLUMNS, left to
// right, top to bottom in frame order; each cell has its label under the picture; PADDING pixels
// of background around and between cells.
#pragma once

#include <cstdint>
#include <filesystem>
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
  static constexpr size_t MAX_THUMBNAILS = 512;
  // The highest frame rate of the VGA's modes (25.175 MHz / (800 x 449 dots)), for the count
  // a run of a given length can reach.
  static constexpr double MAX_FRAMES_PER_SECOND = 25175000.0 / (800 * 449);

  // The most thumbnails the options can ask for (--frames: the list; --every N over S seconds:
  // the multiples of N among the frames S seconds can hold), or nullopt when that is not known
  // before the run (no list, no --seconds) or the sheet spreads its own (no --every).
  static std::optional<uint64_t> thumbnails_needed(std::optional<uint64_t> every, const std::set<uint64_t>& frames,
                                                   std::optional<double> seconds);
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
  // With --every N: the spacing the sheet ended with, 0 when it stayed N.
  uint64_t spacing_widened() const { return every_ && *every_ != asked_every_ ? *every_ : 0; }
  std::vector<uint64_t> frame_numbers() const;

  // The sheet as a picture; one row of it (Layout's width) into `row`; the sheet as a PNG file,
  // drawn row by row as it is written (throws std::runtime_error as png_io does).
  Image render() const;
  void draw_row(int y, uint32_t* row) const;
  void write(const std::filesystem::path& file) const;

  // The label drawn under a frame's thumbnail.
  static std::string label(uint64_t frame_number, pc::Picoseconds time);

 private:
  struct Cell {
    uint64_t number;
    pc::Picoseconds time;
    Image picture;  // the thumbnail
  };

  std::optional<uint64_t> every_;
  uint64_t asked_every_ = 0;
  std::set<uint64_t> listed_;
  uint64_t stride_ = 1;  // default spread: current spacing
  std::vector<Cell> cells_;
  std::vector<Image> spare_;  // buffers of thumbnails dropped, for the next ones
  std::optional<AreaScaler> scaler_;  // for the size of the frames, remade when it changes
};

// Draws `text` (digits, '.', 's', ' ') in the label font with its top-left corner at (x, y).
void draw_label_text(Image& target, int x, int y, const std::string& text, uint32_t colour);

}  // namespace host
