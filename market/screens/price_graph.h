// The ten-day price graph of one security of a company.
#pragma once

void show_price_graph(int kind, int company);   // kind 1 options .. 4 bonds
