// Screen state kept for the whole session.
#include "market/screens/frame.h"

int current_company;
int short_column;
