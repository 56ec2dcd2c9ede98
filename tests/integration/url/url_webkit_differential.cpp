// Runs every address of a corpus through url::parse and through WebKit's own `new URL()` in a real
// web view, and compares verdict, href, host and origin. Addresses of special schemes must agree;
// differences for other schemes are reported only.
//
// Usage: url_webkit_differential CORPUS.json   (needs a display: run under xvfb-run)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "base/glib_ptr.h"
#include "url/url.h"

namespace {

// Known differences, reported but not counted as disagreements:
// - WebKit keeps "C|" in "file://localhost/C|/x" but writes "file:///C|/x" back as "file:///C:/x";
//   the parser gives "file:///C:/x" at once, so that parsing its own output gives the same URL.
const std::set<std::string> kKnownDifferences = {
    "file://localhost/C|/x",
};

// Finishes with one JSON string, so the native side has a single string to fetch. Each input
// pushes exactly one entry, even when the constructor throws, which keeps entry i of the answer
// paired with address i of the corpus. INPUTS is not defined here: main puts its declaration in
// front of this text.
constexpr const char* kScript = R"JS(
(function () {
  const out = [];
  for (const input of INPUTS) {
    try {
      const u = new URL(input);
      out.push({ok: true, href: u.href, host: u.hostname, origin: u.origin});
    } catch (e) {
      out.push({ok: false});
    }
  }
  return JSON.stringify(out);
})()
)JS";

// State shared by main and the GLib callbacks, which get it as their user data pointer. It lives
// on main's stack and only borrows the loop. An empty answer means the run failed, and error then
// says why.
struct Run {
  GMainLoop* loop = nullptr;
  std::string script;
  std::optional<std::string> answer;
  std::string error;
};

// Each path ends by quitting the loop, because main stays blocked in g_main_loop_run until then.
void on_javascript_finished(GObject* source, GAsyncResult* result, gpointer data) {
  auto* run = static_cast<Run*>(data);
  GError* raw_error = nullptr;
  auto value =
      base::GRefPtr<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &raw_error));
  // Adopted only after the finish call above, which is what fills raw_error; earlier the pointer
  // would still be null and the failure would be lost.
  auto error = base::GErrorPtr::adopt(raw_error);
  if (error) {
    run->error = error->message;
  } else if (value && jsc_value_is_string(value.get())) {
    auto text = base::GCharPtr::adopt(jsc_value_to_string(value.get()));
    run->answer = text.get();
  } else {
    run->error = "the script gave no string";
  }
  g_main_loop_quit(run->loop);
}

// The signal fires for several stages of one load, so the earlier ones are ignored and the script
// is started at the finished stage.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* run = static_cast<Run*>(data);
  webkit_web_view_evaluate_javascript(view, run->script.c_str(), static_cast<gssize>(run->script.size()), nullptr,
                                      nullptr, nullptr, on_javascript_finished, run);
}

// Bounds the wait when no load or script result arrives. The answer stays empty, so main prints
// this error and returns 2.
gboolean on_timeout(gpointer data) {
  auto* run = static_cast<Run*>(data);
  run->error = "timed out waiting for the web view";
  g_main_loop_quit(run->loop);
  return G_SOURCE_REMOVE;
}

// The comparison is exact and expects lower case, the form in which an href carries its scheme.
bool is_special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

// The scheme WebKit reports, from its href.
std::string scheme_of(const std::string& href) { return href.substr(0, href.find(':')); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " CORPUS.json\n";
    return 2;
  }
  std::ifstream file(argv[1]);
  if (!file) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 2;
  }
  // With exceptions turned off, malformed text gives a discarded value, which is not an array, so
  // the next check covers both bad syntax and a wrong top-level type.
  const nlohmann::json corpus = nlohmann::json::parse(file, nullptr, false);
  if (!corpus.is_array()) {
    std::cerr << "corpus is not a JSON array\n";
    return 2;
  }

  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);  // owned by GTK, destroyed below
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);

  auto loop = base::GRefPtr<GMainLoop>::adopt(g_main_loop_new(nullptr, FALSE));
  Run run;
  run.loop = loop.get();
  run.script = "const INPUTS = " + corpus.dump() + ";\n" + kScript;
  // Connected before the load begins, so that the finished stage can't be missed.
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &run);
  const guint timeout = g_timeout_add_seconds(120, on_timeout, &run);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><title>url</title>", "about:blank");
  g_main_loop_run(loop.get());
  g_source_remove(timeout);
  g_signal_handlers_disconnect_by_data(view, &run);
  gtk_widget_destroy(window);

  if (!run.answer) {
    std::cerr << "web view: " << run.error << "\n";
    return 2;
  }
  const nlohmann::json answers = nlohmann::json::parse(*run.answer, nullptr, false);
  // The loop below indexes both arrays with the same i, so their lengths must match.
  if (!answers.is_array() || answers.size() != corpus.size()) {
    std::cerr << "web view gave a malformed answer\n";
    return 2;
  }

  int special_disagreements = 0;
  int other_disagreements = 0;
  int known = 0;
  for (size_t i = 0; i < corpus.size(); ++i) {
    // Corpus elements must be strings; get throws for another JSON type.
    const std::string input = corpus[i].get<std::string>();
    const nlohmann::json& theirs = answers[i];
    const auto ours = url::parse(input);
    const bool webkit_ok = theirs.value("ok", false);

    std::string difference;
    // One side calling the scheme special is enough. If WebKit rejects an http address that the
    // parser accepts, WebKit gives no href, yet the difference still has to count.
    bool special = false;
    if (ours) special = is_special_scheme(ours->scheme);
    if (webkit_ok) special = special || is_special_scheme(scheme_of(theirs["href"].get<std::string>()));
    if (ours.has_value() != webkit_ok) {
      difference = std::string("verdict: ours ") + (ours ? "parses (" + ours->href() + ")" : "fails") +
                   ", WebKit " + (webkit_ok ? "parses (" + theirs["href"].get<std::string>() + ")" : "fails");
    } else if (ours) {
      // A URL without a host has an empty hostname in JavaScript, so a missing host is compared as
      // "".
      const std::string host = ours->host.value_or("");
      // Only the first mismatch of href, host and origin is kept, so an address adds at most one
      // to the counters.
      if (ours->href() != theirs["href"]) {
        difference = "href: ours " + ours->href() + ", WebKit " + theirs["href"].get<std::string>();
      } else if (host != theirs["host"]) {
        difference = "host: ours " + host + ", WebKit " + theirs["host"].get<std::string>();
      } else if (ours->origin() != theirs["origin"]) {
        difference = "origin: ours " + ours->origin() + ", WebKit " + theirs["origin"].get<std::string>();
      }
    }
    if (difference.empty()) continue;

    const std::string shown = nlohmann::json(input).dump();
    // Tested before special, since a listed file address has a special scheme and would otherwise
    // make the run fail.
    if (kKnownDifferences.count(input) != 0) {
      ++known;
      std::cout << "known difference: " << shown << ": " << difference << "\n";
    } else if (special) {
      ++special_disagreements;
      std::cout << "DISAGREE (special): " << shown << ": " << difference << "\n";
    } else {
      ++other_disagreements;
      std::cout << "differs (non-special): " << shown << ": " << difference << "\n";
    }
  }
  std::cout << corpus.size() << " addresses; " << special_disagreements << " disagreements on special schemes, "
            << other_disagreements << " differences on other schemes, " << known << " known differences\n";
  // Status 1 means a disagreement on a special scheme; status 2 is kept for runs that could not
  // compare at all.
  return special_disagreements == 0 ? 0 : 1;
}
