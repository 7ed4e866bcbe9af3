// Keeps the library target non-empty until its first module lands.
namespace brevanox { int shell_placeholder() { return 0; } }
