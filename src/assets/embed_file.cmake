# Writes one file's bytes as a C++ array, so the program carries the file inside it.
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P embed_file.cmake
# defines assets::bytes::<name> (the bytes) and assets::bytes::<name>_size (their count).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
if(size EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()
# Sixteen bytes a line.
string(REGEX REPLACE "(................................)" "\\1\n    " hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(source_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.part"
"// Made by embed_file.cmake from ${source_name}; rebuilt whenever that file changes.
#include <cstdint>

namespace assets::bytes {
extern const std::uint8_t ${SYMBOL}[];
extern const int ${SYMBOL}_size;

const std::uint8_t ${SYMBOL}[] = {
    ${bytes}
};
const int ${SYMBOL}_size = ${size};
}  // namespace assets::bytes
")
file(COPY_FILE "${OUTPUT}.part" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.part")
