# The demo's data files, the one list of them: the background, then the ACT
# file of each act number 0-6, in the order the program loads them. The
# build, the page, the game15 command and the tests read it:
# - I3_DATA_FILES, I3_DATA_ACTS (here, for CMake: what assets/ builds and
#   installs, what the page's build copies);
# - data_files.h (C++, made into ${I3_GENERATED_DIR}): kDataFiles and
#   kActFiles, through the i3_data_files target;
# - data_files.js (the page's, made by the page's build): I3_DATA_FILES.
set(I3_DATA_BACKGROUND back.pcx)
set(I3_DATA_ACTS z0.act z1.act z2.act z3.act z4.act zz.act z5.act)
set(I3_DATA_FILES ${I3_DATA_BACKGROUND} ${I3_DATA_ACTS})

set(I3_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

# "'a', 'b', ..." or "\"a\", \"b\", ..." of a list.
function(i3_quoted_list out quote)
    set(s "")
    foreach(name IN LISTS ARGN)
        if(s)
            string(APPEND s ", ")
        endif()
        string(APPEND s "${quote}${name}${quote}")
    endforeach()
    set(${out} "${s}" PARENT_SCOPE)
endfunction()

i3_quoted_list(i3_acts_c "\"" ${I3_DATA_ACTS})
i3_quoted_list(i3_files_c "\"" ${I3_DATA_FILES})
list(LENGTH I3_DATA_ACTS i3_act_count)
list(LENGTH I3_DATA_FILES i3_file_count)
file(CONFIGURE OUTPUT ${I3_GENERATED_DIR}/data_files.h CONTENT [[
// Made by the build from assets/data_files.cmake: the demo's data files.
#pragma once

#include <cstddef>

namespace demo_data {

// The background, then the ACT file of each act 0-6.
inline constexpr std::size_t kDataFileCount = @i3_file_count@;
inline constexpr const char* kDataFiles[kDataFileCount] = {@i3_files_c@};
// The ACT file of each act number, in the order the program loads them.
inline constexpr std::size_t kActCount = @i3_act_count@;
inline constexpr const char* kActFiles[kActCount] = {@i3_acts_c@};

} // namespace demo_data
]] @ONLY)

add_library(i3_data_files INTERFACE)
target_include_directories(i3_data_files INTERFACE ${I3_GENERATED_DIR})

# The page's list, as a script that defines I3_DATA_FILES, into `dir`.
function(i3_write_data_files_js dir)
    i3_quoted_list(files_js "'" ${I3_DATA_FILES})
    file(CONFIGURE OUTPUT ${dir}/data_files.js CONTENT [[
// Made by the build from assets/data_files.cmake: the demo's data files.
'use strict';
var I3_DATA_FILES = [@files_js@];
]] @ONLY)
endfunction()
