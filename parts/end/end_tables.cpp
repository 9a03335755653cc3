/*
 * Builds three 256-entry periodic tables and hands them out by reference. Two are a floored cosine
 * with listed entries moved by one; the third is read from embedded bytes. Each accessor builds
 * its table on the first call and keeps it, so callers need no set-up order.
 */
#include "parts/end/end_tables.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>

#include "embedded/end_sine_x.h"

namespace parts::end {

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr uint16_t COSINE_Z_MAX = 255;

// Entry 48 of cosine_z: 128 + 128 * cos(67.5 degrees) = 176.98, floored to 176, then raised to 177
// through one_more.
PeriodicTable from_rule(double centre, double amplitude, std::initializer_list<int> one_more,
                        std::initializer_list<int> one_less) {
  PeriodicTable t{};
  for (int k = 0; k < PERIODIC_ENTRIES; ++k)
    t[size_t(k)] = uint16_t(std::floor(centre + amplitude * std::cos(TWO_PI * k / PERIODIC_ENTRIES)));
  for (int k : one_more) ++t[size_t(k)];
  for (int k : one_less) --t[size_t(k)];
  return t;
}

// The cap touches entry 0 alone and keeps window_y at most 19: 255 >> 4 is 15, but 256 >> 4 is 16.
PeriodicTable make_cosine_z() {
  PeriodicTable t = from_rule(128.0, 128.0, {48, 56, 73, 74, 79, 85, 88, 111},
                              {155, 156, 157, 158, 162, 170, 175, 176, 184, 185, 186, 193, 194, 201,
                               202, 203, 204, 205, 206, 207, 213, 216, 218, 220, 233, 239, 251});
  // k = 0 gives 256 by the rule; the table is a byte range.
  for (uint16_t& v : t)
    if (v > COSINE_Z_MAX) v = COSINE_Z_MAX;
  return t;
}

PeriodicTable make_cosine_y() {
  return from_rule(90.0, 90.0, {69, 75, 88, 95, 105},
                   {143, 155, 182, 188, 193, 197, 198, 203, 204, 215, 216, 220, 223, 227, 233, 250});
}

PeriodicTable make_sine_x() {
  // Checked first, as the loop reads 512 bytes, low byte of each word first.
  if (end_sine_x_size != 2 * PERIODIC_ENTRIES) throw std::logic_error("end_sine_x: 256 words expected");
  PeriodicTable t{};
  for (size_t k = 0; k < t.size(); ++k) t[k] = uint16_t(end_sine_x[2 * k] | (end_sine_x[2 * k + 1] << 8));
  return t;
}

}  // namespace

const PeriodicTable& cosine_z() {
  static const PeriodicTable table = make_cosine_z();
  return table;
}

const PeriodicTable& cosine_y() {
  static const PeriodicTable table = make_cosine_y();
  return table;
}

const PeriodicTable& sine_x() {
  static const PeriodicTable table = make_sine_x();
  return table;
}

}  // namespace parts::end
