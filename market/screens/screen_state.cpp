// Screen state kept for the whole session.
#include "market/screens/screen_state.h"

int current_company;
int short_column;
