#include "core/sources/InFlightCallSignal.h"
