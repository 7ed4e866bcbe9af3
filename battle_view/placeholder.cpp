// Keeps the library target non-empty until its first module lands.
namespace brevanox { int battle_view_placeholder() { return 0; } }
