# Makes a manual page from a program's --help and --version texts with
# help2man, compressed as Debian wants it (gzip -n -9: no name, no time).
# For a program with subcommands, each subcommand's --help becomes a section
# of its own ("PROGRAM SUBCOMMAND"), added to the include file.
#
#   cmake -DHELP2MAN=... -DGZIP=... -DPROGRAM=bin/game15 -DNAME="..."
#         -DINCLUDE=game15.h2m [-DSUBCOMMANDS=a,b] -DEPOCH=N
#         -DOUTPUT=game15.1.gz -P man.cmake

cmake_policy(VERSION 3.25)

get_filename_component(program_name ${PROGRAM} NAME)
set(page ${OUTPUT})
string(REGEX REPLACE "\\.gz$" "" page "${page}")
set(include_file ${page}.h2m)

# Text for roff: backslashes escaped, no line taken for a request.
function(roff_text out text)
    string(REPLACE "\\" "\\e" text "${text}")
    if(text MATCHES "^[.']")
        set(text "\\&${text}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${INCLUDE} include_text)
string(REPLACE "," ";" SUBCOMMANDS "${SUBCOMMANDS}")
foreach(sub IN LISTS SUBCOMMANDS)
    execute_process(COMMAND ${PROGRAM} ${sub} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} ${sub} --help failed (${rc})")
    endif()
    string(TOUPPER "${program_name} ${sub}" title)
    set(section "[${title}]\n")
    # One line a list item, with the list's own separator kept out.
    string(REPLACE ";" "\\x3b" help "${help}")
    string(REPLACE "\n" ";" lines "${help}")
    # --help folds its text at 79 columns: the lines of one paragraph, and
    # an option's description and the lines indented under it, are one
    # paragraph of the page, filled to the reader's width.
    set(mode "")
    foreach(line IN LISTS lines)
        string(REPLACE "\\x3b" ";" line "${line}")
        # An option or argument, and what it is (on the lines below when
        # its name is too long for the column).
        set(item "")
        set(what "")
        if(line MATCHES "^  ([^ ].*[^ ])  +([^ ].*)$")
            set(item "${CMAKE_MATCH_1}")
            set(what "${CMAKE_MATCH_2}")
        elseif(line MATCHES "^  ([^ ]+( [^ ]+)*)$")
            set(item "${CMAKE_MATCH_1}")
        endif()
        if(line STREQUAL "")
            set(mode "")
        elseif(line MATCHES "^Usage: (.*)$")
            roff_text(usage "${CMAKE_MATCH_1}")
            string(APPEND section ".PP\n.B ${usage}\n")
            set(mode "")
        elseif(line MATCHES "^([A-Za-z]+):$")
            string(APPEND section ".SS ${CMAKE_MATCH_1}\n")
            set(mode "")
        elseif(mode STREQUAL "item" AND line MATCHES "^   +([^ ].*)$")
            # More of the option's description.
            roff_text(text "${CMAKE_MATCH_1}")
            string(APPEND section "${text}\n")
        elseif(NOT item STREQUAL "")
            roff_text(item "${item}")
            string(REPLACE "-" "\\-" item "${item}")
            string(APPEND section ".TP\n\\fB${item}\\fR\n")
            if(NOT what STREQUAL "")
                roff_text(what "${what}")
                string(APPEND section "${what}\n")
            endif()
            set(mode "item")
        elseif(mode STREQUAL "text")
            roff_text(text "${line}")
            string(APPEND section "${text}\n")
        else()
            roff_text(text "${line}")
            string(APPEND section ".PP\n${text}\n")
            set(mode "text")
        endif()
    endforeach()
    string(APPEND include_text "${section}")
endforeach()
file(WRITE ${include_file} "${include_text}")

set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr --name=${NAME}
                        --include=${include_file} --output=${page} ${PROGRAM}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "help2man failed for ${PROGRAM} (${rc})")
endif()
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${GZIP} -n -9 ${page} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed for ${page} (${rc})")
endif()
