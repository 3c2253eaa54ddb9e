# Writes OUTPUT, a C++ source holding the files FILES (paths relative to
# ROOT, separated by "|") as byte arrays, for demo_set.h. Run with cmake -P.
string(REPLACE "|" ";" files "${FILES}")
set(body "")
set(table "")
set(n 0)
foreach(name IN LISTS files)
    file(READ "${ROOT}/${name}" hex HEX)
    string(LENGTH "${hex}" len)
    if(len EQUAL 0)
        set(bytes "0")
        set(size 0)
    else()
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        # Lines of 24 bytes.
        string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
        math(EXPR size "${len} / 2")
    endif()
    string(APPEND body "const unsigned char file${n}[] = {\n${bytes}};\n")
    string(APPEND table "    {\"${name}\", {file${n}, ${size}}},\n")
    math(EXPR n "${n} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Made by src/content/set/embed.cmake from the demo's source art: do not edit.
#include \"set/demo_set.h\"

namespace tools {

namespace {

${body}
const DemoSetFile kFiles[] = {
${table}};

} // namespace

std::span<const DemoSetFile> demo_set_files() {
    return kFiles;
}

} // namespace tools
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
