// The curve graph and its drawing context belong to the mechanism analyses' shared
// library (mechkit); the tuning controls include them from here.
#pragma once
#include "mechkit/jadrgraph.h"
