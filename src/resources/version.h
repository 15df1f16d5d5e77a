// The installer's own version, used by its version resource.
#pragma once
#define NORVALE_VERSION_COMMA 12, 0, 0, 1061
#define NORVALE_VERSION_TEXT "12.0.0.1061"
