/* A library for the resource tests: it exists for the resources embedded into it. */
int zol_test_resource_library_marker(void) { return 1; }
