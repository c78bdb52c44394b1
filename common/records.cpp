/*
 * Including the header's extern declaration gives this const definition external linkage.
 */
#include "common/records.h"

const char NEVER_DATE[DATE_SIZE] = "Jan 01 1900";
