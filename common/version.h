// The version both programs report with --version, and the Debian package's version.
#pragma once

#define VTX_VERSION "1.1.0"
