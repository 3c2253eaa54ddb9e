# The sanitizer run's help for tests that load system libraries with dlopen
# (the display tests: SDL, X, Mesa's DRI driver). I3_KEEP_LOADED is the
# preload that keeps them loaded (keep_loaded.c); lsan.supp is set for every
# test by the asan preset.
if(I3_SANITIZE AND NOT TARGET i3_keep_loaded)
    add_library(i3_keep_loaded SHARED ${CMAKE_CURRENT_LIST_DIR}/keep_loaded.c)
    # A preload of its own: no sanitizer runtime in it.
    target_compile_options(i3_keep_loaded PRIVATE -fno-sanitize=all)
    target_link_options(i3_keep_loaded PRIVATE -fno-sanitize=all)
    set_target_properties(i3_keep_loaded PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
    set(I3_KEEP_LOADED ${CMAKE_BINARY_DIR}/lib/libi3_keep_loaded.so)
endif()

# The check that a leak of ours is still reported under that setting.
if(I3_SANITIZE AND I3_TESTS AND NOT TARGET i3_leak_probe)
    add_library(i3_leak_module MODULE ${CMAKE_CURRENT_LIST_DIR}/leak_module.c)
    add_executable(i3_leak_probe ${CMAKE_CURRENT_LIST_DIR}/leak_probe.c)
    target_link_libraries(i3_leak_probe PRIVATE ${CMAKE_DL_LIBS})
    add_dependencies(i3_leak_probe i3_leak_module i3_keep_loaded)
    add_test(NAME sanitizer.LeakOfOurModuleIsReported
             COMMAND i3_leak_probe $<TARGET_FILE:i3_leak_module>)
    set_tests_properties(sanitizer.LeakOfOurModuleIsReported PROPERTIES
        LABELS sanitizer
        # Exit with LeakSanitizer's status rather than abort, so that the
        # report decides.
        ENVIRONMENT_MODIFICATION "LD_PRELOAD=set:${I3_KEEP_LOADED};ASAN_OPTIONS=set:detect_leaks=1"
        PASS_REGULAR_EXPRESSION "in i3_probe_leak [^\n]*leak_module.c")
endif()
