// The process's one image of market.dat.
#include "common/market_file.h"

Market market;
