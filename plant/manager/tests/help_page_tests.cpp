// The help page the manager and the plant dialog open has every topic they
// open it at.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

TEST(HelpPage, HoldsEveryTopicAnchor) {
    std::ifstream in(LEAFKEEPER_HELP_PAGE, std::ios::binary);
    ASSERT_TRUE(in) << LEAFKEEPER_HELP_PAGE;
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* topic : {"PlantCare", "PlantOptions", "PlantInfo", "Troubleshooting"}) {
        // Browsers of every age find a named anchor; newer ones the id too.
        EXPECT_NE(page.find(std::string("<a name=\"") + topic + "\">"), std::string::npos) << topic;
        EXPECT_NE(page.find(std::string("id=\"") + topic + "\""), std::string::npos) << topic;
    }
}
