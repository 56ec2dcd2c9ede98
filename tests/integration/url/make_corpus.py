#!/usr/bin/env python3
"""Writes corpus.json: tricky absolute and relative addresses for the URL differential test.

Run from this directory: python3 make_corpus.py > corpus.json
"""
import json
import sys

hand_picked = [
    # Panel addresses and their look-alikes.
    "https://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12",
    "https://app.vesko.test/api/sso/session?ticket=t%2Bk&next=%2Fapp%2Fx%3Fy%3D1",
    "https://evil.example\\@app.vesko.test/",
    "https://app.vesko.test\\@evil.example/",
    "https://app.vesko.test@evil.example/",
    "https://app.vesko.test:443@evil.example/",
    "https://evil.example#@app.vesko.test/",
    "https://evil.example?@app.vesko.test/",
    "https://app.vesko.test.evil.example/",
    "https://app.vesko.test%2eevil.example/",
    "https://app.vesko.test%E3%80%82evil/",
    "https://app\u3002vesko\uff0etest\uff61/",
    "https://APP.VESKO.TEST/",
    "https://App.Vesko.Test:443/x",
    "https://app.vesko.test:8443/",
    "https://app.vesko.test:0443/",
    "https://app.vesko.test:/",
    "https://app.vesko.test:65535/",
    "https://app.vesko.test:65536/",
    "https://app.vesko.test./",
    "https://app.vesko.test../",
    "https:app.vesko.test/x",
    "https:/app.vesko.test/x",
    "https:\\\\app.vesko.test\\x",
    "https:///app.vesko.test/x",
    "https:////\\//app.vesko.test/x",
    "  https://app.vesko.test/  ",
    "\u0000\u001f https://app.vesko.test/\u0001",
    "ht\ttps://app.ve\nsko.test/a\rb",
    "https://user:pass@app.vesko.test/",
    "https://user@app.vesko.test:8443/p",
    "https://:@app.vesko.test/",
    "https://@app.vesko.test/",
    "https://a:b@c:d@app.vesko.test/",
    "https://a@b@c/",
    "https://u s\"<>`{}|^;=[]%@h/",
    "https://\u00fc:\u00f6@h/",
    "https://user:pa:ss@h/",
    "https://user@/",
    "https://@/",
    "https://user:pw@",
    "https:// /",
    "https://h:8a/",
    "https://h:-1/",
    "https://h:80:80/",
    "https://h:99999999999999999999/",
    "http://h:0080/",
    "ws://h:80/", "ws://h:443/", "wss://h:443/", "wss://h:80/", "ftp://h:21/", "ftp://h:80/",
    "http://h:443/", "https://h:80/",
    # IPv4 forms.
    "http://0x7f.1/", "http://127.1/", "http://127.0.1/", "http://2130706433/", "http://0177.0.0.01/",
    "http://0x7F000001/", "http://1.2.3.4./", "http://1.2.3.4../", "http://0x/", "http://0x.0x.0/",
    "http://255.255.255.255/", "http://256.0.0.1/", "http://1.2.3.256/", "http://4294967295/",
    "http://4294967296/", "http://0x100000000/", "http://1.2.3.4.5/", "http://1.2.3.4.5./", "http://1..2/",
    "http://1.2.3.08/", "http://09.1/", "http://1.2.3.09a/", "http://1.0xg.3/", "http://0xg/", "http://%31%32%37.1/",
    "http://\uff11\uff12\uff17.0.0.1/", "http://1.2.3/", "http://1.65536/", "http://1.16777216/",
    "http://00000000000000000001.2.3.4/", "http://0x0000000000000000001.2/", "http://foo.0x4/", "http://foo.09/",
    "http://foo.1/", "http://1.foo/", "http://a.b.c.d.1/", "http://.1/", "http://1./", "http://./", "http://../",
    "http://0..0x300/", "http://1.2.3.4:80/",
    # IPv6.
    "http://[::1]:80/", "http://[::1]/", "http://[0:0:0:0:0:0:0:1]/", "http://[1:0:0:2::3:0]/", "http://[::]/",
    "http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/", "http://[ABCD::]/", "http://[1:2:3:4:5:6:7:8]/",
    "http://[1:2:3:4:5:6:7:8:9]/", "http://[1::2::3]/", "http://[:1]/", "http://[1:]/", "http://[1:2:3:4:5:6:7]/",
    "http://[::1.2.3]/", "http://[::1.2.3.4.5]/", "http://[::1.2.3.256]/", "http://[::01.2.3.4]/",
    "http://[1:2:3:4:5:6:1.2.3.4]/", "http://[1:2:3:4:5:6:7:1.2.3.4]/", "http://[12345::]/", "http://[g::]/",
    "http://[]/", "http://[::1/", "http://[::1]x/", "http://[::1]:x/", "http://::1/", "http://[0::0:0]/",
    "http://[1:0:0:0:1:0:0:0]/", "http://[0:0:1:0:0:0:0:0]/", "http://[::1%2]/", "http://[%3A%3A1]/",
    "http://[::127.0.0.1]/", "http://[1::1.2.3.4]/", "http://[a:b:c:d:e:f:1.2.3.4]/", "http://[1:2::7:8]:8080/x",
    "http://[\u00fc]/", "http://a[::1]/", "http://[::1]a/",
    # Forbidden code points in hosts.
    "http://a b/", "http://a<b/", "http://a>b/", "http://a^b/", "http://a|b/", "http://a%b/", "http://a%25b/",
    "http://a%00b/", "http://a%20b/", "http://a%2Fb/", "http://a%3Ab/", "http://a%40b/", "http://a[b]/",
    "http://a\u007fb/", "http://a%7Fb/", "http://a%01b/", "http://a\u00a0b/", "http://%C2%AD/", "http://a%C2%ADb/",
    "http://%FF/", "http://%zz/", "http://%/", "http://a_b$&'()*+,;=!~.com/", "http://a\"b/", "http://a`b/",
    "http://a{b}/", "http://a%5Bb/", "http://a%5Cb/", "http://a%5eb/", "http://a%7cb/", "http://a%09b/",
    # Internationalised hosts.
    "https://b\u00fccher.example/", "https://B\u00dcCHER.example/", "https://XN--BCHER-KVA.example/",
    "https://xn--bcher-kva.example/", "https://fa\u00df.de/", "https://\uff45\uff58\uff41\uff4d\uff50\uff4c\uff45.com/",
    "https://a\u00adb.com/", "https://xn--a.com/", "https://xn--/", "https://xn--.com/", "https://a\u200db.com/",
    "https://a\u200cb.com/", "https://\u0301a.com/", "https://1.\u05d0\u05d1/", "https://\u05d0\u05d1.com/",
    "https://\u05d0\u05d1.1com/", "https://\u0628\u0627.com/", "https://\u0661\u0662\u0663.com/",
    "https://\u65e5\u672c.jp/", "https://\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444/",
    "https://\u0399\u03b1.gr/", "https://\u03c3.gr/", "https://\u03a3.gr/", "https://u\u0308.com/",
    "https://\u2163.com/", "https://\u2474.com/", "https://\u2488.com/", "https://\u00c5.com/", "https://\u212b.com/",
    "https://\u00fc.com./", "https://\u00fc..com/", "https://ab--c\u00fc.com/", "https://-\u00fc.com/",
    "https://\u00fc-.com/", "https://xn----eha.com/", "https://xn--tda.com/", "https://XN--TDA.COM/",
    "https://\ufeffa.com/", "https://a\u3002b/", "https://%E3%80%82/", "https://\u00fc%2e.com/",
    "https://%C3%BC.com/", "https://%c3%bc.com/", "https://%C3.com/", "https://\ufffd.com/", "https://\u00fc:8443/",
    "https://\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc.com/",
    "https://" + "a" * 70 + ".com/", "https://" + "a." * 150 + "com/",
    "https://\u00fc.xn--tda/", "https://xn--ls8h.la/", "https://xn--n3h.net/", "https://\U0001F4A9.la/",
    "https://\u2603.net/", "https://\u2603-\u2318.com/", "https://\u24b6\u2603.com/", "https://\u2603\u0308.com/",
    "https://\u2474\u2603.com/", "https://\u2603" * 40 + ".com/", "https://-\u2603.com/", "https://\u2603.\u05d0/",
    "https://I\u2665NY.com/", "https://\u05d0--\u05d1.com/", "https://\u05d0-.com/", "https://\u05d0-1.com/",
    "https://\u0628-\u0661.com/", "https://\u05d0\u05b0-\u05d1\u05b0.com/", "https://a-\u05d0.com/", "https://\u00a9.com/", "https://\u2122.com/", "https://\u0660.com/",
    "https://a\u00b7b.com/", "https://l\u00b7l.com/", "https://\u0915\u094d\u200d.com/",
    "https://" + "\u00fc" * 30 + "-" + "\u00fc" * 30 + ".com/", "https://xn--" + "a" * 70 + "-cva.com/",
    "https://" + "\u65e5" * 40 + ".jp/", "https://a-\u00fc-.com/", "https://\uff0d\u00fc.com/",
    "https://\u00fc--\u00fc.com/", "https://" + "ab-" * 25 + "\u00fc.com/", "https://xn--ab--c-ova.com/",
    "https://\u05d0-\u05d1.com/", "https://-\u05d0.com/", "https://\u05d0\u05d1.a1/", "https://\u05d0\u05d1.-a/",
    "https://\u05d0\u05d1.a-/", "https://a)\u00fc.com/", "https://a`\u00fc.com/", "https://a_\u00fc.com/",
    "https://a!$&'()*+,;=~\u00fc.com/", "https://xn--a)-yka.com/", "https://xn--a_-yka.com/", "https://xn---a-.com/",
    "https://xn--ab-.com/", "https://xn--x-.com/", "https://-\u00fc" + "x" * 60 + ".com/",
    "https://" + "\u00fc" * 30 + "\u00ad" + "x" * 50 + ")\u00fb-\u00fc.com/", "https://\u05d01.com/", "https://a.\u0628\u0661/", "https://1a.\u05d0/",
    # Paths.
    "https://h/a/./b/../c", "https://h/a/%2e/b/%2E%2e/c", "https://h/a/.%2E/.%2e/..", "https://h/a/b/..",
    "https://h/a/b/.", "https://h/../../x", "https://h/a\\b\\..\\c", "https://h/..a/...", "https://h/%2e%2e%2f",
    "https://h/a b\"<>`{}^|#?x", "https://h/\u00fc", "https://h/%zz%41", "https://h/\u0001\u007f",
    "https://h/a%2fb", "https://h/;a=b/c", "https://h/\u00a0", "https://h/\ud83d\ude00", "https://h/\u200b",
    "https://h?q", "https://h#f", "https://h/./", "https://h/.", "https://h/..", "https://h/%2e", "https://h/%2E.",
    "https://h//a//b", "https://h/a/..//b", "https://h/[]@!$&'()*+,;=:",
    # Queries and fragments.
    "https://h/?a b\"#<>'`{}", "https://h/?q=<>'\"` {}|^", "https://h/?\u00fc=\u00f6", "https://h/??#?#",
    "https://h/#a b\"<>`'{}#", "https://h/?", "https://h/#", "https://h/?#", "https://h/?%zz%41#%zz",
    "https://h/?\u0001\u007f#\u0001\u007f", "https://h/#\u00fc", "https://h/?a=1&b=2&c=%20+", "foo://h/?'",
    "foo://h/?a b'#c d",
    # file.
    "file:///tmp/x", "file://localhost/tmp/x", "file://LOCALHOST/x", "file://Server/share", "file:/tmp/x",
    "file:tmp", "file:", "file:\\\\h\\x", "file:///C|/x/../..", "file://C|/x", "file:///a/C:/x", "file:C:/x",
    "file:/C|/", "file://host/C:/x", "file://host/C|/x/..", "file:///C:/../..", "file://[::1]/x", "file://1.2.3.4/x",
    "file://0x7f.1/", "file://h:80/", "file://user@h/", "file://h%/x", "file://\u00fc/x", "file:///x?q#f",
    "file://localhost", "file://localhost/", "file:?q", "file:#f", "file:///%2e%2e/x", "FILE:///X",
    "file:/.//x", "file:////x", "file:c:\\x", "file://a|b/", "file://host/C|", "file://host/C|/..",
    "file://localhost/C|/x", "file://host/c|/x", "file://host/C:/..", "file:///C|/..", "file://h/C|a",
    "file://h/x/C|/", "file:C|", "file:/C|/..", "file://C|", "file://C:/", "file://c:/x/../../..", "file://%43|/",
    "file://1.2.3.4/C|/", "file://[::1]/C|/",
    # Other schemes.
    "about:blank", "about:srcdoc", "data:text/plain,x", "data:text/html,<b>x</b>", "javascript:alert(1)",
    "JavaScript:alert(1)//\\x", "javascript:/", "mailto:a@b.c?subject=x y#z", "data:x \u0001\u00fc",
    "data:x ?y", "data:x #y", "data:x  ", "foo://Host:99/a/../b", "foo://h\\x/", "foo://", "foo:///x",
    "foo://\u00fc%20/", "foo:/a/b", "foo:/.//x", "foo:/..//x", "foo://[::1]:5/", "foo://[::1/",
    "vesko://update-progress", "blob:https://app.vesko.test/uuid", "blob:file:///x", "blob:foo",
    "blob:http://h:80/x", "a+b-c.d:x", "foo:", "foo:?x", "foo:#x", "foo://@/", "foo://:80/",
    "foo://u:p@h:1/p?q#f", "foo://a b/", "foo://a<b/", "foo://a^b/", "foo://a%b/", "foo://A%2fB/",
    "foo://h:0x1/", "foo://h:65536/", "non-spec:/.//p", "non-spec:/..//p", "non-spec:/a/..//p",
    "sc://\u00fc/", "sc://%/", "sc://\u0000/", "sc:\\../", "sc::a@example.net", "sc://ñ.test/",
    "tel:+1-555", "urn:isbn:0451450523", "chrome://settings", "view-source:https://h/", "ws:h", "wss:/h",
    "ftp:\\\\h/x", "HTTP://H/", "hTtPs://h/",
    # Relative and broken addresses.
    "/app/x", "app.vesko.test/x", "//app.vesko.test/", "?x", "#x", "", "   ", "1http://h/", ":x",
    "ht tp://h/", "http//h/", "http:", "https:", "http:/", "http://", "https:///", "https://?x", "https://#x",
    "\u00fchttp://h/", "h\u00fc://h/", "-http://h/",
]

# Combinations: each scheme with a set of authorities and tails.
schemes = ["http", "https", "ws", "file", "foo"]
authorities = ["", "h", "H.Example", "u:p@h", "h:8080", "[::1]", "1.2.3.4", "0x7f.1", "\u00fc.com", "%41.com"]
tails = ["", "/", "/a/../b?x#y", "\\a\\.\\b", "?q 'x", "#f `y"]
combined = []
for scheme in schemes:
    for authority in authorities:
        for tail in tails:
            combined.append(f"{scheme}://{authority}{tail}")

seen = set()
corpus = []
for item in hand_picked + combined:
    if item not in seen:
        seen.add(item)
        corpus.append(item)
json.dump(corpus, sys.stdout, ensure_ascii=True, indent=0)
sys.stdout.write("\n")
