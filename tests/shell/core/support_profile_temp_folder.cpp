// The platform tests' temporary folder and plain file helpers, built into
// these tests as well.
#include "tests/platform/support_temp_folder.cpp"
