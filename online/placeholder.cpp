// Keeps the library target non-empty until its first module lands.
namespace brevanox { int online_placeholder() { return 0; } }
