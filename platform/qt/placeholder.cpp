// Keeps the library target non-empty until its first module lands.
namespace brevanox { int platform_qt_placeholder() { return 0; } }
