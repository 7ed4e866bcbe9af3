// The Qt test harness, shared with the engine layer's tests.
#include "../qt/support_app.cpp"
