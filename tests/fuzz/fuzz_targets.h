#pragma once
// Fuzz entry bodies, shared by the libFuzzer drivers (drivers/) and the corpus replay test.
// Each takes one input and returns "" when every invariant held, else what went wrong;
// a crash, a sanitizer report or an escaping exception is a failure too.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// A scene file through buildScene, the same text as a resources file (template or data
// asset), and the parsed value straight through buildTree.
std::string content(const std::uint8_t* data, std::size_t size);
// A save store file: first byte even, the rest is the document's text, encrypted as the
// store writes it; odd, the rest is the file's raw bytes. Then load and read entries.
std::string save(const std::uint8_t* data, std::size_t size);
// An input script through loadScript, then every event fired.
std::string input(const std::uint8_t* data, std::size_t size);

// Removes the scratch folder the bodies write their files in.
void cleanup();

}  // namespace fuzz
