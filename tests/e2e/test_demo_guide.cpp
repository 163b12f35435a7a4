// The demo's keeper's journal: the book button in the hall opens the guide
// on its contents, "next" shows the hall's first page with its screenshot,
// the page without lines is skipped and the close button shuts the book.

#include "HarnessRun.h"
#include "KImage.h"

#include <gtest/gtest.h>

TEST(DemoGuide, TheJournalOpensTurnsAndCloses)
{
    const std::string demo = std::string(VO_BINARY_DIR) + "/demo";
    const std::string state = makeTempFolder("demo-guide");
    const std::string s = state + "/";
    std::string scenario = enterDemoHouse() + "tick 1\ntick 60\nclick 960 60\ntick 60\nget hall_zz_guide:#e_sg_chapter_current_page\n";
    scenario += "click 824 620\ntick 5\nget hall_zz_guide:#e_sg_chapter_current_page\n";
    scenario += "get hall_zz_guide:#e_sg_chapter_total_pages\nrun 2\nshot " + s + "page.png\n";
    // Hall page 2, then the study's only page with lines (its first is dropped).
    scenario += "click 824 620\ntick 5\nclick 824 620\ntick 5\nget hall_zz_guide:#e_sg_chapter_total_pages\n";
    scenario += "click 870 130\ntick 60\nscene\n";
    HarnessResult r = runHarness(demo, state, scenario);
    ASSERT_EQ(r.exitCode, 0) << r.text();
    EXPECT_TRUE(r.find("log: Error").empty()) << r.text();
    const std::vector<std::string> pages = r.all("value hall_zz_guide:#e_sg_chapter_current_page");
    ASSERT_EQ(pages.size(), 2u) << r.text();
    EXPECT_EQ(pages[0], "value hall_zz_guide:#e_sg_chapter_current_page = number -1");
    EXPECT_EQ(pages[1], "value hall_zz_guide:#e_sg_chapter_current_page = number 1");
    const std::vector<std::string> totals = r.all("value hall_zz_guide:#e_sg_chapter_total_pages");
    ASSERT_EQ(totals.size(), 2u) << r.text();
    EXPECT_EQ(totals[0], "value hall_zz_guide:#e_sg_chapter_total_pages = number 2");
    EXPECT_EQ(totals[1], "value hall_zz_guide:#e_sg_chapter_total_pages = number 1");
    KImage page;
    ASSERT_TRUE(KImage::loadFile((s + "page.png").c_str(), page));
    // The lantern screenshot's warm block in the first picture place.
    const uint32_t c = page.pixels[static_cast<size_t>(192) * page.width + 610];
    EXPECT_GT(static_cast<int>((c >> 16) & 0xFF), 200) << std::hex << c;
    EXPECT_LT(static_cast<int>(c & 0xFF), 160) << std::hex << c;
    EXPECT_TRUE(r.has("scene hall")) << r.text();
}
