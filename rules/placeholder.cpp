#include "rules/placeholder.h"

namespace brevanox { int rules_placeholder() { return 0; } }
