// The company profile page.
#pragma once

void company_profile();                      // the main-menu command
void show_company_profile(int company);      // rows 0-13
void show_company_history(int company);      // rows 14-21
void show_trend_line(int company);           // editor only
