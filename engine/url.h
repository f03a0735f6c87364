#pragma once
// Leaving the application for a web page or a mail program. Only web (http, https) and mail
// (mailto) addresses are handed on, through SDL_OpenURL and never through a shell. A headless
// run opens nothing; every address handed on is logged ("Open URL: ...") and listed, so runs
// and tests can see what would have opened.
#include <string>
#include <vector>

namespace engine::url {

// True for "http://", "https://" and "mailto:" addresses (scheme in any case) with something
// after the scheme.
bool isOpenable(const std::string& address);
// Opens `address`; false, logged as an error, when it is not openable or the system refused it.
bool open(const std::string& address);
// Addresses handed on in this run, oldest first.
const std::vector<std::string>& opened();
void clearOpened();

}  // namespace engine::url

namespace engine::device {

// The machine's model, e.g. "LENOVO 20HR" from the firmware tables, else the processor
// architecture; "Unknown" when nothing can be read.
std::string model();
// The operating system, e.g. "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0 x86_64)".
std::string systemDescription();
// PRETTY_NAME of an os-release text (quotes removed), else NAME and VERSION; "" when neither.
std::string osReleaseName(const std::string& osReleaseText);

}  // namespace engine::device
