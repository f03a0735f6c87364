/*
 * Computes MD5 digests with OpenSSL's one-shot call and spells them as hexadecimal text; md5Hex
 * chains both steps over a string's bytes.
 */
#include "engine/md5.h"

#include <openssl/evp.h>

#include "engine/log.h"

namespace engine {

std::optional<Md5Digest> md5Digest(const void* data, std::size_t size) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data, size, out, &len, EVP_md5(), nullptr) != 1 || len != 16) {
        log::error("MD5 digest failed");
        return std::nullopt;
    }
    Md5Digest d;
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = out[i];
    return d;
}

std::string toHex(const Md5Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(digest.size() * 2);
    for (std::uint8_t b : digest) {
        // High nibble first: 0x3f gives '3' (0x3f >> 4 is 3), then 'f' (0x3f & 15 is 15).
        s.push_back(kDigits[b >> 4]);
        s.push_back(kDigits[b & 15]);
    }
    return s;
}

std::string md5Hex(std::string_view text) {
    auto d = md5Digest(text.data(), text.size());
    return d ? toHex(*d) : std::string();
}

}  // namespace engine
