#include "rules/field_obstacle.h"
