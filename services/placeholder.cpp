// Keeps the library target non-empty until its first module lands.
namespace brevanox { int services_placeholder() { return 0; } }
