// Component types that no code of the program names by symbol, only content does: the
// program must still know them by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Depth-first search by exact name: an object is tested before its children, so the first match in
// document order wins. The pointer refers into the caller's JSON, which must outlive it; null
// means no match. The lookups are on const JSON, so each object visited must have both "name" and
// "children".
const json* findObject(const json& objects, const std::string& name) {
    for (auto& o : objects) {
        if (o["name"] == name) return &o;
        if (auto* f = findObject(o["children"], name)) return f;
    }
    return nullptr;
}

TEST(Registration, TypesNamedOnlyByContentAreBuiltByTheProgram) {
    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("wispwood-register-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path dump = dir / "d.json", err = dir / "err.txt";
    const std::string cmd = std::string(WISPWOOD_BINARY) + " --content " + WISPWOOD_SOURCE_DIR +
                            "/tests/fixtures/register --data-dir " + (dir / "data").string() +
                            " --scene Unreferenced --headless --frames 2 --dump " + dump.string() + " >/dev/null 2>" +
                            err.string();
    const int status = std::system(cmd.c_str());
    // Read before the status is checked, so a failed run reports the program's own error output.
    std::ifstream errIn(err);
    const std::string errText((std::istreambuf_iterator<char>(errIn)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errText;

    std::ifstream in(dump);
    const json d = json::parse(in);
    for (auto& l : d["log"]) EXPECT_NE(l["level"], "error") << l["text"];
    const json* window = findObject(d["objects"], "Window");
    // Stops here on null, since the loop below dereferences the pointer.
    ASSERT_TRUE(window);
    std::vector<std::string> types;
    for (auto& c : (*window)["components"]) types.push_back(c["type"]);
    // Other components and their order do not matter.
    for (const char* want : {"Engine.UI.RawImage", "Engine.UI.EventTrigger"})
        EXPECT_NE(std::find(types.begin(), types.end(), want), types.end()) << want;
    fs::remove_all(dir);
}

}  // namespace
