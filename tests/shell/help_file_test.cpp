// The help file as it ships: the topics the help menu and the editors' value lists name exist,
// and the effect lists hold one line per effect number in the order of the default letters.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/options.h"
#include "ui/classlib/profile.h"

namespace {

const std::string kHelpFile = std::string(KORVAN_SOURCE_DIR) + "/data/korvan.hlp";

std::vector<std::string> sectionLines(CProfile& help, const char* section) {
  std::vector<std::string> lines;
  if (!help.selectSection(section)) return lines;
  std::string line;
  while (help.nextKey(line)) lines.push_back(line);
  return lines;
}

TEST(HelpFile, EveryListedTopicAndEveryValueListHasText) {
  CProfile help(kHelpFile.c_str());
  ASSERT_EQ(help.openError(), 0);
  std::vector<std::string> topics = sectionLines(help, "Help");
  ASSERT_GE(topics.size(), 9u);
  EXPECT_LE(topics.size(), 16u) << "the help menu shows 16 topics";
  for (const char* t : {"Sequence Editor", "Pattern Editor", "Track Editor", "Note", "Instrument",
                        "Volume", "Effects", "Parameter", "Extended Effects"})
    topics.push_back(t);
  for (const std::string& topic : topics) {
    std::vector<std::string> lines = sectionLines(help, topic.c_str());
    EXPECT_GE(lines.size(), 8u) << topic;
    // A ";" or "=" outside quotes would cut a line short; the list box is 80 columns wide.
    for (const std::string& l : lines) EXPECT_LE(l.size(), 80u) << topic << ": " << l;
  }
}

TEST(HelpFile, EffectLinesFollowTheEffectNumbers) {
  CProfile help(kHelpFile.c_str());
  const config::Options defaults = config::defaultOptions(config::OptionsProgram::tracker);
  struct List {
    const char* section;
    std::string letters;
  } lists[] = {{"Effects", defaults.EffectTagString}, {"Extended Effects", defaults.ExtendedFxString}};
  for (const List& list : lists) {
    std::vector<std::string> lines = sectionLines(help, list.section);
    ASSERT_EQ(lines.size(), list.letters.size()) << list.section;
    for (size_t k = 0; k < lines.size(); ++k) {
      EXPECT_EQ(lines[k][0], list.letters[k]) << list.section << " line " << k << ": " << lines[k];
      EXPECT_GT(lines[k].size(), 24u) << lines[k];
    }
  }
}

}  // namespace
