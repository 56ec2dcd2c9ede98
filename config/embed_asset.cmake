# Writes the bytes of IN as a C++ array config::generated::<SYMBOL> (and <SYMBOL>_size) into OUT.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# about 16 bytes a line
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n#include \"config/embedded_asset_data.h\"\n\n"
     "namespace config::generated {\n"
     "extern const uint8_t ${SYMBOL}[] = {\n    ${bytes}\n};\n"
     "extern const size_t ${SYMBOL}_size = ${size};\n"
     "}  // namespace config::generated\n")
