// The saved game's body through a real archive: the message box comes back
// as it stood (shown, its length and how far it has run), and damaged
// timings show no box rather than one that never goes.

#include "HoSceneTest.h"
#include "VoSaveArchive.h"

#include <vector>

namespace {

using vo_ho_test::HoSceneTest;

class ContentSave : public HoSceneTest {
protected:
    std::vector<uint8_t> save()
    {
        VoSaveArchive a(content);
        EXPECT_TRUE(a.openWrite());
        EXPECT_TRUE(content->serialize(&a));
        return std::vector<uint8_t>(a.bytes(), a.bytes() + a.size());
    }
    bool load(const std::vector<uint8_t>& bytes)
    {
        VoSaveArchive r(content);
        return r.openReadBytes(bytes.data(), bytes.size()) && content->serialize(&r);
    }
};

}  // namespace

TEST_F(ContentSave, TheMessageBoxComesBackAsItStoodUnlessItsTimingIsDamaged)
{
    const struct {
        const char* what;
        bool shown;
        int32_t total, elapsed;
        bool shownAfter;
        int32_t totalAfter, elapsedAfter;
    } cases[] = {
        {"shown, a fifth through", true, 600, 120, true, 600, 120},
        {"not shown", false, 0, 0, false, 0, 0},
        {"no length", true, 0, 0, false, 0, 0},
        {"ran past its end", true, 100, 100, false, 0, 0},
        {"elapsed below 0", true, 100, -5, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        content->message.shown = c.shown;
        content->message.total = c.total;
        content->message.elapsed = c.elapsed;
        const std::vector<uint8_t> bytes = save();
        content->message.shown = !c.shownAfter;
        content->message.total = content->message.elapsed = 77;
        ASSERT_TRUE(load(bytes));
        EXPECT_EQ(content->message.shown, c.shownAfter);
        EXPECT_EQ(content->message.total, c.totalAfter);
        EXPECT_EQ(content->message.elapsed, c.elapsedAfter);
    }
}
