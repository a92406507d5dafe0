#include "globe/clouds/status_line.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "globe/clouds/tests/status_recorder.h"

TEST(StatusLine, TextSurvivesWithoutWindowAndIsCut) {
    setStatusWindow(nullptr);
    reportStatus("Transforming cloud data", 5);
    reportStatus(nullptr, -1);
    EXPECT_EQ(latestStatusText(), "Transforming cloud data");
    EXPECT_EQ(latestStatusProgress(), -1);
    std::string longText(400, 'x');
    StatusRecorder recorder;
    reportStatus(longText.c_str(), 7);
    EXPECT_EQ(latestStatusText(), longText.substr(0, kStatusTextCapacity - 1));
    ASSERT_EQ(recorder.texts.size(), 1u);
    EXPECT_EQ(recorder.texts[0].size(), static_cast<size_t>(kStatusTextCapacity - 1));
    EXPECT_EQ(recorder.progress[0], 7);
}

TEST(StatusLine, AClearedWindowIsToldNothingMore) {
    StatusRecorder first;
    reportStatus("one", 1);
    {
        StatusRecorder second;  // replaces the first
        reportStatus("two", 2);
        EXPECT_TRUE(hasStatusWindow());
    }
    reportStatus("three", 3);
    EXPECT_FALSE(hasStatusWindow()) << "the second one cleared itself";
    clearStatusWindow(&first.sink);  // no longer registered: nothing happens
    EXPECT_EQ(first.texts, std::vector<std::string>{"one"});
    EXPECT_EQ(latestStatusText(), "three");
}

// Reporters on several threads and a reader: every text read is one that was
// reported, never a mix of two. (Without the lock a mix shows in most runs,
// not in every one: a race is a matter of chance.)
TEST(StatusLine, TextsReportedAtOnceNeverMix) {
    setStatusWindow(nullptr);
    reportStatus("zzzz", 0);
    std::atomic<bool> stop{false};
    std::vector<std::thread> reporters;
    for (char letter : {'a', 'b', 'c'}) {
        reporters.emplace_back([letter, &stop] {
            const std::string text(letter == 'b' ? 200 : 40 + letter, letter);
            while (!stop.load()) reportStatus(text.c_str(), letter);
        });
    }
    int mixed = 0;
    int seen[3] = {0, 0, 0};
    for (int read = 0; read < 2000000 && (seen[0] < 20000 || seen[1] < 20000 || seen[2] < 20000); ++read) {
        std::string text = latestStatusText();
        if (text != std::string(text.size(), text[0]))
            ++mixed;
        else if (text[0] >= 'a' && text[0] <= 'c')
            ++seen[text[0] - 'a'];
    }
    stop = true;
    for (std::thread& reporter : reporters) reporter.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_GE(seen[0] + seen[1] + seen[2], 100) << "the reporters did report meanwhile";
    reportStatus("Idle", 0);
}
