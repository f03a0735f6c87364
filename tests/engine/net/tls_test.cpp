// https against a loopback server with a certificate made for the test: it is refused
// unless its authority is trusted, so the peer and host checks are really on.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "engine/log.h"
#include "engine/net/web.h"
#include "loopback_server.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// A self-signed certificate for `altName` (e.g. "IP:127.0.0.1") with its EC key.
struct Identity {
    // Both pointers are owned here and freed by the destructor. A copy would free them a second
    // time, so an Identity has to stay where it was built.
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;

    explicit Identity(const char* altName) {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        // The stored value 2 means X.509 version 3, the version that allows the extensions added
        // below.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from a minute ago until an hour from now, in seconds relative to the current time.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("wispwood test"), -1, -1, 0);
        // Issuer and subject are the same name, as a self-signed certificate needs. The name
        // pointer belongs to the certificate and is not freed here.
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        // CA:TRUE lets the certificate act as its own authority when its PEM file is given to a
        // request. The alternative name is what the host in the URL is compared with.
        for (auto [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"}, std::pair{NID_subject_alt_name, altName}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            X509_add_ext(cert, ext, -1);
            // X509_add_ext stores a copy, so the extension is still ours to free.
            X509_EXTENSION_free(ext);
        }
        // Signing comes last because the signature covers everything set above; a later change
        // would make it invalid.
        X509_sign(cert, key, EVP_sha256());
    }
    ~Identity() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    bool writePem(const fs::path& file) const {
        std::FILE* f = std::fopen(file.c_str(), "w");
        if (!f) return false;
        bool ok = PEM_write_X509(f, cert) == 1;
        // The close comes first so that it happens even after a failed write, and its result
        // counts because buffered bytes may fail only then.
        return std::fclose(f) == 0 && ok;
    }
};

class TlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setEcho(false);
        folder_ = fs::temp_directory_path() /
                  ("wispwood-tls-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The identities are built as members, where no assertion can run, so their handles are
        // checked here.
        ASSERT_TRUE(server_id_.key && server_id_.cert);
        ASSERT_TRUE(server_id_.writePem(folder_ / "server-ca.pem"));
        ASSERT_TRUE(stranger_.writePem(folder_ / "other-ca.pem"));
        ASSERT_TRUE(wrongHost_.writePem(folder_ / "wrong-host-ca.pem"));
        for (auto* s : {&server_, &wrongHostServer_})
            s->routes().Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("Hello, wisp", "text/plain"); });
        ASSERT_TRUE(server_.start());
        ASSERT_TRUE(wrongHostServer_.start());
    }
    void TearDown() override {
        // Requests are dropped before the servers stop, so none is left waiting on a connection
        // that goes away.
        net::cancelAll();
        server_.stop();
        wrongHostServer_.stop();
        fs::remove_all(folder_);
    }

    // Returns an empty optional when no answer came within ten seconds, which the caller asserts
    // on. The callback runs inside poll() on this thread, so the local needs no lock.
    std::optional<net::TextResult> text(const std::string& url, const net::RequestOptions& o) {
        std::optional<net::TextResult> got;
        net::getText(url, [&](net::TextResult& r) { got = std::move(r); }, o);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!got && std::chrono::steady_clock::now() < end) {
            net::poll();
            if (!got) net::waitForActivity(20);
        }
        return got;
    }

    // The order of these members matters: the servers take the certificate and key when they are
    // constructed, and as later members they are destroyed first. The stranger has the same name
    // and address as the server's identity but its own key.
    Identity server_id_{"IP:127.0.0.1"};
    Identity stranger_{"IP:127.0.0.1"};
    Identity wrongHost_{"DNS:elsewhere.invalid"};
    ww::test::LoopbackServer server_{server_id_.cert, server_id_.key};
    ww::test::LoopbackServer wrongHostServer_{wrongHost_.cert, wrongHost_.key};
    fs::path folder_;
};

TEST_F(TlsTest, CertificateIsCheckedAgainstItsAuthorityAndHost) {
    // Each failing row breaks one thing. The stranger's file matches in name, so only the
    // signature gives it away. In the last row the authority is the right one, but the certificate
    // is for elsewhere.invalid while the URL says 127.0.0.1.
    struct Case {
        const char* name;
        bool wrongHost;
        const char* ca;  // file under the test folder; null: the system's authorities
        bool ok;
    } cases[] = {
        {"trusted authority", false, "server-ca.pem", true},
        {"system authorities do not know it", false, nullptr, false},
        {"another authority", false, "other-ca.pem", false},
        {"trusted, but for another host", true, "wrong-host-ca.pem", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        net::RequestOptions o;
        if (c.ca) o.caFile = (folder_ / c.ca).string();
        auto r = text((c.wrongHost ? wrongHostServer_ : server_).url("/hello"), o);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->ok, c.ok) << r->error;
        EXPECT_EQ(r->text, c.ok ? "Hello, wisp" : "");
        if (!c.ok) {
            EXPECT_FALSE(r->error.empty());
        }
    }
}

}  // namespace
