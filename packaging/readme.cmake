# The README as the package installs it, beside the documents it ships:
# each relative link or image to a file the package ships points to where
# it is installed (docs/making-a-set.md is making-a-set.md there); a link
# to one it does not ship points to the project's page instead.
#
#   cmake -DINPUT=README.md -DOUTPUT=.../README.md -DSHIPPED="docs/a.md=a.md;..."
#         -DHOMEPAGE=https://... -P readme.cmake
cmake_policy(VERSION 3.25)

file(READ ${INPUT} text)
set(out "")
# Markdown's links and images: ](target), where target has no scheme.
while(TRUE)
    string(FIND "${text}" "](" at)
    if(at EQUAL -1)
        break()
    endif()
    math(EXPR start "${at} + 2")
    string(SUBSTRING "${text}" 0 ${start} before)
    string(SUBSTRING "${text}" ${start} -1 text)
    string(FIND "${text}" ")" end)
    if(end EQUAL -1)
        string(APPEND out "${before}")
        break()
    endif()
    string(SUBSTRING "${text}" 0 ${end} target)
    string(SUBSTRING "${text}" ${end} -1 text)
    if(NOT target MATCHES "^[a-z]+:" AND NOT target MATCHES "^#")
        set(mapped "")
        foreach(pair IN LISTS SHIPPED)
            string(REPLACE "=" ";" pair "${pair}")
            list(GET pair 0 from)
            list(GET pair 1 to)
            if(target STREQUAL from)
                set(mapped "${to}")
            endif()
        endforeach()
        if(mapped STREQUAL "")
            set(mapped "${HOMEPAGE}/blob/main/${target}")
        endif()
        set(target "${mapped}")
    endif()
    string(APPEND out "${before}${target}")
endwhile()
string(APPEND out "${text}")
file(WRITE ${OUTPUT}.tmp "${out}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
