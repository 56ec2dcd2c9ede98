// Whole addresses through the parser: components, serialization, origin and failures.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url/url.h"

namespace {

struct Expected {
  const char* input;
  const char* href;
  std::optional<std::string> host;  // nullopt: the address has no host
  const char* origin;
};

void PrintTo(const Expected& e, std::ostream* os) { *os << e.input; }

class ParsesTo : public testing::TestWithParam<Expected> {};

TEST_P(ParsesTo, HrefHostOrigin) {
  const Expected& e = GetParam();
  const auto url = url::parse(e.input);
  ASSERT_TRUE(url.has_value()) << e.input;
  EXPECT_EQ(url->href(), e.href);
  EXPECT_EQ(url->host, e.host);
  EXPECT_EQ(url->origin(), e.origin);
  // Serializing and parsing again gives the same address.
  const auto again = url::parse(url->href());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->href(), url->href());
}

const Expected kPanelAddresses[] = {
    {"https://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12",
     "https://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12", "app.vesko.test", "https://app.vesko.test"},
    // A backslash ends the authority in a special URL: the host is what precedes it.
    {"https://evil.example\\@panel.host/", "https://evil.example/@panel.host/", "evil.example", "https://evil.example"},
    {"HTTPS://App.Vesko.Test:443/x", "https://app.vesko.test/x", "app.vesko.test", "https://app.vesko.test"},
    {"https://app.vesko.test:8443/", "https://app.vesko.test:8443/", "app.vesko.test", "https://app.vesko.test:8443"},
    {"https://app.vesko.test", "https://app.vesko.test/", "app.vesko.test", "https://app.vesko.test"},
    {"https://app.vesko.test:00443/", "https://app.vesko.test/", "app.vesko.test", "https://app.vesko.test"},
    {"https://app.vesko.test:/", "https://app.vesko.test/", "app.vesko.test", "https://app.vesko.test"},
    {"  \t https://app.vesko.test/a\n/b\r  ", "https://app.vesko.test/a/b", "app.vesko.test", "https://app.vesko.test"},
    {"https:app.vesko.test/x", "https://app.vesko.test/x", "app.vesko.test", "https://app.vesko.test"},
    {"https:\\\\/app.vesko.test/x", "https://app.vesko.test/x", "app.vesko.test", "https://app.vesko.test"},
    {"http://app.vesko.test:80/", "http://app.vesko.test/", "app.vesko.test", "http://app.vesko.test"},
    {"ws://h:80/", "ws://h/", "h", "ws://h"},
    {"wss://h:443/", "wss://h/", "h", "wss://h"},
    {"ftp://h:21/", "ftp://h/", "h", "ftp://h"},
    {"ftp://h:443/", "ftp://h:443/", "h", "ftp://h:443"},
    {"https://app.vesko.test./", "https://app.vesko.test./", "app.vesko.test.", "https://app.vesko.test."},
    {"https://%41pp.vesko.test/", "https://app.vesko.test/", "app.vesko.test", "https://app.vesko.test"},
    {"https://app.vesko.test%E3%80%82evil/", "https://app.vesko.test.evil/", "app.vesko.test.evil",
     "https://app.vesko.test.evil"},
};
INSTANTIATE_TEST_SUITE_P(Panel, ParsesTo, testing::ValuesIn(kPanelAddresses));

const Expected kUserInfo[] = {
    {"https://user:pass@app.vesko.test/", "https://user:pass@app.vesko.test/", "app.vesko.test", "https://app.vesko.test"},
    {"https://user@app.vesko.test/", "https://user@app.vesko.test/", "app.vesko.test", "https://app.vesko.test"},
    {"https://:pass@h/", "https://:pass@h/", "h", "https://h"},
    {"https://user:@h/", "https://user@h/", "h", "https://h"},
    {"https://@h/", "https://h/", "h", "https://h"},
    // The last '@' ends the credentials; earlier ones and later ':' are encoded.
    {"https://a:b@c:d@h/", "https://a:b%40c%3Ad@h/", "h", "https://h"},
    {"https://app.vesko.test@evil.example/", "https://app.vesko.test@evil.example/", "evil.example",
     "https://evil.example"},
    {"https://u s\"<>{}|^;=[]@h/", "https://u%20s%22%3C%3E%7B%7D%7C%5E%3B%3D%5B%5D@h/", "h", "https://h"},
    {"https://ü:ö@h/", "https://%C3%BC:%C3%B6@h/", "h", "https://h"},
    {"https://%41:%zz@h/", "https://%41:%zz@h/", "h", "https://h"},
};
INSTANTIATE_TEST_SUITE_P(UserInfo, ParsesTo, testing::ValuesIn(kUserInfo));

const Expected kHosts[] = {
    {"http://[::1]:80/", "http://[::1]/", "[::1]", "http://[::1]"},
    {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/", "[::1]", "http://[::1]"},
    {"http://[1:0:0:2::3:0]/", "http://[1::2:0:0:3:0]/", "[1::2:0:0:3:0]", "http://[1::2:0:0:3:0]"},
    {"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/", "[::ffff:c0a8:1]", "http://[::ffff:c0a8:1]"},
    {"http://[ABCD::]/", "http://[abcd::]/", "[abcd::]", "http://[abcd::]"},
    {"http://[1:2:3:4:5:6:7:8]/", "http://[1:2:3:4:5:6:7:8]/", "[1:2:3:4:5:6:7:8]", "http://[1:2:3:4:5:6:7:8]"},
    {"http://0x7f.1/", "http://127.0.0.1/", "127.0.0.1", "http://127.0.0.1"},
    {"http://127.1/", "http://127.0.0.1/", "127.0.0.1", "http://127.0.0.1"},
    {"http://2130706433/", "http://127.0.0.1/", "127.0.0.1", "http://127.0.0.1"},
    {"http://0177.0.0.01/", "http://127.0.0.1/", "127.0.0.1", "http://127.0.0.1"},
    {"http://0x7F000001/", "http://127.0.0.1/", "127.0.0.1", "http://127.0.0.1"},
    {"http://1.2.3.4./", "http://1.2.3.4/", "1.2.3.4", "http://1.2.3.4"},
    {"http://0x/", "http://0.0.0.0/", "0.0.0.0", "http://0.0.0.0"},
    {"http://255.255.255.255/", "http://255.255.255.255/", "255.255.255.255", "http://255.255.255.255"},
    {"http://%31%32%37.1/", "http://127.0.0.1/", "127.0.0.1", "http://127.0.0.1"},
    {"http://１２７.0.0.1/", "http://127.0.0.1/", "127.0.0.1", "http://127.0.0.1"},
    {"http://1.2.3.09a/", "http://1.2.3.09a/", "1.2.3.09a", "http://1.2.3.09a"},
    {"https://bücher.example/", "https://xn--bcher-kva.example/", "xn--bcher-kva.example",
     "https://xn--bcher-kva.example"},
    {"https://BÜCHER.example/", "https://xn--bcher-kva.example/", "xn--bcher-kva.example",
     "https://xn--bcher-kva.example"},
    {"https://XN--BCHER-KVA.example/", "https://xn--bcher-kva.example/", "xn--bcher-kva.example",
     "https://xn--bcher-kva.example"},
    {"https://faß.de/", "https://xn--fa-hia.de/", "xn--fa-hia.de", "https://xn--fa-hia.de"},
    {"https://ｅｘａｍｐｌｅ.com/", "https://example.com/", "example.com", "https://example.com"},
    {"https://a\xC2\xAD" "b.com/", "https://ab.com/", "ab.com", "https://ab.com"},
    // Cases libidn2 refuses on IDNA2008 grounds that UTS #46 (and WebKit) accept.
    {"https://\u2603.net/", "https://xn--n3h.net/", "xn--n3h.net", "https://xn--n3h.net"},
    {"https://xn--n3h.net/", "https://xn--n3h.net/", "xn--n3h.net", "https://xn--n3h.net"},
    {"https://ab--c\u00fc.com/", "https://xn--ab--c-ova.com/", "xn--ab--c-ova.com", "https://xn--ab--c-ova.com"},
    {"https://-\u00fc.com/", "https://xn----eha.com/", "xn----eha.com", "https://xn----eha.com"},
    {"https://a)\u00fc.com/", "https://xn--a)-yka.com/", "xn--a)-yka.com", "https://xn--a)-yka.com"},
    {"https://\u2474\u2603.com/", "https://xn--(1)-um5a.com/", "xn--(1)-um5a.com", "https://xn--(1)-um5a.com"},
    {"https://\u05d0-\u05d1.com/", "https://xn----zhce.com/", "xn----zhce.com", "https://xn----zhce.com"},
    {"https://a_b$&'()*+,;=!~.com/", "https://a_b$&'()*+,;=!~.com/", "a_b$&'()*+,;=!~.com", "https://a_b$&'()*+,;=!~.com"},
};
INSTANTIATE_TEST_SUITE_P(Hosts, ParsesTo, testing::ValuesIn(kHosts));

const Expected kPaths[] = {
    {"https://h/a/./b/../c", "https://h/a/c", "h", "https://h"},
    {"https://h/a/%2e/b/%2E%2e/c", "https://h/a/c", "h", "https://h"},
    {"https://h/a/.%2E/.%2e/..", "https://h/", "h", "https://h"},
    {"https://h/a/b/..", "https://h/a/", "h", "https://h"},
    {"https://h/a/b/.", "https://h/a/b/", "h", "https://h"},
    {"https://h/../../x", "https://h/x", "h", "https://h"},
    {"https://h/a\\b\\..\\c", "https://h/a/c", "h", "https://h"},
    {"https://h/..a/...", "https://h/..a/...", "h", "https://h"},
    {"https://h/a b\"<>`{}^|#?x", "https://h/a%20b%22%3C%3E%60%7B%7D%5E|#?x", "h", "https://h"},
    {"https://h/ü", "https://h/%C3%BC", "h", "https://h"},
    {"https://h/%zz%41", "https://h/%zz%41", "h", "https://h"},
    {"https://h/\x01\x7f", "https://h/%01%7F", "h", "https://h"},
    {"https://h?q", "https://h/?q", "h", "https://h"},
    {"https://h#f", "https://h/#f", "h", "https://h"},
};
INSTANTIATE_TEST_SUITE_P(Paths, ParsesTo, testing::ValuesIn(kPaths));

const Expected kQueryAndFragment[] = {
    {"https://h/?a b\"#<>'`{}", "https://h/?a%20b%22#%3C%3E'%60{}", "h", "https://h"},
    {"https://h/?q=<>'\"` {}|^", "https://h/?q=%3C%3E%27%22`%20{}|^", "h", "https://h"},
    {"https://h/?ü=ö", "https://h/?%C3%BC=%C3%B6", "h", "https://h"},
    {"https://h/??#?#", "https://h/??#?#", "h", "https://h"},
    {"https://h/#a b\"<>`'{}#", "https://h/#a%20b%22%3C%3E%60'{}#", "h", "https://h"},
    {"https://app.vesko.test/api/sso/session?ticket=t%2Bk&next=%2Fapp%2Fx%3Fy%3D1",
     "https://app.vesko.test/api/sso/session?ticket=t%2Bk&next=%2Fapp%2Fx%3Fy%3D1", "app.vesko.test",
     "https://app.vesko.test"},
    {"https://h/?", "https://h/?", "h", "https://h"},
    {"https://h/#", "https://h/#", "h", "https://h"},
    // Only special schemes encode the apostrophe in the query.
    {"foo://h/?'", "foo://h/?'", "h", "null"},
};
INSTANTIATE_TEST_SUITE_P(QueryAndFragment, ParsesTo, testing::ValuesIn(kQueryAndFragment));

const Expected kFile[] = {
    {"file:///tmp/x", "file:///tmp/x", "", "file://"},
    {"file://localhost/tmp/x", "file:///tmp/x", "", "file://"},
    {"file://LOCALHOST/x", "file:///x", "", "file://"},
    {"file://Server/share", "file://server/share", "server", "file://"},
    {"file:/tmp/x", "file:///tmp/x", "", "file://"},
    {"file:tmp", "file:///tmp", "", "file://"},
    {"file:", "file:///", "", "file://"},
    {"file:\\\\h\\x", "file://h/x", "h", "file://"},
    {"file:///C|/x/../..", "file:///C:/", "", "file://"},
    {"file://C|/x", "file:///C:/x", "", "file://"},
    {"file:///a/C:/x", "file:///a/C:/x", "", "file://"},
    // A drive letter after a host name keeps its '|', as in WebKit.
    {"file://host/C|/x/..", "file://host/C|/", "host", "file://"},
    {"file://localhost/C|/x", "file:///C:/x", "", "file://"},
};
INSTANTIATE_TEST_SUITE_P(File, ParsesTo, testing::ValuesIn(kFile));

const Expected kOtherSchemes[] = {
    {"about:blank", "about:blank", std::nullopt, "null"},
    {"data:text/plain,x", "data:text/plain,x", std::nullopt, "null"},
    {"javascript:alert(1)", "javascript:alert(1)", std::nullopt, "null"},
    {"JavaScript:alert(1)//\\x", "javascript:alert(1)//\\x", std::nullopt, "null"},
    {"mailto:a@b.c?subject=x y#z", "mailto:a@b.c?subject=x%20y#z", std::nullopt, "null"},
    {"data:x \x01\xC3\xBC", "data:x %01%C3%BC", std::nullopt, "null"},
    {"foo://Host:99/a/../b", "foo://Host:99/b", "Host", "null"},
    {"foo://", "foo://", "", "null"},
    {"foo:///x", "foo:///x", "", "null"},
    {"foo://ü%20/", "foo://%C3%BC%20/", "%C3%BC%20", "null"},
    {"foo:/a/b", "foo:/a/b", std::nullopt, "null"},
    {"foo:/.//x", "foo:/.//x", std::nullopt, "null"},
    {"foo:/..//x", "foo:/.//x", std::nullopt, "null"},
    {"foo://[::1]:5/", "foo://[::1]:5/", "[::1]", "null"},
    {"vesko://update-progress", "vesko://update-progress", "update-progress", "null"},
    {"blob:https://app.vesko.test/uuid", "blob:https://app.vesko.test/uuid", std::nullopt, "https://app.vesko.test"},
    {"blob:file:///x", "blob:file:///x", std::nullopt, "file://"},
    {"blob:foo:x", "blob:foo:x", std::nullopt, "null"},
    {"a+b-c.d:x", "a+b-c.d:x", std::nullopt, "null"},
};
INSTANTIATE_TEST_SUITE_P(OtherSchemes, ParsesTo, testing::ValuesIn(kOtherSchemes));

class Fails : public testing::TestWithParam<const char*> {};

TEST_P(Fails, ToParse) { EXPECT_FALSE(url::parse(GetParam()).has_value()) << GetParam(); }

const char* const kFailures[] = {
    // Not absolute.
    "/app/x", "app.vesko.test/x", "//app.vesko.test/", "?x", "#x", "", "   ", "1http://h/", ":x", "ht tp://h/",
    "http//h/",
    // Missing or empty host.
    "http://", "https:///", "https://?x", "https://#x", "https://@/", "https://user@/", "https://user:pw@", "https://:80/",
    "foo://@/", "foo://:80/",
    // Ports.
    "https://h:65536/", "https://h:99999999999999999999/", "https://h:8a/", "https://h:-1/", "https://h: 80/",
    "https://h:80:80/",
    // IPv4.
    "http://1.2.3.4.5/", "http://1.2.3.256/", "http://256.0.0.1/", "http://4294967296/", "http://0x100000000/",
    "http://1.2.3.08/", "http://1..2/", "http://1.2.3.4.5./", "http://1.0xg.3/", "http://09.1/",
    // IPv6.
    "http://[::1/", "http://[::1]x/", "http://[1:2:3:4:5:6:7:8:9]/", "http://[1::2::3]/", "http://[:1]/",
    "http://[1:]/", "http://[1:2:3:4:5:6:7]/", "http://[::1.2.3]/", "http://[::1.2.3.4.5]/", "http://[::1.2.3.256]/",
    "http://[::01.2.3.4]/", "http://[1:2:3:4:5:6:7:1.2.3.4]/", "http://[12345::]/", "http://[g::]/", "http://[]/",
    "http://[ü]/", "foo://[::1/",
    // Forbidden host and domain code points.
    "http://a b/", "http://a<b/", "http://a>b/", "http://a^b/", "http://a|b/", "http://a%b/", "http://a%25b/",
    "http://a%00b/", "http://a%20b/", "http://a%2Fb/", "http://a[b]/", "http://a\x7f" "b/", "http://a%7Fb/",
    "http://%C2%AD/", "http://%FF/", "http://a\xC2\xA0" "b/", "foo://a b/", "foo://a<b/", "foo://a^b/", "foo://h\\x/",
    "file://a b/", "file://h%/x",
    // IDNA failures.
    "https://xn--a.com/", "https://xn--/", "https://a\xE2\x80\x8D" "b.com/", "https://\xCC\x81" "a.com/",
    "https://1.\xD7\x90\xD7\x91/", "https://-\u05d0.com/", "https://\u05d0-.com/", "https://\u2603.\u05d0/",
    // Bytes that are not UTF-8.
    "https://h/\xff", "https://h/\xC3", "https://h/\xED\xA0\x80", "https://h/\xC0\xAF",
};
INSTANTIATE_TEST_SUITE_P(Invalid, Fails, testing::ValuesIn(kFailures));

TEST(Url, ComponentsOfAFullAddress) {
  const auto url = url::parse("HTTPS://Us%65r:P%40ss@App.Vesko.Test:8443/a/../app/x?b=1&c=%20#Frag");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->username, "Us%65r");
  EXPECT_EQ(url->password, "P%40ss");
  EXPECT_EQ(url->host, "app.vesko.test");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->path, "/app/x");
  EXPECT_FALSE(url->opaque_path);
  EXPECT_EQ(url->query, "b=1&c=%20");
  EXPECT_EQ(url->fragment, "Frag");
  EXPECT_TRUE(url->is_special());
  EXPECT_EQ(url->origin(), "https://app.vesko.test:8443");
}

TEST(Url, OpaquePathAndAbsentParts) {
  const auto url = url::parse("about:blank");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme, "about");
  EXPECT_EQ(url->path, "blank");
  EXPECT_TRUE(url->opaque_path);
  EXPECT_FALSE(url->host.has_value());
  EXPECT_FALSE(url->port.has_value());
  EXPECT_FALSE(url->query.has_value());
  EXPECT_FALSE(url->fragment.has_value());
  EXPECT_FALSE(url->is_special());
}

TEST(Url, EmptyQueryAndFragmentDifferFromAbsentOnes) {
  const auto with = url::parse("https://h/?#");
  const auto without = url::parse("https://h/");
  ASSERT_TRUE(with && without);
  EXPECT_EQ(with->query, "");
  EXPECT_EQ(with->fragment, "");
  EXPECT_FALSE(without->query.has_value());
  EXPECT_FALSE(without->fragment.has_value());
}

TEST(Url, InputWithNulBytesIsHandledByLength) {
  const std::string input("https://h/a\0b", 13);
  const auto url = url::parse(input);
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->path, "/a%00b");
  EXPECT_FALSE(url::parse(std::string("https://a\0b/", 12)).has_value());
}

// Inputs the fuzzer found where writing the URL back and parsing it again gave another URL.
TEST(Url, FuzzerFoundRoundTrips) {
  const std::string inputs[] = {
      "https://xn--aaaaaa\uFF0Daaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.com/",
      "https://" + std::string(30 * 2, 'x') + "\u00fc\u00ad" + std::string(50, 'x') + ")\u00fb-\u00fc.com/",
      "https://-\u00fcWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW`WWm/",
      "https://aa\u065e.a.awss\u065e,a.a\u065e/",
      "https://7\u00fc0" + std::string(70, 'T') + ";TTT.com/",
      "https://\u00fc\u00fc" + std::string(14, 'A') + std::string(57, '\'') + std::string(40, 'A') + "\u00fc\u00fc/",
      "wss:\u06d54~\u06d8..\u06d4",
  };
  for (const std::string& input : inputs) {
    const auto url = url::parse(input);
    if (!url) continue;  // failing is fine; giving another URL the second time is not
    const auto again = url::parse(url->href());
    ASSERT_TRUE(again.has_value()) << url->href();
    EXPECT_EQ(again->href(), url->href());
  }
}

TEST(Url, LongInternationalisedLabels) {
  // Over 63 octets as an A-label: no DNS length limit applies, and the result reads back the same.
  std::string host;
  for (int i = 0; i < 64; ++i) host += "\u00fc";
  const auto url = url::parse("https://" + host + ".com/");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->host, "xn--tda" + std::string(63, 'a') + ".com");
  const auto again = url::parse(url->href());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->host, url->host);
}

TEST(Url, LongInputs) {
  const std::string long_path = "https://h/" + std::string(100000, 'a');
  const auto url = url::parse(long_path);
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->path.size(), 100001u);
  EXPECT_FALSE(url::parse("https://" + std::string(300, '[') + "/").has_value());
  const std::string deep = "https://h/" + [] {
    std::string s;
    for (int i = 0; i < 20000; ++i) s += "../a/";
    return s;
  }();
  ASSERT_TRUE(url::parse(deep).has_value());
  EXPECT_EQ(url::parse(deep)->path, "/a/");
}

}  // namespace
