#include "framework/accelerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace fw {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Named {
  std::string_view written;  // lower case
  std::string_view key_name;
  std::string_view shown;
};

constexpr std::array<Named, 22> kNamedKeys{{
    {"enter", "Return", "Enter"},       {"return", "Return", "Enter"},      {"escape", "Escape", "Escape"},
    {"esc", "Escape", "Escape"},        {"tab", "Tab", "Tab"},              {"space", "space", "Space"},
    {"backspace", "BackSpace", "Backspace"}, {"delete", "Delete", "Delete"}, {"insert", "Insert", "Insert"},
    {"home", "Home", "Home"},           {"end", "End", "End"},              {"pageup", "Page_Up", "PageUp"},
    {"pagedown", "Page_Down", "PageDown"}, {"up", "Up", "Up"},              {"down", "Down", "Down"},
    {"left", "Left", "Left"},           {"right", "Right", "Right"},        {"arrowup", "Up", "Up"},
    {"arrowdown", "Down", "Down"},      {"arrowleft", "Left", "Left"},      {"arrowright", "Right", "Right"},
    {"plus", "plus", "Plus"},
}};

constexpr std::array<std::pair<char, std::string_view>, 14> kPunctuation{{
    {',', "comma"}, {'.', "period"}, {'-', "minus"}, {'=', "equal"}, {'/', "slash"}, {';', "semicolon"},
    {'\'', "apostrophe"}, {'[', "bracketleft"}, {']', "bracketright"}, {'\\', "backslash"}, {'`', "grave"},
    {'*', "asterisk"}, {'!', "exclam"}, {'#', "numbersign"},
}};

// The key part: GDK's name for it and how it is shown, or nothing.
bool read_key(std::string_view token, Accelerator& out) {
  if (token.size() == 1) {
    unsigned char c = static_cast<unsigned char>(token[0]);
    if (std::isalnum(c)) {
      out.key_name = std::string(1, static_cast<char>(std::tolower(c)));
      out.text += static_cast<char>(std::toupper(c));
      return true;
    }
    for (const auto& [ch, name] : kPunctuation)
      if (ch == token[0]) {
        out.key_name = name;
        out.text += token[0];
        return true;
      }
    return false;
  }
  std::string l = lower(token);
  if (l.size() >= 2 && l[0] == 'f' && std::all_of(l.begin() + 1, l.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
      l.size() <= 3) {
    int n = std::stoi(l.substr(1));
    if (n < 1 || n > 24 || l[1] == '0') return false;
    out.key_name = "F" + std::to_string(n);
    out.text += out.key_name;
    return true;
  }
  for (const auto& k : kNamedKeys)
    if (k.written == l) {
      out.key_name = k.key_name;
      out.text += k.shown;
      return true;
    }
  return false;
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
  auto bad = [&](std::string why) { return err("invalid accelerator `" + std::string(text) + "`: " + why); };
  std::vector<std::string_view> tokens;
  size_t start = 0;
  // A "+" key is written as the last token after a "+": "Ctrl++" is Ctrl and the plus key.
  while (start <= text.size()) {
    size_t plus = text.find('+', start);
    if (plus == std::string_view::npos) {
      tokens.push_back(text.substr(start));
      break;
    }
    if (plus == text.size() - 1 && plus == start) {
      tokens.push_back("plus");
      break;
    }
    tokens.push_back(text.substr(start, plus - start));
    start = plus + 1;
  }
  if (text.empty() || tokens.empty()) return bad("it is empty");
  Accelerator a;
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    std::string m = lower(tokens[i]);
    bool* flag = nullptr;
    if (m == "ctrl" || m == "control" || m == "cmdorctrl" || m == "commandorcontrol")
      flag = &a.ctrl;
    else if (m == "shift")
      flag = &a.shift;
    else if (m == "alt" || m == "option" || m == "altgr")
      flag = &a.alt;
    else if (m == "super" || m == "cmd" || m == "command" || m == "meta")
      flag = &a.super;
    else if (m.empty())
      return bad("an empty part");
    else
      return bad("`" + std::string(tokens[i]) + "` is not a modifier");
    if (*flag) return bad("`" + std::string(tokens[i]) + "` is given twice");
    *flag = true;
  }
  if (a.ctrl) a.text += "Ctrl+";
  if (a.alt) a.text += "Alt+";
  if (a.shift) a.text += "Shift+";
  if (a.super) a.text += "Super+";
  std::string_view key = tokens.back();
  if (key.empty()) return bad("no key");
  if (!read_key(key, a)) return bad("`" + std::string(key) + "` is not a key");
  return a;
}

}  // namespace fw
