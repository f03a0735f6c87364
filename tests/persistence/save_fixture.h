#pragma once
// Shared set-up for the save store tests: a fresh data folder per test, and an own
// implementation of the file format (key, cipher) so tests check files without trusting
// the code under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <pugixml.hpp>
#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "persistence/save_store.h"

namespace savetest {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The default domain text "Wispwood.Domain.Stories" split after its 11th character.
inline const std::string kDefaultFirst = "Wispwood.Do";
inline const std::string kDefaultSecond = "main.Stories";

inline Bytes md5Key(const std::string& first, const std::string& fileName, const std::string& second) {
    std::string text = first + fileName + second;
    Bytes key(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), key.data(), &len, EVP_md5(), nullptr);
    key.resize(len);
    return key;
}

inline Bytes defaultKey(const std::string& fileName) { return md5Key(kDefaultFirst, fileName, kDefaultSecond); }

inline Bytes aes(const Bytes& in, const Bytes& key, bool encrypt) {
    Bytes out(in.size() + 16);
    int n1 = 0, n2 = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), key.data(), encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out.data(), &n1, in.data(), int(in.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(std::size_t(n1 + n2));
    return out;
}

inline Bytes readAll(const fs::path& file) { return engine::files::readBytes(file).value_or(Bytes{}); }

// Plain text of a store file, trailing padding zeros dropped.
inline std::string decryptFile(const fs::path& file, const Bytes& key) {
    Bytes plain = aes(readAll(file), key, false);
    while (!plain.empty() && plain.back() == 0) plain.pop_back();
    return std::string(plain.begin(), plain.end());
}

inline void writeStoreFile(const fs::path& file, const Bytes& key, const std::string& xml) {
    Bytes plain(xml.begin(), xml.end());
    plain.resize((plain.size() + 15) / 16 * 16, 0);
    Bytes enc = aes(plain, key, true);
    ASSERT_TRUE(engine::files::writeAtomic(file, enc.data(), enc.size()));
}

// True for the text the writer gives a signed 32-bit integer.
inline bool looksLikeStore(const std::string& name) {
    static const std::regex decimal("0|-?[1-9][0-9]{0,9}");
    if (!std::regex_match(name, decimal)) return false;
    long long v = std::stoll(name);
    return v >= INT32_MIN && v <= INT32_MAX;
}

// Store files of `folder`, sorted.
inline std::vector<std::string> storeNames(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (!e.is_directory() && looksLikeStore(e.path().filename().string()))
            out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

inline std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

// A plain store document with the given entries (name, raw value text).
inline std::string plainDocument(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<saves>";
    for (const auto& [name, text] : entries) xml += "<" + name + ">" + escaped(text) + "</" + name + ">";
    return xml + "</saves>\n";
}

inline std::string boolText(bool v) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<boolean>") + (v ? "true" : "false") +
           "</boolean>";
}

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::setEcho(false);
        std::string pattern = (fs::temp_directory_path() / "wispwood-save-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        previousData_ = engine::files::dataFolder();
        useFreshData();
    }
    void TearDown() override {
        persistence::SaveStore::ResetForTests();
        engine::settings::set("saveDomainText", nullptr);
        engine::files::setDataFolder(previousData_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A new empty data folder and a restarted store, for tables that need one per case.
    void useFreshData() {
        data_ = root_ / ("data" + std::to_string(++dataCount_));
        fs::create_directories(data_);
        engine::files::setDataFolder(data_);
        engine::settings::set("saveDomainText", nullptr);
        persistence::SaveStore::ResetForTests();
        engine::log::clear();
    }

    fs::path saveFolder() const { return data_ / "save"; }

    // The one store file of `folder`; fails the test when there is not exactly one.
    std::string onlyStore(const fs::path& folder) const {
        std::vector<std::string> names = storeNames(folder);
        EXPECT_EQ(names.size(), 1u) << folder;
        return names.empty() ? std::string() : names.front();
    }

    // The decrypted document of the one store file of `folder`, under the default domain.
    std::string storedText(const fs::path& folder) const {
        std::string name = onlyStore(folder);
        return name.empty() ? std::string() : decryptFile(folder / name, defaultKey(name));
    }

    fs::path root_;
    fs::path data_;
    fs::path previousData_;
    int dataCount_ = 0;
};

}  // namespace savetest
