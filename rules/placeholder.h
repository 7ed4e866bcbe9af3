#pragma once
// Keeps the rules target non-empty until its first module lands.
namespace brevanox { int rules_placeholder(); }
