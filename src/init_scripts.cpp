#include "init_scripts.h"

#include <glib.h>

#include <cstdio>

namespace shell {
namespace {

bool needs_unicode_escape(gunichar c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_PRIVATE_USE:
    case G_UNICODE_UNASSIGNED:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
      return true;
    case G_UNICODE_SPACE_SEPARATOR:
      return c != ' ';
    case G_UNICODE_LOWERCASE_LETTER:
    case G_UNICODE_MODIFIER_LETTER:
    case G_UNICODE_OTHER_LETTER:
    case G_UNICODE_TITLECASE_LETTER:
    case G_UNICODE_UPPERCASE_LETTER:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_OTHER_NUMBER:
    case G_UNICODE_CONNECT_PUNCTUATION:
    case G_UNICODE_DASH_PUNCTUATION:
    case G_UNICODE_CLOSE_PUNCTUATION:
    case G_UNICODE_FINAL_PUNCTUATION:
    case G_UNICODE_INITIAL_PUNCTUATION:
    case G_UNICODE_OTHER_PUNCTUATION:
    case G_UNICODE_OPEN_PUNCTUATION:
    case G_UNICODE_CURRENCY_SYMBOL:
    case G_UNICODE_MODIFIER_SYMBOL:
    case G_UNICODE_MATH_SYMBOL:
    case G_UNICODE_OTHER_SYMBOL:
      return false;
  }
  return false;  // a category newer than this list
}

void append_unicode_escape(std::string& out, gunichar c) {
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
  out.append(buffer, static_cast<size_t>(n));
}

}  // namespace

std::string js_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  const char* p = text.data();
  const char* const end = text.data() + text.size();
  while (p < end) {
    // GLib's validating decoder refuses NUL, which is an ordinary character here.
    const gunichar c = *p == '\0' ? 0 : g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      // A byte that does not start a valid UTF-8 sequence stands for U+FFFD.
      append_unicode_escape(out, 0xFFFD);
      ++p;
      continue;
    }
    const char* next = c == 0 ? p + 1 : g_utf8_next_char(p);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case 0: out += "\\0"; break;
      default:
        if (needs_unicode_escape(c)) {
          append_unicode_escape(out, c);
        } else {
          out.append(p, next);
        }
    }
    p = next;
  }
  out += '"';
  return out;
}

std::string main_window_init_script(std::string_view panel, std::string_view boot_lang) {
  std::string script = "window.__VK_PANEL_URL=";
  script += js_quote(panel);
  script += ";\nwindow.__VK_BOOT_LANG=";
  script += js_quote(boot_lang);
  script += ";\n";
  script += page_script_bridge();
  return script;
}

std::string opened_window_init_script(std::string_view panel) {
  std::string script = "window.__VK_PANEL_URL=";
  script += js_quote(panel);
  script += ";\n";
  script += page_script_bridge();
  return script;
}

}  // namespace shell
