#include "chartable.h"
