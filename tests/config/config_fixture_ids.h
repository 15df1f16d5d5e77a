// Resource ids of the configuration tests' fixture INI resources.
#pragma once

#define IDR_PARSE 701
#define IDR_NO_BOM 702
#define IDR_NO_HEADER 703
#define IDR_FORCED 704
#define IDR_CASED 705
#define IDR_SIZE_999999 706
#define IDR_SIZE_1000000 707
#define IDR_MISSING 799
