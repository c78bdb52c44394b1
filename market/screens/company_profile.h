// The company profile page and its ten-day price graphs.
#pragma once

void company_profile();                      // the main-menu command
void show_company_profile(int company);      // rows 0-13
void show_company_history(int company);      // rows 14-21
void show_price_graph(int kind, int company);  // kind 1 options .. 4 bonds
void show_trend_line(int company);           // editor only
