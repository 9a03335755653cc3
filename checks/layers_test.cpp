// The layer graph of docs/layers.md holds: every `#include "..."` of the source tree is one that
// the page's table allows for the folder of the including file (test code and benchmarks
// excepted). The rule is read from the page, so the page and the test cannot disagree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path ROOT = SOURCE_DIR;
const fs::path LAYERS_PAGE = ROOT / "docs" / "layers.md";

constexpr const char* SAME_PART = "<part>";
constexpr const char* ANY_PART = "<any>";

struct Rule {
  std::string folder;                // e.g. "parts/<part>/"
  std::vector<std::string> allowed;  // folder prefixes, with <part> or <any>
};

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The `code in | may include` rows of the page's table.
std::vector<Rule> read_rules(const std::string& page) {
  std::vector<Rule> rules;
  const std::regex row(R"(^\| `([^`]+)` \| (.+) \|\s*$)");
  const std::regex folder("`([^`]+)`");
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    Rule rule{m[1], {}};
    const std::string cells = m[2];
    for (std::sregex_iterator it(cells.begin(), cells.end(), folder), end; it != end; ++it)
      rule.allowed.push_back((*it)[1]);
    rules.push_back(rule);
  }
  return rules;
}

std::vector<std::string> segments(const std::string& path) {
  std::vector<std::string> out;
  std::istringstream in(path);
  for (std::string segment; std::getline(in, segment, '/');) out.push_back(segment);
  return out;
}

// Whether `path` lies under the folder `pattern` ("parts/<part>/data/"): each folder name
// equal, <any> matching any name and <part> any name too, binding `part` to it, or matching
// only the name `part` already holds.
bool under(const std::string& path, const std::string& pattern, std::string* part) {
  const std::vector<std::string> names = segments(path), folders = segments(pattern);
  if (names.size() <= folders.size()) return false;  // the last name is the file's
  for (size_t i = 0; i < folders.size(); ++i) {
    if (folders[i] == ANY_PART) continue;
    if (folders[i] == SAME_PART) {
      if (!part) return false;
      if (part->empty()) *part = names[i];
      else if (*part != names[i]) return false;
      continue;
    }
    if (folders[i] != names[i]) return false;
  }
  return true;
}

bool is_test_code(const fs::path& relative) {
  const std::string name = relative.filename().string();
  const std::string path = relative.generic_string();
  for (const char* mark : {"_test.cpp", "_test_rig.h", "_test_rig.cpp", "_test_support.h"})
    if (name.size() >= std::string(mark).size() && name.ends_with(mark)) return true;
  return path.rfind("bench/", 0) == 0;
}

// The project's source files, without the build folders and the version control's.
std::vector<fs::path> source_files() {
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(ROOT); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name.rfind("build", 0) == 0 || name.rfind(".", 0) == 0)) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (it->is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(fs::relative(it->path(), ROOT));
  }
  return files;
}

// The rule of the longest folder the file lies under, and the part name it binds.
const Rule* rule_for(const std::vector<Rule>& rules, const std::string& path, std::string& part) {
  const Rule* best = nullptr;
  std::string best_part;
  for (const Rule& rule : rules) {
    std::string bound;
    if (!under(path, rule.folder, &bound)) continue;
    // The longest folder decides; between two as long, a named folder over a <part> one.
    const bool longer = !best || rule.folder.size() > best->folder.size() ||
                        (rule.folder.size() == best->folder.size() && best->folder.find('<') != std::string::npos);
    if (longer) {
      best = &rule;
      best_part = bound;
    }
  }
  part = best_part;
  return best;
}

// Whether the rule lets a file (whose part is `part`, if the rule names one) include `target`.
bool allows(const Rule& rule, const std::string& part, const std::string& target) {
  for (const std::string& allowed : rule.allowed) {
    std::string bound = part;
    if (under(target, allowed, &bound)) return true;
  }
  return false;
}

TEST(Layers, ThePageHoldsTheRule) {
  const std::vector<Rule> rules = read_rules(read_file(LAYERS_PAGE));
  ASSERT_GE(rules.size(), 8u) << LAYERS_PAGE << " has lost its table";
  std::string part;
  const Rule* rule = rule_for(rules, "parts/time/scene.cpp", part);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(part, "time");
  EXPECT_TRUE(allows(*rule, part, "parts/time/scene.h"));
  EXPECT_TRUE(allows(*rule, part, "parts/common/dac.h"));
  EXPECT_FALSE(allows(*rule, part, "parts/vector/script.h"));
  EXPECT_FALSE(allows(*rule, part, "host/options.h"));
  EXPECT_FALSE(allows(*rule, part, "tools/generator/generator.h"));
  rule = rule_for(rules, "tools/time_art/globe.cpp", part);
  ASSERT_NE(rule, nullptr);
  EXPECT_TRUE(allows(*rule, part, "parts/time/data/time_art_layout.h"));
  EXPECT_FALSE(allows(*rule, part, "parts/time/scene.h"));
  rule = rule_for(rules, "music/player.cpp", part);
  ASSERT_NE(rule, nullptr);
  EXPECT_FALSE(allows(*rule, part, "loader/loader.h"));
}

TEST(Layers, EveryIncludeKeepsToTheLayerGraph) {
  const std::vector<Rule> rules = read_rules(read_file(LAYERS_PAGE));
  ASSERT_FALSE(rules.empty());
  const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
  int checked = 0;
  for (const fs::path& file : source_files()) {
    if (is_test_code(file)) continue;
    const std::string path = file.generic_string();
    std::string part;
    const Rule* rule = rule_for(rules, path, part);
    if (!rule) {
      ADD_FAILURE() << path << " lies in no folder of " << LAYERS_PAGE;
      continue;
    }
    std::istringstream lines(read_file(ROOT / file));
    int line_number = 0;
    for (std::string line; std::getline(lines, line);) {
      ++line_number;
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string target = m[1];
      if (target.rfind("embedded/", 0) == 0) continue;  // generated data
      ++checked;
      EXPECT_TRUE(allows(*rule, part, target))
          << path << ":" << line_number << " includes " << target << ", which `" << rule->folder
          << "` may not (" << LAYERS_PAGE.filename().string() << ")";
    }
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
