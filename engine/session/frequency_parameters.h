// The parameters of a frequency session: rate and frequency sessions share one map (rate_parameters.h).
#pragma once

#include "engine/session/rate_parameters.h"

namespace frequency_parameters = rate_parameters;
