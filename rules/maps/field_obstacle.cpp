#include "rules/maps/field_obstacle.h"
