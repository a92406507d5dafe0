// The help pages hold every topic the programs open them at, and their own
// links and pictures lead somewhere. The topics come from a table of the
// dialogs and from every openHelp("...") call found in the sources, so a
// dialog added later cannot open a page at a topic the page lacks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = SOURCE_ROOT;
const fs::path kHelpFolder = kSourceRoot / "data" / "help";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The page a program folder's dialogs open.
struct ProgramHelp {
    const char* sourceFolder;
    const char* page;
};
constexpr ProgramHelp kPrograms[] = {
    {"globe", "Orbiscape.htm"},
    {"plant", "Leafkeeper.htm"},
};

// What the dialogs open, whether or not the call names its topic literally,
// and the section the manager's Active Desktop warning sends the user to.
const std::map<std::string, std::set<std::string>> kDialogTopics = {
    {"Orbiscape.htm",
     {"GettingStarted", "DayView", "NightView", "Clouds", "Cities", "Background", "Anti-Aliasing", "ProgramOptions",
      "CameraPath"}},
    {"Leafkeeper.htm", {"PlantCare", "PlantOptions", "PlantInfo", "Troubleshooting"}},
};

// Every topic passed as a string literal to openHelp below each program
// folder, every help-topic constant (`kHelpTopic = "ProgramOptions"`) and
// every literal of a help-topic table (`kHelpTopics[] = {"PlantCare", ...}`).
std::map<std::string, std::set<std::string>> topicsOpenedInSources() {
    static const std::regex call(R"re(openHelp\s*\(\s*"([^"]*)"\s*\))re");
    static const std::regex table(R"re([Hh]elpTopics\s*(?:\[[^\]]*\])?\s*=\s*\{([^}]*)\})re");
    static const std::regex literal(R"re("([^"]*)")re");
    static const std::regex constant(R"re([Hh]elpTopic\s*(?:\[\])?\s*=\s*"([^"]*)")re");
    std::map<std::string, std::set<std::string>> topics;
    for (const ProgramHelp& program : kPrograms) {
        fs::path folder = kSourceRoot / program.sourceFolder;
        if (!fs::exists(folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
            if (path.string().find("/tests/") != std::string::npos) continue;
            std::string text = readFile(path);
            for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it)
                topics[program.page].insert((*it)[1].str());
            for (std::sregex_iterator it(text.begin(), text.end(), constant), end; it != end; ++it)
                topics[program.page].insert((*it)[1].str());
            for (std::sregex_iterator it(text.begin(), text.end(), table), end; it != end; ++it) {
                std::string entries = (*it)[1].str();
                for (std::sregex_iterator entry(entries.begin(), entries.end(), literal); entry != end; ++entry)
                    topics[program.page].insert((*entry)[1].str());
            }
        }
    }
    return topics;
}

// Anchors a browser of any age jumps to: <a name="X"> and id="X".
std::set<std::string> anchorsOf(const std::string& page) {
    static const std::regex anchor(R"re(\s(?:name|id)="([^"]+)")re");
    std::set<std::string> names;
    for (std::sregex_iterator it(page.begin(), page.end(), anchor), end; it != end; ++it) names.insert((*it)[1].str());
    return names;
}

TEST(HelpPages, HoldEveryTopicTheProgramsOpen) {
    auto topics = topicsOpenedInSources();
    for (const auto& [page, dialogTopics] : kDialogTopics)
        topics[page].insert(dialogTopics.begin(), dialogTopics.end());
    for (const auto& [page, pageTopics] : topics) {
        fs::path path = kHelpFolder / page;
        ASSERT_TRUE(fs::exists(path)) << page << " is opened by a program but does not exist";
        std::set<std::string> anchors = anchorsOf(readFile(path));
        for (const std::string& topic : pageTopics) {
            EXPECT_FALSE(topic.empty()) << page << ": a program opens an empty topic";
            EXPECT_TRUE(anchors.count(topic)) << page << " has no anchor \"" << topic << "\"";
        }
    }
}

TEST(HelpPages, LinksWithinAPageAndItsPicturesLeadSomewhere) {
    static const std::regex innerLink(R"re(href="#([^"]+)")re");
    static const std::regex picture(R"re(<img[^>]*\ssrc="([^"]+)")re");
    for (const ProgramHelp& program : kPrograms) {
        fs::path path = kHelpFolder / program.page;
        if (!fs::exists(path)) continue;
        std::string page = readFile(path);
        std::set<std::string> anchors = anchorsOf(page);
        for (std::sregex_iterator it(page.begin(), page.end(), innerLink), end; it != end; ++it)
            EXPECT_TRUE(anchors.count((*it)[1].str())) << program.page << ": link to a missing #" << (*it)[1];
        // Pictures are referred to as the installed program folder holds them,
        // which mirrors data/help.
        for (std::sregex_iterator it(page.begin(), page.end(), picture), end; it != end; ++it)
            EXPECT_TRUE(fs::exists(kHelpFolder / (*it)[1].str())) << program.page << ": missing picture " << (*it)[1];
    }
}

}  // namespace
