#include "core/InFlightCallSignal.h"
