/* A shared object in the window module's place without its entry point. */
int i3_test_not_a_window_module(void) {
    return 1;
}
