# Writes each page script as a raw string constant: <NAMESPACE>::page_script_<name>() for <name>.js
# (NAMESPACE is shell unless given).
# The text "@PLATFORM_DOMAIN@" in a script becomes the build's platform domain.
# Current policies: under the old ones "@PLATFORM_DOMAIN@" in a quoted argument is itself expanded.
cmake_policy(VERSION 3.25)
if(NOT NAMESPACE)
  set(NAMESPACE shell)
endif()
set(body "// Generated from page scripts; do not edit.\n#include <string_view>\nnamespace ${NAMESPACE} {\n")
foreach(script ${SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  string(MAKE_C_IDENTIFIER ${name} ident)
  file(READ ${script} text)
  string(REPLACE "@PLATFORM_DOMAIN@" "${PLATFORM_DOMAIN}" text "${text}")
  string(APPEND body "std::string_view page_script_${ident}() {\n  static constexpr std::string_view s = R\"vesko_js(${text})vesko_js\";\n  return s;\n}\n")
endforeach()
string(APPEND body "}  // namespace ${NAMESPACE}\n")
file(WRITE ${OUT} "${body}")
