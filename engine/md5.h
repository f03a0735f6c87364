#pragma once
// MD5 digests: the save store's keys and the hash text of downloaded manifests share it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

using Md5Digest = std::array<std::uint8_t, 16>;

// The 16 digest bytes; nullopt only when the crypto library refuses (logged).
std::optional<Md5Digest> md5Digest(const void* data, std::size_t size);
// 32 lower-case hexadecimal digits; empty when the digest cannot be made.
std::string md5Hex(std::string_view text);
std::string toHex(const Md5Digest& digest);

}  // namespace engine
