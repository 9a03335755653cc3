#include "host/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "util/png_io/png_io.h"

namespace host {

namespace {

// The label font: our own 3x5 glyphs, one string per row, '#' set. Each character advances
// GLYPH_ADVANCE pixels.
constexpr int GLYPH_WIDTH = 3;
constexpr int GLYPH_HEIGHT = 5;
constexpr int GLYPH_ADVANCE = 4;
constexpr int LABEL_TOP_GAP = 2;  // pixels between a thumbnail and its label
// From one row of cells to the next: a thumbnail, its label and the padding under them.
constexpr int CELL_ROW_PITCH = ContactSheet::THUMB_HEIGHT + ContactSheet::LABEL_HEIGHT + ContactSheet::PADDING;

struct Glyph {
  char c;
  const char* rows[GLYPH_HEIGHT];
};
constexpr Glyph GLYPHS[] = {
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"###", "..#", "###", "#..", "###"}}, {'3', {"###", "..#", ".##", "..#", "###"}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "###", "..#", "###"}},
    {'6', {"###", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "###"}},
    {'.', {"...", "...", "...", "...", ".#."}}, {'s', {"...", ".##", ".#.", "..#", ".##"}},
};

const Glyph* glyph_of(char c) {
  for (const Glyph& g : GLYPHS)
    if (g.c == c) return &g;
  return nullptr;  // blank (space, or anything the font lacks)
}

// Row `glyph_row` (0 at the top) of `text` in the label font, its first glyph's left edge at
// x, into a row of `width` pixels.
void draw_label_row(uint32_t* row, int width, int x, int glyph_row, const std::string& text, uint32_t colour) {
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph* g = glyph_of(text[i]);
    if (!g) continue;
    for (int col = 0; col < GLYPH_WIDTH; ++col) {
      const int px = x + int(i) * GLYPH_ADVANCE + col;
      if (g->rows[glyph_row][col] == '#' && px >= 0 && px < width) row[px] = colour;
    }
  }
}

}  // namespace

void draw_label_text(Image& target, int x, int y, const std::string& text, uint32_t colour) {
  for (int row = 0; row < GLYPH_HEIGHT; ++row)
    if (y + row >= 0 && y + row < target.height)
      draw_label_row(&target.at(0, y + row), target.width, x, row, text, colour);
}

int ContactSheet::Layout::thumb_x(size_t index) const {
  return PADDING + int(index % size_t(columns)) * (THUMB_WIDTH + PADDING);
}

int ContactSheet::Layout::thumb_y(size_t index) const {
  return PADDING + int(index / size_t(columns)) * CELL_ROW_PITCH;
}

ContactSheet::Layout ContactSheet::layout(size_t count) {
  Layout l;
  l.columns = int(std::clamp<size_t>(count, 1, MAX_COLUMNS));
  l.rows = int((std::max<size_t>(count, 1) + size_t(l.columns) - 1) / size_t(l.columns));
  l.width = PADDING + l.columns * (THUMB_WIDTH + PADDING);
  l.height = PADDING + l.rows * CELL_ROW_PITCH;
  return l;
}

ContactSheet::ContactSheet(std::optional<uint64_t> every, std::set<uint64_t> frames)
    : every_(every), asked_every_(every.value_or(0)), listed_(std::move(frames)) {}

std::optional<uint64_t> ContactSheet::thumbnails_needed(std::optional<uint64_t> every, const std::set<uint64_t>& frames,
                                                        std::optional<double> seconds) {
  if (!frames.empty()) return frames.size();
  if (!every || !seconds) return std::nullopt;
  // Frame numbers 0 to the last one the run can reach; the multiples of N among them.
  const double last_frame = std::ceil(*seconds * MAX_FRAMES_PER_SECOND);
  if (last_frame >= double(UINT64_MAX)) return UINT64_MAX;
  return uint64_t(last_frame) / *every + 1;
}

bool ContactSheet::wants(uint64_t frame_number) const {
  if (!listed_.empty()) return listed_.count(frame_number) != 0;
  if (every_) return frame_number % *every_ == 0;
  return frame_number % stride_ == 0;
}

void ContactSheet::add(const pc::Frame& frame) {
  if (!wants(frame.number)) return;
  // Every frame is scaled when it comes, into the buffer of a thumbnail dropped earlier when
  // there is one: a thumbnail is a fourteenth of a frame, so holding only thumbnails keeps the
  // sheet's memory small (and is touched once), and a frame is read only while it is fresh.
  Image picture;
  if (!spare_.empty()) {
    picture = std::move(spare_.back());
    spare_.pop_back();
  }
  if (frame.width <= 0 || frame.height <= 0 || frame.rgb.size() != size_t(frame.width) * size_t(frame.height)) {
    picture.width = THUMB_WIDTH;
    picture.height = THUMB_HEIGHT;
    picture.rgb.assign(size_t(THUMB_WIDTH) * size_t(THUMB_HEIGHT), 0);
  } else {
    if (!scaler_ || scaler_->source_width() != frame.width || scaler_->source_height() != frame.height)
      scaler_.emplace(frame.width, frame.height, THUMB_WIDTH, THUMB_HEIGHT);
    scaler_->scale(frame.rgb.data(), picture);
  }
  cells_.push_back({frame.number, frame.time, std::move(picture)});
  if (!listed_.empty()) return;  // its size was checked before the run
  const size_t limit = every_ ? MAX_THUMBNAILS : DEFAULT_MAX_THUMBNAILS;
  uint64_t& spacing = every_ ? *every_ : stride_;
  while (cells_.size() > limit) {
    spacing *= 2;
    std::erase_if(cells_, [&](Cell& c) {
      if (c.number % spacing == 0) return false;
      spare_.push_back(std::move(c.picture));
      return true;
    });
  }
}

std::vector<uint64_t> ContactSheet::frame_numbers() const {
  std::vector<uint64_t> numbers;
  for (const Cell& c : cells_) numbers.push_back(c.number);
  return numbers;
}

std::string ContactSheet::label(uint64_t frame_number, pc::Picoseconds time) {
  constexpr pc::Picoseconds PS_PER_CENTISECOND = pc::PS_PER_MS * 10;
  // Integer division cuts the time down and does not round it, so a label is not ahead of its
  // frame.
  const pc::Picoseconds centiseconds = time / PS_PER_CENTISECOND;
  char text[64];
  std::snprintf(text, sizeof text, "%llu %lld.%02llds", static_cast<unsigned long long>(frame_number),
                static_cast<long long>(centiseconds / 100), static_cast<long long>(centiseconds % 100));
  return text;
}

void ContactSheet::draw_row(int y, uint32_t* row) const {
  const Layout l = layout(cells_.size());
  std::fill(row, row + l.width, BACKGROUND);
  if (y < PADDING || y >= l.height) return;
  const size_t cell_row = size_t((y - PADDING) / CELL_ROW_PITCH);
  const int in_cell = (y - PADDING) % CELL_ROW_PITCH;
  const int label_row = in_cell - THUMB_HEIGHT - LABEL_TOP_GAP;
  for (size_t i = cell_row * size_t(l.columns); i < std::min(cells_.size(), (cell_row + 1) * size_t(l.columns)); ++i) {
    const Cell& cell = cells_[i];
    const int x = l.thumb_x(i);
    if (in_cell < THUMB_HEIGHT && in_cell < cell.picture.height) {
      const int n = std::min(cell.picture.width, l.width - x);
      std::copy_n(cell.picture.rgb.data() + size_t(in_cell) * size_t(cell.picture.width), n, row + x);
    } else if (label_row >= 0 && label_row < GLYPH_HEIGHT) {
      draw_label_row(row, l.width, x, label_row, label(cell.number, cell.time), LABEL_COLOUR);
    }
  }
}

Image ContactSheet::render() const {
  const Layout l = layout(cells_.size());
  Image sheet(l.width, l.height);
  for (int y = 0; y < l.height; ++y) draw_row(y, &sheet.at(0, y));
  return sheet;
}

void ContactSheet::write(const std::filesystem::path& file) const {
  const Layout l = layout(cells_.size());
  std::vector<uint32_t> row(size_t(l.width));
  png_io::write_xrgb_rows(file, l.width, l.height, [&](int y) {
    draw_row(y, row.data());
    return row.data();
  });
}

}  // namespace host
