# The demo's own set (assets/: back.png, palette.gpl, the manifests and
# their frames) compiled into a source file, so that game15 new-set and
# build-set carry it wherever the program is. Sets DEMO_SET_SOURCE.
set(DEMO_SET_ROOT ${CMAKE_SOURCE_DIR}/assets)
file(GLOB demo_set_files RELATIVE ${DEMO_SET_ROOT} CONFIGURE_DEPENDS
     ${DEMO_SET_ROOT}/back.png ${DEMO_SET_ROOT}/palette.gpl ${DEMO_SET_ROOT}/*.toml
     ${DEMO_SET_ROOT}/*/*.png)
list(FILTER demo_set_files EXCLUDE REGEX "^gen/")
list(SORT demo_set_files)
set(demo_set_deps "")
foreach(f IN LISTS demo_set_files)
    list(APPEND demo_set_deps ${DEMO_SET_ROOT}/${f})
endforeach()
string(REPLACE ";" "|" demo_set_list "${demo_set_files}")
set(DEMO_SET_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/demo_set_data.cpp)
add_custom_command(
    OUTPUT ${DEMO_SET_SOURCE}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${DEMO_SET_SOURCE} -DROOT=${DEMO_SET_ROOT}
            "-DFILES=${demo_set_list}" -P ${CMAKE_CURRENT_LIST_DIR}/embed.cmake
    DEPENDS ${demo_set_deps} ${CMAKE_CURRENT_LIST_DIR}/embed.cmake
    COMMENT "Putting the demo's own set into the content library"
    VERBATIM)
