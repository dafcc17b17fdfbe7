// The user guide's parameter table says what the parameter table holds: a
// row for each parameter a user sees, with its range and default as the
// descriptor has them, and the default Volume's level as the cubic law gives
// it. A changed default or a new parameter fails here until the guide says
// so too.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "descriptor/parameters.h"

namespace {

const char* const kGuide = KV_SOURCE_DIR "/package/USER-GUIDE.md";

// A number as the guide writes it: whole numbers without decimals, others
// with two; a minus sign for negatives.
std::string number(double v) {
  char text[64];
  snprintf(text, sizeof text, v == floor(v) ? "%.0f" : "%.2f", fabs(v));
  return (v < 0 ? "\u2212" : "") + std::string(text);
}

std::string utf8(const char16_t* s) {
  std::string out;
  for (; *s != 0; ++s) {
    if (*s < 0x80) {
      out += static_cast<char>(*s);
    } else if (*s < 0x800) {
      out += static_cast<char>(0xC0 | (*s >> 6));
      out += static_cast<char>(0x80 | (*s & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (*s >> 12));
      out += static_cast<char>(0x80 | ((*s >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (*s & 0x3F));
    }
  }
  return out;
}

std::string readGuide() {
  std::ifstream f(kGuide);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The cells of each row of the table under "## Parameters", by first cell.
std::map<std::string, std::vector<std::string>> parameterRows(const std::string& guide) {
  std::map<std::string, std::vector<std::string>> rows;
  const size_t start = guide.find("\n## Parameters\n");
  if (start == std::string::npos) return rows;
  std::istringstream lines(guide.substr(start + 1));
  std::string line;
  std::getline(lines, line);  // the heading
  bool inTable = false;
  while (std::getline(lines, line)) {
    if (line.rfind("|", 0) != 0) {
      if (inTable) break;
      continue;
    }
    inTable = true;
    std::vector<std::string> cells;
    std::stringstream cellText(line.substr(1));
    std::string cell;
    while (std::getline(cellText, cell, '|')) {
      const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
      cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
    }
    if (cells.empty() || cells[0] == "Parameter" || cells[0].rfind("---", 0) == 0) continue;
    rows[cells[0]] = cells;
  }
  return rows;
}

TEST(UserGuide, ItsParameterTableIsTheDescriptors) {
  const std::string guide = readGuide();
  ASSERT_FALSE(guide.empty()) << "cannot read " << kGuide;
  std::map<std::string, std::vector<std::string>> rows = parameterRows(guide);
  ASSERT_FALSE(rows.empty()) << kGuide << " has no table under \"## Parameters\"";
  for (size_t i = 0; i < parameterCount; ++i) {
    const ParameterRow& p = parameterTable[i];
    if (p.flags & Steinberg_Vst_ParameterInfo_kIsHidden) continue;
    const std::string title = utf8(p.title), units = utf8(p.units);
    SCOPED_TRACE(title);
    auto row = rows.find(title);
    ASSERT_NE(row, rows.end()) << "the user guide's parameter table has no row for " << title;
    ASSERT_GE(row->second.size(), 3u);
    EXPECT_EQ(row->second[1], number(p.minValue) + " \u2026 " + number(p.maxValue) + " " + units) << "its range";
    const std::string defaultText = p.role == ParameterRole::output ? "" : number(p.defaultValue) + " " + units;
    EXPECT_EQ(row->second[2], defaultText) << "its default";
    rows.erase(row);
  }
  for (const auto& stale : rows) ADD_FAILURE() << "the user guide lists " << stale.first << ", which is no parameter";
  if (HasFailure()) ADD_FAILURE() << "Update the table under \"## Parameters\" in package/USER-GUIDE.md.";
}

TEST(UserGuide, TheDefaultVolumesLevelIsTheCubicLaws) {
  const std::string guide = readGuide();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(guide, m,
                                std::regex("At the default Volume \\(([0-9.]+) %\\) a held note reads about \u2212([0-9]+) dB")))
      << "the sentence on the default Volume's level is gone from " << kGuide;
  const double volume = parameterInData[parameterSlotOfId(paramIdVolume)].defaultValue;
  EXPECT_EQ(m[1].str(), number(volume));
  EXPECT_EQ(m[2].str(), number(round(-60.0 * log10(volume / 100.0)))) << "the level of a full-scale tone at the default Volume";
}

}  // namespace
