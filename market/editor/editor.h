// The sysop's editor: players, companies, the general trend.
#pragma once

void editor_main();
