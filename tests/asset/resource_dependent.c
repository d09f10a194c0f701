/* Uses the resource library, so that it is a real dependency of this one. */
int zol_test_resource_library_marker(void);
int zol_test_resource_dependent_marker(void) { return zol_test_resource_library_marker() + 1; }
