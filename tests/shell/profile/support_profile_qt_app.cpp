// The Qt tests' application, window and frame helpers, built into these
// tests as well.
#include "tests/qt/support_app.cpp"
