// Fails when a file includes a header of a layer above its own (Qt in the fill core, widgets below the view), when
// the fill core starts threads outside its one place for them, or when the image I/O library leans on the rest of
// the program or is linked by anything but the document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include {
    std::string file; // relative to src/
    int line = 0;
    std::string name;
    bool angled = false;
};

std::vector<Include> IncludesUnder(const std::string& folder)
{
    static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> includes;
    const fs::path src = fs::path(VOSKA_SOURCE_DIR) / "src";
    for (const auto& entry : fs::recursive_directory_iterator(src / folder)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) {
            continue;
        }
        std::ifstream in(entry.path());
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            std::smatch match;
            if (std::regex_search(text, match, includeLine)) {
                includes.push_back({fs::relative(entry.path(), src).string(), line, match[2], match[1] == "<"});
            }
        }
    }
    return includes;
}

std::set<std::string> WidgetHeaders()
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(VOSKA_QT_WIDGETS_HEADERS)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

TEST(IncludeLayering, FillCoreIncludesNoQtAndNothingOutsideItself)
{
    for (const Include& include : IncludesUnder("fill/core")) {
        const bool qt = include.angled && (StartsWith(include.name, "Q") || StartsWith(include.name, "qt"));
        const bool outside = !include.angled && !StartsWith(include.name, "fill/core/");
        EXPECT_FALSE(qt || outside) << include.file << ":" << include.line << " includes " << include.name;
    }
}

// A thread the system refuses must run its share in line: only the one place that starts threads knows how.
TEST(IncludeLayering, FillCoreStartsThreadsInOneFile)
{
    static const std::regex threadStart(R"(std::(j?thread|async)\b)");
    const fs::path src = fs::path(VOSKA_SOURCE_DIR) / "src";
    for (const auto& entry : fs::recursive_directory_iterator(src / "fill/core")) {
        if (!entry.is_regular_file() || entry.path().filename() == "Parallel.cpp") {
            continue;
        }
        std::ifstream in(entry.path());
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            EXPECT_FALSE(std::regex_search(text, threadStart)) << entry.path().string() << ":" << line << ": " << text;
        }
    }
}

TEST(IncludeLayering, NothingBelowTheViewIncludesAWidgetHeader)
{
    const std::set<std::string> widgets = WidgetHeaders();
    ASSERT_TRUE(widgets.count("QWidget")) << "no QtWidgets headers in " << VOSKA_QT_WIDGETS_HEADERS;
    for (const std::string folder : {"framework", "document", "selection", "fill", "cli"}) {
        for (const Include& include : IncludesUnder(folder)) {
            if (StartsWith(include.file, "framework/widgets/")) {
                continue; // the framework's widget half sits beside the view's layer
            }
            const bool widget = include.angled
                ? widgets.count(include.name) > 0 || StartsWith(include.name, "QtWidgets")
                : StartsWith(include.name, "framework/widgets/") || StartsWith(include.name, "view/")
                    || StartsWith(include.name, "app/");
            EXPECT_FALSE(widget) << include.file << ":" << include.line << " includes " << include.name;
        }
    }
}

TEST(IncludeLayering, ImageIoIncludesNothingOfTheProgramOutsideItself)
{
    for (const Include& include : IncludesUnder("framework/imageio")) {
        const bool outside = !include.angled && !StartsWith(include.name, "framework/imageio/");
        EXPECT_FALSE(outside) << include.file << ":" << include.line << " includes " << include.name;
    }
}

TEST(IncludeLayering, TheRestOfTheFrameworkKeepsOutOfImageIo)
{
    for (const Include& include : IncludesUnder("framework")) {
        if (StartsWith(include.file, "framework/imageio/"))
            continue;
        EXPECT_FALSE(StartsWith(include.name, "framework/imageio/"))
            << include.file << ":" << include.line << " includes " << include.name;
    }
}

// The codecs reach the layers above through the document; nothing links them on its own.
TEST(IncludeLayering, OnlyTheDocumentLinksImageIo)
{
    static const std::regex linkCall(R"(target_link_libraries\s*\(\s*(\w+)([^)]*)\))");
    std::set<std::string> linkers;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VOSKA_SOURCE_DIR) / "src")) {
        if (entry.path().filename() != "CMakeLists.txt")
            continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (auto call = std::sregex_iterator(text.begin(), text.end(), linkCall); call != std::sregex_iterator(); ++call) {
            if (std::regex_search((*call)[2].str(), std::regex(R"(\bvoska_imageio\b)")))
                linkers.insert((*call)[1]);
        }
    }
    EXPECT_EQ(linkers, std::set<std::string> {"voska_document"});
}

} // namespace
